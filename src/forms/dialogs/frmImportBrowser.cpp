/*
 * Lets the user choose which browser profiles to import. The constructor only stores the profiles;
 * Form_Load must run to read their bookmarks into the rows, and the ticks and count texts rest on
 * those kept results. Import and Cancel both end the window through closed, and accepted tells
 * which of them it was.
 */
#include "forms/dialogs/frmImportBrowser.h"

#include <utility>

namespace linkshelf {

std::string BrowserProfileRow::CountText() const {
  if (!read.ok) return read.error;
  return std::to_string(read.bookmarks.size());
}

frmImportBrowser::frmImportBrowser(std::vector<BrowserProfile> profiles)
    : lblIntro(MakeControl("lblIntro", {120, 120, 7560, 480})),
      lstProfiles(MakeControl("lstProfiles", {120, 660, 7560, 3120})),
      btnImport(MakeControl("btnImport", {4920, 3900, 1320, 420}, "&Import")),
      btnCancel(MakeControl("btnCancel", {6360, 3900, 1320, 420}, "Cancel")) {
  for (BrowserProfile& profile : profiles) rows.push_back({std::move(profile), {}, false});
}

void frmImportBrowser::Form_Load() {
  for (BrowserProfileRow& row : rows) {
    // Every kind other than Firefox goes to the Chromium reader.
    row.read = row.profile.kind == BrowserKind::Firefox ? ReadFirefoxPlaces(row.profile.bookmarks)
                                                        : ReadChromiumBookmarks(row.profile.bookmarks);
    // A readable profile with no bookmarks starts unticked, though lstProfiles_Tick still lets the
    // user tick it.
    row.ticked = row.read.ok && !row.read.bookmarks.empty();
  }
  Refresh();
}

void frmImportBrowser::lstProfiles_Tick(std::size_t row, bool ticked) {
  if (row >= rows.size()) return;
  // A profile that could not be read has nothing to import.
  rows[row].ticked = ticked && rows[row].read.ok;
  Refresh();
}

void frmImportBrowser::btnImport_Click() {
  // The ticks are checked here too, without relying on the button being disabled: with none
  // ticked, accepted is false and the window stays open.
  accepted = false;
  for (const BrowserProfileRow& row : rows) accepted = accepted || row.ticked;
  if (!accepted) return;
  closed = true;
}

void frmImportBrowser::btnCancel_Click() {
  accepted = false;
  closed = true;
}

void frmImportBrowser::Refresh() {
  lblIntro.caption = rows.empty()
                         ? "No browser profile was found in this user's home folder (Firefox, LibreWolf, Waterfox, "
                           "Chromium, Google Chrome, Brave, Vivaldi, Microsoft Edge, Opera)."
                         : "Tick the profiles whose bookmarks to import. Each folder becomes a category; a bookmark "
                           "already in its category is not added again.";
  bool any = false;
  for (const BrowserProfileRow& row : rows) any = any || row.ticked;
  btnImport.enabled = any;
}

}  // namespace linkshelf
