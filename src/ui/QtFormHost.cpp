#include "ui/QtFormHost.h"

#include <algorithm>

#include "ui/AddBookmarkDialog.h"
#include "ui/ChangeDirectoryDialog.h"

namespace linkshelf {

void QtFormHost::SetMainWindow(QWidget* window, std::function<void()> onChange) {
  main_ = window;
  onChange_ = std::move(onChange);
}

void QtFormHost::Changed() const {
  if (onChange_) onChange_();
}

void QtFormHost::ShowAddBookmark(frmAddBookmark& form, bool modal) {
  std::erase_if(open_, [](const QPointer<QDialog>& d) { return d.isNull(); });
  for (const auto& dialog : open_) {
    auto* add = qobject_cast<AddBookmarkDialog*>(dialog.data());
    if (add && &add->Model() == &form) {
      add->Sync();
      add->raise();
      add->activateWindow();
      return;
    }
  }
  auto onChange = [this] { Changed(); };
  if (modal) {
    AddBookmarkDialog dialog(form, onChange, main_);
    open_.emplace_back(&dialog);
    dialog.exec();
  } else {
    auto* dialog = new AddBookmarkDialog(form, onChange, main_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    open_.emplace_back(dialog);
    dialog->show();
  }
}

void QtFormHost::ShowChangeDirectory(frmChngDirectory& form) {
  ChangeDirectoryDialog dialog(form, main_);
  open_.emplace_back(&dialog);
  dialog.exec();
}

void QtFormHost::CloseOtherForms() {
  // Copied first: closing ends a modal dialog's exec, which removes it.
  const std::vector<QPointer<QDialog>> open = open_;
  for (auto it = open.rbegin(); it != open.rend(); ++it) {
    if (!it->isNull() && (*it)->isVisible()) (*it)->close();
  }
}

}  // namespace linkshelf
