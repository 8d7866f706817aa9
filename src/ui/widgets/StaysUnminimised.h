#pragma once

#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace linkshelf {

// Puts a window that was minimised back at once. The dialogs have no
// minimise button, but some window managers offer the action anyway (in the
// window menu, or a key), and a minimised modal dialog hides the whole
// program behind it. Installed on the window as an event filter.
class StaysUnminimised final : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::WindowStateChange) return false;
    auto* window = qobject_cast<QWidget*>(watched);
    if (!window || !(window->windowState() & Qt::WindowMinimized)) return false;
    // After the window system has finished minimising it.
    QMetaObject::invokeMethod(
        this,
        [target = QPointer<QWidget>(window)] {
          if (target) target->setWindowState((target->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        },
        Qt::QueuedConnection);
    return false;
  }
};

}  // namespace linkshelf
