#include "store/frmAddBookmark.h"

#include <algorithm>

#include "store/FormatData.h"
#include "store/Records.h"
#include "store/Text.h"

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

void frmAddBookmark::Touch() {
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
  cmbCategoryList.clear();
  const ReadResult read = file_.Read();
  ForEachLine(read.bytes, [&](std::string_view line) {
    const std::size_t mark = line.find(kCategoryMark);
    if (mark != npos) cmbCategoryList.emplace_back(line.substr(0, mark));
  });
  if (auto preset = main_.FocusedCategoryButton()) cmbCategory.caption = *preset;
}

void frmAddBookmark::Form_Unload() {
  loaded = false;
  visible = false;
}

void frmAddBookmark::txtAddress_GotFocus() {
  addressCaret = static_cast<int>(std::min<std::size_t>(7, txtAddress.caption.size()));
}

void frmAddBookmark::lblClick_Click() { chkMoreValue = !chkMoreValue; }

bool frmAddBookmark::Refuse(const char* message) {
  dialogs_.MsgBox(message, "Error");
  return false;
}

bool frmAddBookmark::btnAdd_Click() {
  // A record is one line and its fields hold no markers. The addition date
  // is checked too: paste and merge pass one read from another file.
  Control* const fields[] = {&cmbCategory, &txtName, &txtAddress, &txtDescription, &txtAdditionDate};
  for (Control* field : fields) field->caption = FlattenLineBreaks(field->caption);
  const auto any = [&](bool (*test)(std::string_view)) {
    return std::any_of(std::begin(fields), std::end(fields), [&](const Control* f) { return test(f->caption); });
  };
  if (any(HasDisallowedCharacter)) return Refuse(kDisallowedCharacterMessage);
  if (any(HasDividerText)) return Refuse(kDividerTextMessage);
  const std::string& category = cmbCategory.caption;
  if (category.empty() || txtName.caption.empty() || txtAddress.caption.empty()) return false;

  const std::string record = category + ">>" + txtName.caption + ">" + txtAddress.caption + ">" +
                             txtDescription.caption + ">>" + txtAdditionDate.caption + std::string(kTerminator);
  ReadResult read = file_.Read();
  if (read.status == ReadStatus::Failed) {
    // Never rebuild a file from nothing because it could not be read.
    dialogs_.MsgBox("Linkshelf could not read the bookmark file: " + read.error + ". Nothing was added.", "Error",
                    MsgIcon::Critical);
    return false;
  }
  const std::string categoryLine = category + std::string(kCategoryMark);
  bool exists = false;
  ForEachLine(read.bytes, [&](std::string_view line) {
    exists = IEquals(line, categoryLine);
    return !exists;
  });
  bool written = false;
  if (exists) {
    // The lookup's read is the one the record is appended to: one read and
    // one atomic rewrite for the whole add.
    std::string bytes = std::move(read.bytes);
    bytes.reserve(bytes.size() + record.size() + kCrLf.size());
    bytes += record;
    bytes += kCrLf;
    written = file_.Rewrite(bytes);
  } else {
    JoinLinesInPlace(read.bytes);
    written = AddToNewCategory(category, record, read.bytes);
  }
  if (!written) return false;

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

// The new category line goes in front of all others: head (what stood before
// an empty-file line), the new line, then the rest re-broken, the divider
// among it. Written whole in one atomic rewrite, record included; the file
// is built where its joined text stands.
bool frmAddBookmark::AddToNewCategory(const std::string& category, const std::string& record, std::string& joined) {
  // A zero-byte (or blank) file reads like a new file's "-Links-", and is
  // written like one, so the records still follow a divider.
  if (joined.empty()) joined = kEmptyFileLine;
  const std::size_t at = IFind(joined, kEmptyFileLine);
  const std::size_t headEnd = (at != npos && at > 0) ? at : 0;
  // From the empty-file line only its leading "-" is dropped, which turns it
  // into the divider.
  const std::size_t tailStart = at == npos ? 0 : at + 1;
  RebreakInPlace(joined, tailStart);
  std::string categoryLine(kCrLf);
  categoryLine += category;
  categoryLine += kCategoryMark;
  categoryLine += kCrLf;
  joined.replace(headEnd, tailStart - headEnd, categoryLine);
  joined += kCrLf;
  joined += kCrLf;
  joined += kCrLf;
  joined += record;
  joined += kCrLf;
  joined += kCrLf;
  return file_.Rewrite(joined);
}

}  // namespace linkshelf
