#pragma once

#include <optional>
#include <string>
#include <vector>

#include "forms/FormControls.h"
#include "ports/Clock.h"
#include "ports/Dialogs.h"
#include "ports/FormHost.h"
#include "store/DataFile.h"
#include "store/Record.h"

namespace linkshelf {

// What the Add Bookmark dialog needs of the main window.
class MainWindowLink {
 public:
  virtual ~MainWindowLink() = default;
  // Rebuild the category column after the data file changed.
  virtual void ResetCategories() = 0;
  // The category the user chose in the main window while it is visible: the
  // open one, else the one whose button was last clicked. A button that only
  // has the focus (the toolkit gives the first one the focus at show) is no
  // choice. nullopt when there is none or the window is hidden.
  virtual std::optional<std::string> ChosenCategory() const = 0;
};

// The Add Bookmark dialog. "Add" hands the typed bookmark to the batch
// writer (store/BatchWriter.h) as a batch of one; callers that add without
// the dialog (paste, merge, imports) call AddBookmarks themselves.
// Written: the dialog has been unloaded again (unless "add another" is
// ticked). Refused: the user saw why, the dialog stays loaded with the texts.
// An empty category, name or address: nothing is written, and a message
// names what is missing. An address the category holds already: the user is
// asked, and Yes adds it all the same.
class frmAddBookmark final : public FormModel {
 public:
  frmAddBookmark(DataFile& file, Dialogs& dialogs, Clock& clock, MainWindowLink& main);
  std::string_view FormName() const override { return "frmAddBookmark"; }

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

  void EnsureLoaded();  // runs Form_Load unless the dialog is loaded
  void Form_Load();
  void Form_Unload();
  void txtAddress_GotFocus();
  // The label beside the check box is its caption: a click on it ticks or
  // unticks chkMore.
  void lblClick_Click();
  bool btnAdd_Click();  // true when the record was written

 private:
  // After an add that had nothing to write: which of the required boxes is
  // empty, and the focus to the first of them.
  void TellWhatIsMissing();

  DataFile& file_;
  Dialogs& dialogs_;
  Clock& clock_;
  MainWindowLink& main_;
};

}  // namespace linkshelf
