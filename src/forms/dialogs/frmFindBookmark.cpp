#include "forms/dialogs/frmFindBookmark.h"

#include <algorithm>
#include <cmath>

namespace linkshelf {

namespace {
int Scaled(int length, double fraction) { return std::max(0, static_cast<int>(std::lround(length * fraction))); }
}  // namespace

frmFindBookmark::frmFindBookmark(Registry& registry, const DataFile& file, Dialogs& dialogs, Shell& shell)
    : registry_(registry), dialogs_(dialogs), shell_(shell), file_(file) {
  txtSrchString = MakeControl("txtSrchString", {120, 240, 2775, 375});
  cmdSearch = MakeControl("cmdSearch", {3000, 240, 1575, 375}, "Search");
  lstBookmarks = MakeControl("lstBookmarks", {120, 720, 4455, 2415});
  columns = {{{"Name", 1440}, {"Address", 1440}, {"Category", 1440}, {"Last Visit", 1440}}};
}

void frmFindBookmark::Form_Load() {
  txtSrchString.caption.clear();
  entries.clear();
  ++listVersion;
}

void frmFindBookmark::cmdSearch_Click() {
  const std::string text = txtSrchString.caption;
  if (text.empty()) return;
  // No data directory yet, or a missing file: no bookmarks to find.
  FileSearchResult search = FindBookmarksInFile(file_, text);
  if (search.status == ReadStatus::Failed) {
    // The web searches still work, so they are listed below the message.
    dialogs_.MsgBox("Linkshelf could not read the bookmark file " + file_.Path()->string() + ": " + search.error +
                        ". Only the web searches are listed.",
                    "Error", MsgIcon::Exclamation);
  }
  entries = std::move(search.found);
  AppendWebSearches(entries, text, ReadEngineSettings(registry_));
  ++listVersion;
}

void frmFindBookmark::txtSrchString_KeyPress(int keyAscii) {
  if (keyAscii == 13 || keyAscii == 10) cmdSearch_Click();
}

void frmFindBookmark::lstBookmarks_ItemClick(std::size_t index) {
  if (index >= entries.size()) return;
  // Opening nothing is all an empty address (a damaged record) could do.
  if (entries[index].address().empty()) return;
  if (const ActionResult opened = shell_.Open(std::string(entries[index].address())); !opened)
    dialogs_.MsgBox(opened.error, "Linkshelf", MsgIcon::Exclamation);
}

void frmFindBookmark::Form_Resize(int clientWidth, int clientHeight) {
  const int w = clientWidth + kFrameWidth;
  const int h = clientHeight + kFrameHeight;
  txtSrchString.place.width = Scaled(w, 0.578125);
  txtSrchString.place.left = Scaled(w, 0.025);
  cmdSearch.place.width = Scaled(w, 0.328125);
  cmdSearch.place.left = Scaled(w, 0.625);
  lstBookmarks.place.height = Scaled(h, 0.670833333333333);
  lstBookmarks.place.width = Scaled(w, 0.928125);
  lstBookmarks.place.left = Scaled(w, 0.025);
}

void frmFindBookmark::Form_Unload() { Form_Load(); }

}  // namespace linkshelf
