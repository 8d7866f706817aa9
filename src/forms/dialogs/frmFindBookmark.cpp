#include "forms/dialogs/frmFindBookmark.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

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

namespace {
// The size kept, when it is one a window can have: a hand-edited setting
// cannot make the window vanish or outgrow every screen.
int StoredLength(Registry& registry, const SettingKey& key, int fallback) {
  const std::string text = ReadSetting(registry, key);
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1000 || value > 60000) return fallback;
  return value;
}
}  // namespace

void frmFindBookmark::Form_Load() {
  txtSrchString.caption.clear();
  entries.clear();
  ++generation_;
  ++listVersion;
  size.width = StoredLength(registry_, kFindWidthKey, kDesignWidth);
  size.height = StoredLength(registry_, kFindHeightKey, kDesignHeight);
  Form_Resize(size.width, size.height);
}

void frmFindBookmark::txtSrchString_Change() { ++generation_; }

frmFindBookmark::TypedSearch frmFindBookmark::TypedSearchJob() const {
  return {generation_, txtSrchString.caption, txtSrchString.caption.empty() ? std::nullopt : file_.Path()};
}

FileSearchResult frmFindBookmark::TypedSearch::Run() const {
  if (text.empty() || !path) return {};
  return FindBookmarksAt(*path, text);
}

void frmFindBookmark::TypedSearchDone(const TypedSearch& job, FileSearchResult result) {
  if (job.generation != generation_) return;
  // While typing, an unreadable file is not told at each pause: Enter tells
  // it. The web searches are listed all the same.
  entries = result.status == ReadStatus::Ok ? std::move(result.found) : std::vector<FindEntry>{};
  AppendWebSearches(entries, job.text, ReadEngineSettings(registry_));
  ++listVersion;
}

void frmFindBookmark::cmdSearch_Click() {
  const std::string text = txtSrchString.caption;
  if (text.empty()) return;
  // No data directory yet, or a missing file: no bookmarks to find.
  ++generation_;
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
  size.width = clientWidth;
  size.height = clientHeight;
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

void frmFindBookmark::Form_Unload() {
  // Kept only when it changed: closing the window writes no settings for nothing.
  for (const auto& [key, value] : {std::pair{kFindWidthKey, size.width}, std::pair{kFindHeightKey, size.height}}) {
    const std::string text = std::to_string(value);
    if (ReadSetting(registry_, key) == text) continue;
    if (const ActionResult saved = SaveSetting(registry_, key, text); !saved) {
      dialogs_.MsgBox(saved.error, "Error", MsgIcon::Exclamation);
      break;
    }
  }
  Form_Load();
}

}  // namespace linkshelf
