#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "forms/FormControls.h"
#include "ports/Clock.h"
#include "ports/Dialogs.h"
#include "ports/Shell.h"
#include "store/DataFile.h"
#include "store/Record.h"

// The details panel of the main window: the selected bookmark's fields, the
// in-place edits written when a box loses the focus, and "Go!". The panel is
// the program's current selection: txtName's tag holds its category.
namespace linkshelf {

enum class EditOutcome {
  Written,      // the record was rewritten and the file normalised
  Skipped,      // nothing to do (no bookmark selected, or an empty name/address put back)
  Refused,      // the new text cannot be stored; the old text was put back and the user told
  NotFound,     // the record is no longer in the file: nothing written, caller reloads the column
  WriteFailed,  // the file could not be written (the user has been told)
  NotOpened,    // Go!: the address could not be opened (the user has been told); no visit recorded
};

class DetailsPanel {
 public:
  DetailsPanel(DataFile& file, Dialogs& dialogs, Clock& clock, Shell& shell);

  Control lblDetailHead, lblName, txtName, lblAddress, txtAddress, lblDescription, txtDescription, lblLstVisit,
      txtLstVisit, lblAdditionDate, txtAdditionDate, btnGo;

  // The label click: the last record in the file whose line begins with
  // category ">>" name ">" fills the panel and enables the three boxes; the
  // stash tags are emptied so no key is built from two bookmarks. Returns
  // false, changing nothing, when no record matches.
  // `text`: the file's content when the caller has just read it.
  bool ShowBookmark(const std::string& category, const std::string& name,
                    std::optional<std::string_view> text = std::nullopt);
  // Whether a bookmark is in the panel, from a label click until Clear. Not
  // the name box's emptiness: a record may have an empty name.
  bool HasBookmark() const { return shown_; }

  void txtName_GotFocus();
  void txtAddress_GotFocus();
  void txtDescription_GotFocus();
  EditOutcome txtName_LostFocus();
  EditOutcome txtAddress_LostFocus();
  EditOutcome txtDescription_LostFocus();
  EditOutcome btnGo_Click();

  // Closing a category: disable the three boxes; Clear also empties all five.
  void Disable();
  void Clear();

 private:
  enum class Box { Name, Address, Description };
  Control& BoxOf(Box box);
  Control& StashOf(Box box);
  void GotFocus(Box box);
  EditOutcome LostFocus(Box box);
  void EmptyStashes();

  DataFile& file_;
  Dialogs& dialogs_;
  Clock& clock_;
  Shell& shell_;
  struct EditState {
    // An empty description is a real stash, so whether a box has stashed is
    // kept beside its tag rather than read from the tag's emptiness.
    bool stashed = false;
    // What the file holds for the box, as last shown or written: the old
    // text of a lost-focus that saw no got-focus (the box kept the focus
    // while a label click filled the panel).
    std::string stored;
  };
  std::array<EditState, 3> edit_;
  bool shown_ = false;
  EditState& StateOf(Box box) { return edit_[static_cast<std::size_t>(box)]; }
  // The record the panel shows, its category the one the panel was filled from.
  Record Shown() const;
};

}  // namespace linkshelf
