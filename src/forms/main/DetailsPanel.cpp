#include "forms/main/DetailsPanel.h"

#include <optional>
#include <string_view>

#include "store/FormatData.h"
#include "store/Readers.h"
#include "store/Text.h"

namespace linkshelf {

namespace {
// The captions stand left of their boxes, from the panel's left edge to just
// before the box, on the box's first line.
Control Caption(std::string name, std::string caption, const Control& box) {
  return MakeControl(std::move(name), {3600, box.place.top + 30, box.place.left - 3600 - 60, 255}, std::move(caption));
}

constexpr const char* kChangedTitle = "Linkshelf";
constexpr const char* kVisitTitle = "Linkshelf";
constexpr const char* kEditChangedElsewhere = "This bookmark was changed outside Linkshelf; the change was not saved.";
constexpr const char* kGoChangedElsewhere = "This bookmark was changed outside Linkshelf; it was not opened.";

// The whole new file, in normal form, with `record` in place of the record
// of `key`: the record keeps its category as stored (it may differ in letter
// case from the button the panel was filled from), so a rewrite changes only
// what the user changed. The record is replaced in the joined text itself,
// joined like the text around it so a line break in a field can never split
// it. False when the text holds no record of the key.
bool ReplaceRecord(std::string& text, const std::string& key, Record record, FileEncoding encoding) {
  JoinLinesInPlace(text);
  const auto span = FindRecord(text, key);
  if (!span) return false;
  record.category = text.substr(span->begin, record.category.size());
  text.replace(span->begin, span->end - span->begin, JoinedText(FormatRecordLine(record)));
  ToNormalForm(text, encoding);
  return true;
}

enum class Replaced { Written, NotFound, ReadFailed, WriteFailed };

// One locked read-change-write of the record of `key`. A file that cannot be
// read is reported here, with `consequence`; a missing one holds no record.
Replaced ReplaceInFile(const DataFile& file, const std::string& key, const Record& record, const char* consequence) {
  bool found = false;
  std::string readError;
  const UpdateStatus status = file.Update([&](ReadResult& read) {
    if (read.status == ReadStatus::Failed) {
      readError = read.error;
      return false;
    }
    found = ReplaceRecord(read.bytes, key, record, file.Encoding());
    return found;
  });
  switch (status) {
    case UpdateStatus::Written: return Replaced::Written;
    case UpdateStatus::ReadFailed: file.ReportReadFailure(readError, consequence); return Replaced::ReadFailed;
    case UpdateStatus::WriteFailed: return Replaced::WriteFailed;
    case UpdateStatus::Unchanged: break;
  }
  return found ? Replaced::Written : Replaced::NotFound;
}
}  // namespace

DetailsPanel::DetailsPanel(DataFile& file, Dialogs& dialogs, Clock& clock, Shell& shell)
    : file_(file), dialogs_(dialogs), clock_(clock), shell_(shell) {
  lblDetailHead = MakeControl("lblDetailHead", {3600, 240, 3255, 255}, "Details");
  txtName = MakeControl("txtName", {4200, 840, 2655, 285});
  txtAddress = MakeControl("txtAddress", {4320, 1200, 2535, 285});
  txtDescription = MakeControl("txtDescription", {4560, 1560, 2295, 885});
  txtLstVisit = MakeControl("txtLstVisit", {4440, 2760, 1575, 285});
  txtAdditionDate = MakeControl("txtAdditionDate", {4800, 3120, 1455, 285});
  btnGo = MakeControl("btnGo", {4440, 3840, 1575, 495}, "Go!");
  for (Control* box : {&txtName, &txtAddress, &txtDescription, &txtLstVisit, &txtAdditionDate}) box->enabled = false;
  txtLstVisit.locked = true;
  txtAdditionDate.locked = true;
  lblName = Caption("lblName", "Name:", txtName);
  lblAddress = Caption("lblAddress", "Address:", txtAddress);
  lblDescription = Caption("lblDescription", "Description:", txtDescription);
  lblLstVisit = Caption("lblLstVisit", "Last Visit:", txtLstVisit);
  lblAdditionDate = Caption("lblAdditionDate", "Addition Date:", txtAdditionDate);
}

void DetailsPanel::Disable() {
  txtName.enabled = false;
  txtAddress.enabled = false;
  txtDescription.enabled = false;
}

void DetailsPanel::Clear() {
  for (Control* box : {&txtName, &txtAddress, &txtDescription, &txtLstVisit, &txtAdditionDate}) box->caption.clear();
  shown_ = false;
}

bool DetailsPanel::ShowBookmark(const std::string& category, const std::string& name,
                                std::optional<std::string_view> text) {
  std::optional<std::string> read;
  if (!text) {
    read = file_.ReadForAction("The bookmark cannot be shown.");
    if (!read) return false;
  }
  const auto shown = FindShownRecord(text ? *text : std::string_view(*read), category, name);
  if (!shown) return false;
  txtName.caption = shown->name;
  txtAddress.caption = shown->address;
  txtDescription.caption = shown->description;
  txtLstVisit.caption = shown->lastVisit;
  txtAdditionDate.caption = shown->addDate;
  StateOf(Box::Name).stored = shown->name;
  StateOf(Box::Address).stored = shown->address;
  StateOf(Box::Description).stored = shown->description;
  txtName.tag = category;
  txtName.enabled = txtAddress.enabled = txtDescription.enabled = true;
  shown_ = true;
  // A box that still has the focus holds the old bookmark's stash; its
  // lost-focus must not build a key from two bookmarks.
  EmptyStashes();
  return true;
}

Control& DetailsPanel::BoxOf(Box box) {
  switch (box) {
    case Box::Name: return txtName;
    case Box::Address: return txtAddress;
    case Box::Description: break;
  }
  return txtDescription;
}

// txtName's own tag holds the category, so its stash lives in txtLstVisit's.
Control& DetailsPanel::StashOf(Box box) {
  switch (box) {
    case Box::Name: return txtLstVisit;
    case Box::Address: return txtAddress;
    case Box::Description: break;
  }
  return txtDescription;
}

void DetailsPanel::EmptyStashes() {
  for (Box box : {Box::Name, Box::Address, Box::Description}) {
    StashOf(box).tag.clear();
    StateOf(box).stashed = false;
  }
}

void DetailsPanel::GotFocus(Box box) {
  if (StateOf(box).stashed) return;
  StashOf(box).tag = BoxOf(box).caption;
  StateOf(box).stashed = true;
}

void DetailsPanel::txtName_GotFocus() { GotFocus(Box::Name); }
void DetailsPanel::txtAddress_GotFocus() { GotFocus(Box::Address); }
void DetailsPanel::txtDescription_GotFocus() { GotFocus(Box::Description); }
EditOutcome DetailsPanel::txtName_LostFocus() { return LostFocus(Box::Name); }
EditOutcome DetailsPanel::txtAddress_LostFocus() { return LostFocus(Box::Address); }
EditOutcome DetailsPanel::txtDescription_LostFocus() { return LostFocus(Box::Description); }

EditOutcome DetailsPanel::LostFocus(Box which) {
  Control& box = BoxOf(which);
  EditState& state = StateOf(which);
  const std::string old = state.stashed ? StashOf(which).tag : state.stored;
  StashOf(which).tag.clear();
  state.stashed = false;
  const auto putBack = [&](EditOutcome outcome) {
    box.caption = old;
    return outcome;
  };

  if (!box.enabled) return EditOutcome::Skipped;  // no bookmark in the panel
  if (which != Box::Description && box.caption.empty()) {
    // A record stored without a name may keep it empty; only emptying is refused.
    if (which == Box::Name && old.empty()) return EditOutcome::Skipped;
    dialogs_.Beep();
    return putBack(EditOutcome::Skipped);
  }
  box.caption = FlattenLineBreaks(box.caption);
  // The box may not hold ">", nor a "?" that would make the record's line
  // read as a category line; the other fields are what the file holds.
  if (box.caption.find('>') != npos || FormatRecordLine(Shown()).find(kCategoryMark) != npos) {
    dialogs_.MsgBox(kDisallowedCharacterMessage, "Error");
    return putBack(EditOutcome::Refused);
  }
  if (HasDividerText(box.caption)) {
    dialogs_.MsgBox(kDividerTextMessage, "Error");
    return putBack(EditOutcome::Refused);
  }
  // Nothing typed: the record already says this. Leaving the file alone also
  // keeps a mere tab through the boxes from rewriting the first of two
  // identical records with the second one's dates.
  if (box.caption == old) return EditOutcome::Skipped;

  Record before = Shown();
  (which == Box::Name ? before.name : which == Box::Address ? before.address : before.description) = old;
  switch (ReplaceInFile(file_, RecordKey(before), Shown(), "The change was not saved.")) {
    case Replaced::Written: break;
    case Replaced::NotFound:
      dialogs_.MsgBox(kEditChangedElsewhere, kChangedTitle, MsgIcon::Exclamation);
      return putBack(EditOutcome::NotFound);
    case Replaced::ReadFailed:
    case Replaced::WriteFailed: return putBack(EditOutcome::WriteFailed);
  }
  state.stored = box.caption;
  return EditOutcome::Written;
}

Record DetailsPanel::Shown() const {
  return {txtName.tag,         txtName.caption,        txtAddress.caption, txtDescription.caption,
          txtLstVisit.caption, txtAdditionDate.caption};
}

EditOutcome DetailsPanel::btnGo_Click() {
  if (!HasBookmark()) return EditOutcome::Skipped;
  const std::string key = RecordKey(Shown());
  Record visited = Shown();
  visited.lastVisit = clock_.ShortDate();
  // Under the file's lock: only a record still in the file is opened, and a
  // visit is recorded only once its address was opened.
  bool found = false;
  ActionResult opened = ActionResult::Fail({});
  std::string readError;
  const UpdateStatus status = file_.Update([&](ReadResult& read) {
    if (read.status == ReadStatus::Failed) {
      readError = read.error;
      return false;
    }
    found = ReplaceRecord(read.bytes, key, visited, file_.Encoding());
    if (!found) return false;
    opened = shell_.Open(visited.address);
    return opened.ok;
  });
  if (status == UpdateStatus::ReadFailed) {
    file_.ReportReadFailure(readError, "The bookmark was not opened.");
    return EditOutcome::WriteFailed;
  }
  // A panel that no longer matches the file may show an address the user
  // has since changed or removed: neither record a visit nor open it.
  if (!found) {
    dialogs_.MsgBox(kGoChangedElsewhere, kChangedTitle, MsgIcon::Exclamation);
    return EditOutcome::NotFound;
  }
  if (!opened) {
    dialogs_.MsgBox(opened.error, kVisitTitle, MsgIcon::Exclamation);
    return EditOutcome::NotOpened;
  }
  // The visit happened; a failed write of its date has been reported.
  if (status != UpdateStatus::Written) return EditOutcome::WriteFailed;
  txtLstVisit.caption = visited.lastVisit;
  return EditOutcome::Written;
}

}  // namespace linkshelf
