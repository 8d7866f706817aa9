#pragma once

#include <functional>
#include <vector>

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include "platform/FormHost.h"

namespace linkshelf {

// Shows the dialogs' views over their models, parented to the main window.
// It lives with the views because it builds them; the models reach it only
// through FormHost.
class QtFormHost final : public FormHost {
 public:
  // onChange runs after every event a dialog handled, so the main window can
  // mirror what the dialog changed in its model (a new category).
  void SetMainWindow(QWidget* window, std::function<void()> onChange);

  void ShowAddBookmark(frmAddBookmark& form, bool modal) override;
  void ShowChangeDirectory(frmChngDirectory& form) override;
  void CloseOtherForms() override;

 private:
  void Changed() const;
  QPointer<QWidget> main_;
  std::function<void()> onChange_;
  std::vector<QPointer<QDialog>> open_;  // in the order they were opened
};

}  // namespace linkshelf
