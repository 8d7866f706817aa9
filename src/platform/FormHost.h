#pragma once

// Shows the program's dialogs. The Qt implementation builds each dialog's
// view over its model and runs it; tests drive the models directly.
namespace linkshelf {

class frmAddBookmark;
class frmChngDirectory;

class FormHost {
 public:
  virtual ~FormHost() = default;
  // The model has been loaded (its Form_Load has run) before it is handed
  // over; the view only mirrors it and forwards events. Modal: returns when
  // the dialog has closed.
  virtual void ShowAddBookmark(frmAddBookmark& form, bool modal) = 0;
  virtual void ShowChangeDirectory(frmChngDirectory& form) = 0;
  // Closes every other window of the program, the most recently opened first.
  virtual void CloseOtherForms() = 0;
};

}  // namespace linkshelf
