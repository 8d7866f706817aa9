#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Ports.h"
#include "store/DataFile.h"
#include "store/FormControls.h"

namespace linkshelf {

// What the Add Bookmark dialog needs of the main window.
class MainWindowLink {
 public:
  virtual ~MainWindowLink() = default;
  // Rebuild the category column after the data file changed.
  virtual void ResetCategories() = 0;
  // The caption of the category button that has the focus, when the main
  // window is the active, visible window; nullopt otherwise ("Go!" and every
  // other control give nullopt).
  virtual std::optional<std::string> FocusedCategoryButton() const = 0;
};

// The Add Bookmark dialog and the program's one add routine.
//
// Callers that add without showing the dialog (paste, merge, imports):
//   dialog.Touch();                       // loads it, running Form_Load
//   dialog.cmbCategory.caption = ...;     // and txtName, txtAddress, ...
//   bool written = dialog.btnAdd_Click();
// Written: the dialog has been unloaded again (unless "add another" is
// ticked). Refused: the user saw why, the dialog stays loaded with the texts.
// An empty category, name or address: nothing happens, no message.
class frmAddBookmark {
 public:
  frmAddBookmark(DataFile& file, Dialogs& dialogs, Clock& clock, MainWindowLink& main);

  std::string Caption = "Add Bookmark";
  Twips size{0, 0, 4680, 3675};
  Control lblCategory, cmbCategory, lblName, txtName, lblAddress, txtAddress, lblDescription, txtDescription,
      lblAdditionDate, txtAdditionDate, chkMore, lblClick, btnAdd;
  std::vector<std::string> cmbCategoryList;
  bool chkMoreValue = false;

  bool loaded = false;
  bool visible = false;
  // Where the dialog wants the focus next ("cmbCategory" after an add with
  // "add another" ticked); the view moves the focus and clears it.
  std::string focusRequest;
  // Caret position in txtAddress after txtAddress_GotFocus.
  int addressCaret = 0;

  void Touch();  // loads the dialog when it is not loaded
  void Form_Load();
  void Form_Unload();
  void txtAddress_GotFocus();
  // The label beside the check box is its caption: a click on it ticks or
  // unticks chkMore.
  void lblClick_Click();
  bool btnAdd_Click();  // true when the record was written

 private:
  bool Refuse(const char* message);
  // `joined`: the file's joined text, made into the new file in place.
  bool AddToNewCategory(const std::string& category, const std::string& record, std::string& joined);

  DataFile& file_;
  Dialogs& dialogs_;
  Clock& clock_;
  MainWindowLink& main_;
};

}  // namespace linkshelf
