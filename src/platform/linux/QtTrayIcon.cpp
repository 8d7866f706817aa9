#include "platform/linux/QtTrayIcon.h"

#include <QAction>
#include <QCursor>
#include <QMenu>

#include "platform/linux/ProgramIcon.h"

namespace linkshelf {

namespace {

QString Literal(const std::string& caption) { return QString::fromStdString(caption).replace('&', "&&"); }

void AddItems(QMenu& menu, const std::vector<TrayMenuItem>& items) {
  for (const auto& item : items) {
    if (!item.visible) continue;
    if (item.IsSeparator()) {
      menu.addSeparator();
      continue;
    }
    if (!item.items.empty()) {
      QMenu* sub = menu.addMenu(Literal(item.caption));
      sub->setObjectName(QString::fromStdString(item.name));
      sub->menuAction()->setObjectName(QString::fromStdString(item.name));
      sub->setEnabled(item.enabled);
      AddItems(*sub, item.items);
      continue;
    }
    // Text after a tab is the menu's shortcut column.
    QAction* action = menu.addAction(Literal(item.caption) +
                                     (item.shortcut.empty() ? "" : "\t" + QString::fromStdString(item.shortcut)));
    action->setObjectName(QString::fromStdString(item.name));
    action->setData(QString::fromStdString(item.name));
    action->setEnabled(item.enabled);
  }
}

}  // namespace

QtTrayIcon::QtTrayIcon(QObject* parent) : QObject(parent) {}

QtTrayIcon::~QtTrayIcon() {
  if (popup_) popup_->close();
  delete icon_;
}

bool QtTrayIcon::DesktopHasTray() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

void QtTrayIcon::ShowIcon(const std::string& tip) {
  if (icon_ == nullptr) {
    icon_ = new QSystemTrayIcon(ProgramIcon(), this);
    // Queued: Qt emits activated from inside the icon widget's mouse handler,
    // and removing the icon (tray "Exit") deletes that widget. Handled from
    // the event loop instead, the popup and its choice run after the handler
    // has returned.
    connect(icon_, &QSystemTrayIcon::activated, this, &QtTrayIcon::Activated, Qt::QueuedConnection);
  }
  // Once shown, the icon's picture and tip stay as they are.
  if (icon_->isVisible()) return;
  icon_->setToolTip(QString::fromStdString(tip));
  icon_->show();
}

void QtTrayIcon::RemoveIcon() {
  if (icon_ != nullptr) icon_->hide();
}

bool QtTrayIcon::IconShown() const { return icon_ != nullptr && icon_->isVisible(); }

void QtTrayIcon::SetListener(TrayIconListener* listener) { listener_ = listener; }

void QtTrayIcon::Activated(QSystemTrayIcon::ActivationReason reason) {
  if (listener_ == nullptr) return;
  switch (reason) {
    case QSystemTrayIcon::DoubleClick: listener_->TrayNotify(TrayEvent::DoubleClick); break;
    case QSystemTrayIcon::Context: listener_->TrayNotify(TrayEvent::RightButton); break;
    case QSystemTrayIcon::Trigger: listener_->TrayNotify(TrayEvent::LeftClick); break;
    default: listener_->TrayNotify(TrayEvent::Other); break;
  }
}

std::string QtTrayIcon::PopupMenu(const std::vector<TrayMenuItem>& items) {
  QMenu menu;
  menu.setObjectName("mnuPopMenu");
  AddItems(menu, items);
  popup_ = &menu;
  const QAction* chosen = menu.exec(QCursor::pos());
  popup_ = nullptr;
  return chosen != nullptr ? chosen->data().toString().toStdString() : std::string();
}

}  // namespace linkshelf
