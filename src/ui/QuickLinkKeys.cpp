#include "ui/QuickLinkKeys.h"

#include <QApplication>
#include <QKeyEvent>

#include "desktop/QuickLinks.h"
#include "ui/QuickLinkDialog.h"

namespace linkshelf {

QuickLinkKeyFilter::QuickLinkKeyFilter(QWidget& window, std::function<void(int)> onSlot)
    : QObject(&window), window_(&window), onSlot_(std::move(onSlot)) {
  // On the application, so keys aimed at any control of the window pass
  // here before that control sees them.
  qApp->installEventFilter(this);
}

QuickLinkKeyFilter::~QuickLinkKeyFilter() {
  if (qApp != nullptr) qApp->removeEventFilter(this);
}

bool QuickLinkKeyFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || !window_ || !watched->isWidgetType()) return false;
  auto* target = static_cast<QWidget*>(watched);
  // A key the focused control leaves travels on to its parents; it is
  // counted only where it was first delivered.
  QWidget* focus = QApplication::focusWidget();
  if (target != (focus != nullptr ? focus : window_.data())) return false;
  if (target != window_ && !window_->isAncestorOf(target)) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  if (key->isAutoRepeat()) return false;
  const auto code = QuickLinkKeyCode(key->key());
  if (!code) return false;
  if (const auto slot = QuickLinks::SlotForKeyCode(*code)) onSlot_(*slot);
  return false;
}

}  // namespace linkshelf
