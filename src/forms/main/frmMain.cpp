#include "forms/main/frmMain.h"

#include <charconv>
#include <cstdlib>

#include "desktop/DesktopStartup.h"
#include "exchange/FavoritesCommands.h"
#include "store/Arranging.h"
#include "store/BatchWriter.h"
#include "store/CommandLine.h"
#include "store/Deleting.h"
#include "store/FileLock.h"
#include "store/Text.h"

namespace linkshelf {

namespace {

// "Cat7" -> 7; 0 for any other control.
int CategorySlotOf(const std::string& control) {
  if (control.size() < 4 || control.compare(0, 3, "Cat") != 0) return 0;
  int n = 0;
  const auto* end = control.data() + control.size();
  const auto [ptr, ec] = std::from_chars(control.data() + 3, end, n);
  return (ec == std::errc() && ptr == end && n >= 1 && n <= kSlots) ? n : 0;
}

// The number a setting's text starts with, as a loosely typed number reads.
double NumberOf(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

const char* const kChangedElsewhere =
    "This bookmark is no longer in the bookmark file as shown; another program may have changed the file. "
    "The list has been reloaded.";

}  // namespace

frmMain::frmMain(ProgramPorts ports)
    : registry(ports.settings),
      dataFile(ports.dialogs, DataPathFromSettings(registry)),
      details(dataFile, ports.dialogs, ports.clock, ports.shell),
      browser(dataFile, details),
      menus(MenuTable::MainMenus()),
      ports_(ports) {
  menus.Bind("mnuAddBookmark", [this] { mnuAddBookmark_Click(); });
  menus.Bind("mnuDeleteBookmark", [this] { mnuDeleteBookmark_Click(); });
  menus.Bind("mnuDeleteCategory", [this] { mnuDeleteCategory_Click(); });
  menus.Bind("mnuFileExit", [this] { mnuFileExit_Click(); });
  menus.Bind("mnuBookmarksCut", [this] { mnuBookmarksCut_Click(); });
  menus.Bind("mnuBookmarksCopy", [this] { mnuBookmarksCopy_Click(); });
  menus.Bind("mnuBookmarksClear", [this] { mnuBookmarksClear_Click(); });
  // Paste stays unbound, so disabled, until the first Copy or Cut.
  lblBookmarkHead.name = "lblBookmarkHead";
  lblBookmarkHead.caption = "Bookmarks";
  lblBookmarkHead.place = {240, 240, 3135, 255};
  lblBookmarkClipBoard.name = "lblBookmarkClipBoard";
  lblBookmarkClipBoard.visible = false;
  lines = {{"Line1", 3480, 120, 3480, 4680}, {"Line2", 120, 600, 6960, 600},   {"Line3", 120, 120, 6960, 120},
           {"Line4", 120, 120, 120, 4680},   {"Line5", 6960, 120, 6960, 4680}, {"Line6", 120, 4680, 6960, 4680}};
}

frmAddBookmark& frmMain::AddBookmarkForm() {
  if (!addBookmark) addBookmark = std::make_unique<frmAddBookmark>(dataFile, ports_.dialogs, ports_.clock, *this);
  return *addBookmark;
}

void frmMain::Form_Load(const std::vector<std::string>& args) {
  dataFile.NewAction();
  // The application-menu entry and the ".bkm" type, rewritten when missing
  // or pointing at another program file than the one running.
  if (const ActionResult desktop = RefreshDesktopIntegration(ports_.shortcuts); !desktop)
    ports_.dialogs.MsgBox(desktop.error, "Linkshelf", MsgIcon::Exclamation);
  if (NumberOf(ReadSetting(registry, kTBIconKey, kTBIconOff)) == 1) ports_.tray.AddTrayIcon();

  const StartupRequest request = ParseCommandLine(args);
  if (request.refused) ports_.dialogs.MsgBox(*request.refused, "Error", MsgIcon::Exclamation);
  // The file this window works on from now on; the settings only record it
  // for the next start.
  std::optional<std::filesystem::path> path;
  std::string captionName;
  if (request.bookmarkFile) {
    // Both or neither: a crash between two writes would name a file nobody chose.
    const auto& [folder, file] = *request.bookmarkFile;
    const auto saved =
        registry.SaveAppSettings(kAppName, kSettings, {{kDirectoryKey.key, folder}, {kBookmarkFileKey.key, file}});
    if (!saved) ports_.dialogs.MsgBox(saved.error, "Error", MsgIcon::Critical);
    path = JoinDataPath(folder, file);
    captionName = file;
  } else if (request.startInTray) {
    ports_.tray.AddTrayIcon();
    // Hiding the window is only safe while an icon can bring it back.
    if (ports_.tray.CanRestoreWindow()) Visible = false;
  }

  if (!path) captionName = ReadSetting(registry, kBookmarkFileKey, kDefaultBookmarkFile);
  Caption = "Linkshelf - " + captionName;
  KeyPreview = true;

  if (ReadSetting(registry, kDirectoryKey, kNoDirectory) == kNoDirectory) {
    ports_.dialogs.MsgBox("Please select the directory you would like to use for Linkshelf data files.", "Linkshelf");
    frmChngDirectory dialog(registry, ports_.dialogs, ports_.volumes);
    dialog.Form_Load();
    ports_.host.Show(dialog, ShowMode::Modal);
  }
  dataFile.SetPath(path ? path : DataPathFromSettings(registry));
  // What a write cut short by a crash left beside the data file goes now,
  // not only before the next write; under the lock, so that another copy's
  // write in progress keeps its temporary.
  if (const auto path = dataFile.Path()) {
    const FileLock lock(*path);
    RemoveStaleTemporaries(*path);
  }
  browser.LoadCategory();
  // The file in use is set: what follows it (the watch, the undo steps) starts.
  NotifyFileChanged();
}

std::optional<std::pair<int, int>> frmMain::Form_Resize(bool minimized, int outerWidth, int outerHeight) const {
  if (minimized || (outerWidth == kOuterWidth && outerHeight == kOuterHeight)) return std::nullopt;
  return std::make_pair(kOuterWidth, kOuterHeight);
}

void frmMain::Form_Unload() {
  if (unloaded) return;
  ports_.tray.RemoveTrayIcon();
  ports_.host.CloseOtherForms();
  if (addBookmark && addBookmark->loaded) addBookmark->Form_Unload();
  unloaded = true;
}

void frmMain::FocusChanged(const std::string& control) {
  dataFile.NewAction();
  MoveFocus(control);
}

void frmMain::MoveFocus(const std::string& control) {
  const std::string previous = ActiveControl;
  if (previous == control) return;
  ActiveControl = control;
  if (previous == "txtName" || previous == "txtAddress" || previous == "txtDescription")
    dataFile.NameChange("Edit '" + details.txtName.caption + "'");
  if (previous == "txtName") {
    const std::string oldName = details.txtLstVisit.tag;
    const EditOutcome outcome = details.txtName_LostFocus();
    // The row shows the name the file now holds, so a later click finds it.
    if (outcome == EditOutcome::Written) {
      browser.RenameSelectedRow(details.txtName.tag, oldName, details.txtName.caption);
    }
    AfterEdit(outcome);
  } else if (previous == "txtAddress") {
    AfterEdit(details.txtAddress_LostFocus());
  } else if (previous == "txtDescription") {
    AfterEdit(details.txtDescription_LostFocus());
  }
  BoxGotFocus(ActiveControl);
}

void frmMain::BoxGotFocus(const std::string& box) {
  if (box == "txtName")
    details.txtName_GotFocus();
  else if (box == "txtAddress")
    details.txtAddress_GotFocus();
  else if (box == "txtDescription")
    details.txtDescription_GotFocus();
}

void frmMain::CommitPendingEdit() {
  const std::string box = ActiveControl;
  if (box != "txtName" && box != "txtAddress" && box != "txtDescription") return;
  // The box keeps the focus: write its change as if it had lost it, then stash afresh.
  MoveFocus({});
  MoveFocus(box);
}

void frmMain::AfterEdit(EditOutcome outcome) {
  if (outcome == EditOutcome::NotFound) ResetCategories();
  // An edit in place keeps the column as it is, but the file has changed.
  if (outcome == EditOutcome::Written) NotifyFileChanged();
}

// A category step may close the open category and with it the panel, so a
// box's unsaved typing is written first.
void frmMain::Cat_Click(int n) {
  dataFile.NewAction();
  CommitPendingEdit();
  // The slot's category before the click: the column may move under it.
  clickedCategory_ = browser.Slot(n).caption;
  browser.Cat_Click(n);
}

void frmMain::bookmark_Click(int k) {
  dataFile.NewAction();
  if (k < 1 || k > kRows) return;
  CommitPendingEdit();
  const Control& row = browser.Row(k);
  // A row in use may show a record stored without a name.
  if (!browser.RowInUse(k)) return;
  if (!details.ShowBookmark(row.tag, row.caption)) return;
  browser.HighlightRow(k);
  // A box that kept the focus stashes the newly shown bookmark's text.
  const std::string box = ActiveControl;
  if (box == "txtName")
    details.txtName_GotFocus();
  else if (box == "txtAddress")
    details.txtAddress_GotFocus();
  else if (box == "txtDescription")
    details.txtDescription_GotFocus();
}

void frmMain::btnGo_Click() {
  dataFile.NewAction();
  dataFile.NameChange("Visit '" + details.txtName.caption + "'");
  AfterEdit(details.btnGo_Click());
}

void frmMain::VScroll1_Change(int value) {
  dataFile.NewAction();
  CommitPendingEdit();
  browser.SetScrollValue(value);
}

void frmMain::mnuAddBookmark_Click() {
  dataFile.NewAction();
  CommitPendingEdit();
  frmAddBookmark& form = AddBookmarkForm();
  form.EnsureLoaded();
  form.visible = true;
  ports_.host.Show(form, ShowMode::Modal);
  if (form.loaded) form.Form_Unload();
}

void frmMain::mnuDeleteBookmark_Click() {
  dataFile.NewAction();
  CommitPendingEdit();
  if (!details.HasBookmark()) {
    ports_.dialogs.MsgBox("Error 11: Please select a bookmark to delete.", "Error", MsgIcon::Information);
    return;
  }
  dataFile.NameChange("Delete '" + details.txtName.caption + "'");
  const DeleteOutcome outcome = DelBookmark(dataFile, details.txtName.tag, details.txtName.caption,
                                            details.txtAddress.caption, details.txtDescription.caption);
  if (outcome == DeleteOutcome::NotFound) ports_.dialogs.MsgBox(kChangedElsewhere, "Linkshelf");
  if (outcome == DeleteOutcome::Deleted || outcome == DeleteOutcome::NotFound) ResetCategories();
}

void frmMain::mnuDeleteCategory_Click() {
  dataFile.NewAction();
  // Only a category button names a category; "Go!" and the boxes name none.
  const int slot = CategorySlotOf(ActiveControl);
  if (slot == 0 || browser.Slot(slot).caption.empty()) return;
  dataFile.NameChange("Delete Category '" + browser.Slot(slot).caption + "'");
  if (DeleteCategoryLine(dataFile, browser.Slot(slot).caption) != DeleteOutcome::Deleted) return;
  ResetCategories();
  browser.LoadCategory();
}

void frmMain::mnuFileExit_Click() { Form_Unload(); }

void frmMain::ResetCategories() {
  browser.ResetCategories();
  NotifyFileChanged();
}

void frmMain::ResetCategoriesFrom(std::string_view text) {
  browser.ResetCategoriesFrom(text);
  NotifyFileChanged();
}

void frmMain::ResetCategoriesShowing(std::string_view text, const ColumnState& state) {
  ResetCategoriesFrom(text);
  auto slotOf = [this](const std::string& category) {
    for (int n = 1; n <= kSlots && !category.empty(); ++n)
      if (browser.Slot(n).caption == category) return n;
    return 0;
  };
  if (const int open = slotOf(state.open)) {
    browser.Cat_Click(open, text);
    // Wherever in its list the bookmark landed, the list shows it.
    if (const int k = state.selected.empty() ? 0 : browser.ShowRecordRow(state.selected, text)) bookmark_Click(k);
  }
  if (const int focused = slotOf(state.focused)) {
    focusRequest = browser.Slot(focused).name;
    MoveFocus(focusRequest);
  }
}

std::optional<std::string> frmMain::FocusedCategory() const {
  const int slot = CategorySlotOf(ActiveControl);
  if (slot == 0 || browser.Slot(slot).caption.empty()) return std::nullopt;
  return browser.Slot(slot).caption;
}

void frmMain::ShowFileAfresh(std::optional<std::string_view> text) {
  const int open = browser.OpenSlot();
  const std::string openCategory = open != 0 ? browser.Slot(open).caption : std::string();
  const Record shown = ShownBookmark();
  const std::string box = ActiveControl;
  if (text)
    ResetCategoriesFrom(*text);
  else
    ResetCategories();
  if (openCategory.empty()) return;
  int slot = 0;
  for (int n = 1; n <= kSlots && slot == 0; ++n)
    if (browser.Slot(n).caption == openCategory) slot = n;
  if (slot == 0) return;
  // The list and the details look only at the category's records: one
  // walk over a large file finds them for both.
  std::optional<std::string> records;
  if (text) {
    records.emplace();
    ForEachLineStartingWith(*text, openCategory + ">>",
                            [&](std::string_view line) { records->append(line).append(kCrLf); });
  }
  browser.Cat_Click(slot, records);
  if (shown.name.empty()) return;
  for (int k = 1; k <= kRows; ++k) {
    const Control& row = browser.Row(k);
    if (row.caption != shown.name || !details.ShowBookmark(row.tag, row.caption, records)) continue;
    browser.HighlightRow(k);
    // A box that kept the focus stashes the bookmark's text afresh.
    BoxGotFocus(box);
    return;
  }
}

bool frmMain::BindMenu(const std::string& item, std::function<void()> command) {
  // A feature's command is a user event of its own, as the window's are:
  // what it writes is a change of its own for the undo history.
  if (!command) return menus.Bind(item, {});
  return menus.Bind(item, [this, command = std::move(command)] {
    dataFile.NewAction();
    command();
  });
}

void frmMain::OnFileChanged(std::function<void()> observer) { fileObservers_.push_back(std::move(observer)); }

void frmMain::NotifyFileChanged() const {
  for (const auto& observer : fileObservers_) observer();
}

std::optional<std::string> frmMain::ChosenCategory() const {
  if (!Visible) return std::nullopt;
  if (const int open = browser.OpenSlot(); open != 0 && !browser.Slot(open).caption.empty())
    return browser.Slot(open).caption;
  if (clickedCategory_.empty()) return std::nullopt;
  return clickedCategory_;
}

}  // namespace linkshelf

namespace linkshelf {

// ---------------------------------------------------------------------------
// Right-click menus and the bookmark clipboard

void frmMain::bookmark_MouseDown(int k, int button) {
  if (button != kRightButton || k < 1 || k > kRows) return;
  bookmark_Click(k);
  // A row that could not be shown (empty, or gone from the file) selects
  // nothing, so there is nothing to cut, copy or clear.
  const Control& row = browser.Row(k);
  if (row.foreColor != ForeColor::Red || !details.HasBookmark()) return;
  popupRequest = "mnuBookmarks";
}

void frmMain::Cat_MouseDown(int n, int button) {
  if (button != kRightButton || n < 1 || n > kSlots) return;
  if (browser.Slot(n).caption.empty()) return;
  pasteTarget_ = browser.Slot(n).caption;
  popupRequest = "mnuCategories";
}

Record frmMain::ShownBookmark() const {
  Record record;
  if (!details.HasBookmark()) return record;
  record.category = details.txtName.tag;
  record.name = details.txtName.caption;
  record.address = details.txtAddress.caption;
  record.description = details.txtDescription.caption;
  record.lastVisit = details.txtLstVisit.caption;
  record.addDate = details.txtAdditionDate.caption;
  return record;
}

void frmMain::mnuBookmarksCopy_Click() {
  CommitPendingEdit();
  if (!details.HasBookmark()) return;
  clipboard.Copy(ShownBookmark());
  if (!menus.Find("mnuCategoriesPaste")->command)
    menus.Bind("mnuCategoriesPaste", [this] { mnuCategoriesPaste_Click(); });
}

void frmMain::mnuBookmarksCut_Click() {
  if (!details.HasBookmark()) return;
  mnuBookmarksCopy_Click();
  clipboard.Cut(ShownBookmark(), dataFile.Path());
}

void frmMain::mnuBookmarksClear_Click() {
  CommitPendingEdit();
  if (!details.HasBookmark()) return;
  const int chosen = browser.ChoosenCatCount;
  dataFile.NameChange("Clear '" + details.txtName.caption + "'");
  const DeleteOutcome outcome = DelBookmark(dataFile, details.txtName.tag, details.txtName.caption,
                                            details.txtAddress.caption, details.txtDescription.caption);
  if (outcome == DeleteOutcome::NotFound) ports_.dialogs.MsgBox(kChangedElsewhere, "Linkshelf");
  if (outcome == DeleteOutcome::WriteFailed) return;
  ResetCategories();
  browser.ChoosenCatCount = chosen;
  if (chosen >= 1 && chosen <= kSlots) browser.Cat_Click(chosen);
}

void frmMain::mnuCategoriesPaste_Click() {
  CommitPendingEdit();
  if (pasteTarget_.empty()) return;
  dataFile.NameChange(std::string(clipboard.HoldsCut() ? "Cut and Paste '" : "Paste '") + clipboard.Bookmark().name +
                      "'");
  if (clipboard.Paste(dataFile, ports_.dialogs, pasteTarget_) == PasteOutcome::Pasted) ResetCategories();
}

void frmMain::Cat_OLEDragDrop(int n, const DroppedItems& drop) {
  if (n < 1 || n > kSlots || (drop.empty() && drop.ignored.empty())) return;
  const std::string category = browser.Slot(n).caption;
  if (category.empty()) return;
  dataFile.NameChange("Drop on '" + category + "'");
  if (AddDroppedLinks(dataFile, ports_.dialogs, drop, category, ports_.clock.ShortDate()).Written()) ResetCategories();
}

// ---------------------------------------------------------------------------
// Rows dragged onto a category button or between rows

std::optional<Record> frmMain::RowBookmark(int k) {
  dataFile.NewAction();
  if (k < 1 || k > kRows || !browser.RowInUse(k)) return std::nullopt;
  const auto text = dataFile.ReadForAction("The bookmark cannot be dragged.");
  if (!text) return std::nullopt;
  return FindShownRecord(*text, browser.Row(k).tag, browser.Row(k).caption);
}

bool frmMain::RowDropsOn(int k, int n) const {
  if (k < 1 || k > kRows || n < 1 || n > kSlots || !browser.RowInUse(k)) return false;
  const std::string& to = browser.Slot(n).caption;
  return !to.empty() && !IEquals(browser.Row(k).tag, to);
}

void frmMain::bookmark_DragDrop(int k, int n, bool copy) {
  dataFile.NewAction();
  CommitPendingEdit();
  if (!RowDropsOn(k, n)) return;
  const std::string from = browser.Row(k).tag;
  const std::string to = browser.Slot(n).caption;
  const BatchResult result = MoveShownBookmark(dataFile, from, browser.Row(k).caption, to, copy);
  ShowBatchSummary(ports_.dialogs, result, {"Linkshelf", (copy ? "copied into " : "moved into ") + to, true});
  if (result.Written()) ResetCategoriesShowing(result.text, {from, {}, {}});
}

void frmMain::bookmark_DropBetween(int k, int before) {
  dataFile.NewAction();
  CommitPendingEdit();
  if (k < 1 || k > kRows || !browser.RowInUse(k) || before < 1) return;
  const std::string category = browser.Row(k).tag;
  int anchor = before;
  Place place = Place::Before;
  if (anchor > kRows || !browser.RowInUse(anchor) || browser.Row(anchor).tag != category) {
    // Past the rows of the category: after the last of them.
    anchor = 0;
    for (int j = 1; j <= kRows; ++j)
      if (browser.Row(j).tag == category) anchor = j;
    place = Place::After;
  }
  if (anchor == 0 || anchor == k) return;
  const std::string name = browser.Row(k).caption;
  const std::string anchorName = browser.Row(anchor).caption;
  const ArrangeResult result = ArrangeFile(dataFile, [&](std::string& text, FileEncoding encoding) {
    const auto moved = FindShownRecord(text, category, name);
    const auto at = FindShownRecord(text, category, anchorName);
    return moved && at && PlaceBookmarkText(text, category, *moved, *at, place, encoding);
  });
  if (result.outcome == ArrangeOutcome::Changed) ResetCategoriesShowing(result.text, {category, name, {}});
}

}  // namespace linkshelf
