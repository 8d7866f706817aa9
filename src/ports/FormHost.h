#pragma once

#include <string_view>

// Shows the program's forms. A form model derives from FormModel; the Qt
// host keeps one view factory per model type, so a new dialog is a new model
// and a new view registered with the host, and nothing here changes.
namespace linkshelf {

class FormModel {
 public:
  virtual ~FormModel() = default;
  // The form's name ("frmAddBookmark"), also the view's object name.
  virtual std::string_view FormName() const = 0;
};

enum class ShowMode { Modal, Modeless };

class FormHost {
 public:
  virtual ~FormHost() = default;
  // The model has been loaded (its Form_Load has run) before it is handed
  // over; the view only mirrors it and forwards events. Modal: returns when
  // the form has closed. A form already shown modeless is brought to front.
  virtual void Show(FormModel& form, ShowMode mode) = 0;
  // Closes every other window of the program, the most recently opened first.
  virtual void CloseOtherForms() = 0;
};

}  // namespace linkshelf
