/*
 * Opens form models as dialogs. Show first brings forward a view of the same model that is still
 * visible; otherwise it builds one with the factory registered for the model's type. A modal view
 * then runs its own event loop and is destroyed on return, a modeless one deletes itself on close,
 * and a scripted one goes through RunScripted. The list of open views holds guarded pointers, so a
 * destroyed view reads as null and the next Show drops it.
 */
#include "ui/QtFormHost.h"

#include <cstdlib>
#include <memory>
#include <string>

#include <QCoreApplication>

namespace linkshelf {

QtFormHost::QtFormHost() { RegisterFormViews(*this); }

void QtFormHost::SetMainWindow(QWidget* window, std::function<void()> onChange) {
  main_ = window;
  onChange_ = std::move(onChange);
}

void QtFormHost::Changed() const {
  if (onChange_) onChange_();
}

void QtFormHost::Show(FormModel& form, ShowMode mode) {
  std::erase_if(open_, [](const auto& entry) { return entry.second.isNull(); });
  for (const auto& [model, dialog] : open_) {
    if (model == &form && dialog->isVisible()) {
      if (dialog->isMinimized()) dialog->showNormal();
      dialog->raise();
      dialog->activateWindow();
      return;
    }
  }
  const auto factory = factories_.find(std::type_index(typeid(form)));
  // Every form the program shows registers its view; one that did not is a
  // programming error that must not go unnoticed.
  if (factory == factories_.end()) std::abort();
  QDialog* view = factory->second(form, ViewContext{main_, [this] { Changed(); }});
  open_.emplace_back(&form, view);
  const std::string name(form.FormName());
  if (scripted_) {
    RunScripted(*view, mode, name);
    return;
  }
  if (mode == ShowMode::Modal) {
    const std::unique_ptr<QDialog> owned(view);
    view->exec();
  } else {
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->show();
  }
}

void QtFormHost::RunScripted(QDialog& view, ShowMode mode, const std::string& name) {
  if (mode == ShowMode::Modal) view.setWindowModality(Qt::ApplicationModal);
  view.show();
  view.raise();
  view.activateWindow();
  QCoreApplication::processEvents();
  bool acted = false;
  if (!acts_.empty()) {
    // Taken off the queue before it runs: an act that opens another form re-enters Show, and that
    // form must get the next act, not this one.
    const Act act = std::move(acts_.front());
    acts_.pop_front();
    act(view);
    acted = true;
  }
  if (mode == ShowMode::Modeless) {
    if (!acted) unanswered.push_back(name);
    view.setAttribute(Qt::WA_DeleteOnClose);
    return;
  }
  if (!acted || view.isVisible()) {
    unanswered.push_back(name);
    if (view.isVisible()) view.reject();
  }
  delete &view;
}

void QtFormHost::CloseOtherForms() {
  // Copied first: closing ends a modal dialog's exec, which removes it.
  const auto open = open_;
  // Newest first, so a dialog opened on top of another closes before the one beneath it.
  for (auto it = open.rbegin(); it != open.rend(); ++it) {
    if (!it->second.isNull() && it->second->isVisible()) it->second->close();
  }
}

}  // namespace linkshelf
