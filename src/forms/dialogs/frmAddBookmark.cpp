#include "forms/dialogs/frmAddBookmark.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "store/BatchWriter.h"
#include "store/Readers.h"

namespace linkshelf {

namespace {

constexpr const char* kAddressStart = "http://";

// The captions stand at the dialog's left margin, on the first line of the
// control they name, ending just before its left edge at 1440.
Control NameLabel(std::string name, std::string caption, const Control& control) {
  return MakeControl(std::move(name), {240, control.place.top + 30, 1440 - 240 - 60, 255}, std::move(caption));
}

}  // namespace

frmAddBookmark::frmAddBookmark(DataFile& file, Dialogs& dialogs, Clock& clock, MainWindowLink& main)
    : file_(file), dialogs_(dialogs), clock_(clock), main_(main) {
  cmbCategory = MakeControl("cmbCategory", {1440, 240, 2775, 315});
  txtName = MakeControl("txtName", {1440, 600, 2775, 285});
  txtAddress = MakeControl("txtAddress", {1440, 960, 2775, 285});
  txtDescription = MakeControl("txtDescription", {1440, 1320, 2775, 615});
  txtAdditionDate = MakeControl("txtAdditionDate", {1440, 2040, 1575, 285});
  txtAdditionDate.enabled = false;
  txtAdditionDate.locked = true;
  chkMore = MakeControl("chkMore", {480, 2520, 255, 255});
  lblClick = MakeControl("lblClick", {840, 2520, 3495, 255}, "Click here if you wish to add another bookmark");
  btnAdd = MakeControl("btnAdd", {1560, 3000, 1455, 495}, "Add");
  lblCategory = NameLabel("lblCategory", "Category:", cmbCategory);
  lblName = NameLabel("lblName", "Name:", txtName);
  lblAddress = NameLabel("lblAddress", "Address:", txtAddress);
  lblDescription = NameLabel("lblDescription", "Description:", txtDescription);
  lblAdditionDate = NameLabel("lblAdditionDate", "Addition Date:", txtAdditionDate);
}

void frmAddBookmark::EnsureLoaded() {
  if (!loaded) Form_Load();
}

void frmAddBookmark::Form_Load() {
  // The same object serves every load, so a load starts from the design
  // state: nothing of an earlier use of the dialog survives an unload.
  loaded = true;
  cmbCategory.caption.clear();
  txtName.caption.clear();
  txtDescription.caption.clear();
  chkMoreValue = false;
  // Shown again: the tray's capture hides the "add another" option for one use.
  chkMore.visible = true;
  lblClick.visible = true;
  focusRequest.clear();
  addressCaret = 0;

  txtAdditionDate.caption = clock_.ShortDate();
  txtAddress.caption = kAddressStart;
  const auto bytes = file_.ReadForAction("The category list is empty.");
  cmbCategoryList = bytes ? CategoryLineNames(*bytes) : std::vector<std::string>{};
  // Only a category the file still has: one chosen and then deleted would
  // come back as a new category with the next add.
  if (auto preset = main_.ChosenCategory();
      preset && std::find(cmbCategoryList.begin(), cmbCategoryList.end(), *preset) != cmbCategoryList.end())
    cmbCategory.caption = *preset;
}

void frmAddBookmark::Form_Unload() {
  loaded = false;
  visible = false;
}

void frmAddBookmark::txtAddress_GotFocus() {
  addressCaret = static_cast<int>(std::min<std::size_t>(7, txtAddress.caption.size()));
}

void frmAddBookmark::lblClick_Click() { chkMoreValue = !chkMoreValue; }

void frmAddBookmark::TellWhatIsMissing() {
  std::vector<std::pair<const Control*, const char*>> missing;
  for (const auto& [box, what] : {std::pair<const Control*, const char*>{&cmbCategory, "a category"},
                                  {&txtName, "a name"},
                                  {&txtAddress, "an address"}})
    if (box->caption.empty()) missing.emplace_back(box, what);
  if (missing.empty()) return;
  std::string text = "Please enter ";
  for (std::size_t i = 0; i < missing.size(); ++i) {
    if (i > 0) text += i + 1 == missing.size() ? " and " : ", ";
    text += missing[i].second;
  }
  dialogs_.MsgBox(text, "Error");
  focusRequest = missing.front().first->name;
}

bool frmAddBookmark::btnAdd_Click() {
  file_.NewAction();
  // A record is one line; the boxes are flattened in place so that they show
  // what was checked and stored.
  Control* const fields[] = {&cmbCategory, &txtName, &txtAddress, &txtDescription, &txtAdditionDate};
  for (Control* field : fields) field->caption = FlattenLineBreaks(field->caption);
  Record record;
  record.category = cmbCategory.caption;
  record.name = txtName.caption;
  record.address = txtAddress.caption;
  record.description = txtDescription.caption;
  record.addDate = txtAdditionDate.caption;
  // Typed text: a ">" is the user's to mend, so it is refused, not changed.
  BatchResult result = AddBookmarks(file_, {record}, BatchSource::Own);
  if (!result.outcomes.empty() && result.outcomes.front().status == AddStatus::Skipped) {
    TellWhatIsMissing();
    return false;
  }
  if (!result.outcomes.empty() && result.outcomes.front().status == AddStatus::AlreadyThere) {
    // The user's own add is the one batch that may hold an address twice:
    // a second bookmark of one page can be meant (another name, another
    // description). No keeps the dialog and its texts.
    if (!dialogs_.Ask("The address " + txtAddress.caption + " is already in the category " + cmbCategory.caption +
                          ". Add it anyway?",
                      "Linkshelf"))
      return false;
    result = AddBookmarks(file_, {record}, BatchSource::Own, DuplicateRule::Keep);
  }
  ShowBatchSummary(dialogs_, result, {"Linkshelf", "added", true});
  if (!result.Written()) return false;

  main_.ResetCategories();
  if (chkMoreValue) {
    txtName.caption.clear();
    txtDescription.caption.clear();
    txtAddress.caption = kAddressStart;
    focusRequest = "cmbCategory";
  } else {
    Form_Unload();
  }
  return true;
}

}  // namespace linkshelf
