/*
 * Takes favorites dropped on a window and imports them into the data file. Form_OLEDragDrop passes
 * the drop to ImportDrop with the category from LinkCategory and the clock's short date, then
 * hands the report on for the summary. cmdOpenFavorites_Click only helps the user reach a folder
 * to drag from; drops do not depend on it.
 */
#include "forms/dialogs/frmImportIEFav.h"

#include <system_error>

#include "exchange/FavoritesCommands.h"
#include "exchange/InternetShortcut.h"

namespace linkshelf {

frmImportIEFav::frmImportIEFav(DataFile& file, Dialogs& dialogs, Clock& clock, Shell& shell, SpecialFolders& folders,
                               CategoryBrowser& browser)
    : file_(file), dialogs_(dialogs), clock_(clock), shell_(shell), folders_(folders), browser_(browser) {
  frmInstructions = MakeControl("frmInstructions", {360, 120, 5760, 855},
                                "To import Internet Explorer Favorites, open your favorites folder in your file "
                                "manager, or click on the button labeled 'Open Favorites'.  Drag-and-drop the "
                                "favorites onto this screen.");
  cmdOpenFavorites = MakeControl("cmdOpenFavorites", {2460, 1320, 1575, 375}, "Open Favorites");
}

void frmImportIEFav::Form_Load() { loaded = true; }

void frmImportIEFav::cmdOpenFavorites_Click() {
  const auto folder = folders_.Favorites();
  if (!folder) {
    dialogs_.MsgBox("There is no Favorites folder to open: the home folder is not known.", Caption,
                    MsgIcon::Exclamation);
    return;
  }
  std::error_code ec;
  std::filesystem::create_directories(*folder, ec);
  // A failed create_directories leaves its reason in ec and the second test is skipped, so the
  // message can give that reason. If ec is clear but the path is no directory, the fixed wording
  // is used.
  if (ec || !std::filesystem::is_directory(*folder, ec)) {
    dialogs_.MsgBox("The Favorites folder " + BytesToUtf8(folder->string()) + " could not be made: " +
                        (ec ? ec.message() : std::string("something else stands in its place")) + ".",
                    Caption, MsgIcon::Exclamation);
    return;
  }
  if (const ActionResult opened = shell_.Open(folder->string()); !opened)
    dialogs_.MsgBox(opened.error, Caption, MsgIcon::Exclamation);
}

// Falls back to "Favorites" when the folder is unknown or its path has no last element, as when it
// ends in a slash, so the import is not given an empty category name.
std::string frmImportIEFav::LinkCategory() const {
  const auto folder = folders_.Favorites();
  const std::string name = folder ? BytesToUtf8(folder->filename().string()) : std::string();
  return name.empty() ? std::string("Favorites") : name;
}

void frmImportIEFav::Form_OLEDragDrop(const DroppedItems& drop) {
  // Each drop is a user event, and a step of its own to undo.
  file_.NewAction();
  file_.NameChange("Import Favorites");
  const ImportReport report = ImportDrop(file_, drop, LinkCategory(), clock_.ShortDate());
  // The new categories show at once, not only when the window closes.
  if (report.imported() > 0) browser_.ResetCategories();
  // Called even when nothing was imported, unlike the category reset above.
  ShowImportSummary(dialogs_, report);
}

void frmImportIEFav::Form_Unload() {
  // The reload below runs on every close, whether or not anything was dropped.
  loaded = false;
  browser_.ResetCategories();
  browser_.ResetScrollBar();
  browser_.LoadCategory();
}

}  // namespace linkshelf
