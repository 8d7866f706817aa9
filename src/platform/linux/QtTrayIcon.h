#pragma once

#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include "ports/TrayIcon.h"

class QMenu;

namespace linkshelf {

// The tray icon through Qt: a StatusNotifierItem where the desktop has a
// watcher for them, the XEmbed system tray otherwise. Qt reports the right
// button as a context request (on press under XEmbed); that is the
// RightButton event.
class QtTrayIcon final : public QObject, public TrayIcon {
 public:
  explicit QtTrayIcon(QObject* parent = nullptr);
  ~QtTrayIcon() override;

  bool DesktopHasTray() const override;
  void ShowIcon(const std::string& tip) override;
  void RemoveIcon() override;
  bool IconShown() const override;
  void SetListener(TrayIconListener* listener) override;
  std::string PopupMenu(const std::vector<TrayMenuItem>& items) override;

  QSystemTrayIcon* Icon() const { return icon_; }

 private:
  void Activated(QSystemTrayIcon::ActivationReason reason);

  QSystemTrayIcon* icon_ = nullptr;
  TrayIconListener* listener_ = nullptr;
  QPointer<QMenu> popup_;
};

}  // namespace linkshelf
