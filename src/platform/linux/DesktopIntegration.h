#pragma once

#include "ports/Ports.h"

// The tray icon, the application-menu entry and the ".bkm" file type on
// Linux come with the desktop-integration work; until then these ports do
// nothing, so start-up runs its steps without effect.
namespace linkshelf {

class LinuxTray final : public Tray {
 public:
  void AddTrayIcon() override {}
  void RemoveTrayIcon() override {}
  // No icon exists to bring a hidden window back, so "TB" starts normally.
  bool CanRestoreWindow() const override { return false; }
};

class LinuxShortcuts final : public Shortcuts {
 public:
  // Reported as present so that start-up does not try to create it.
  bool StartMenuShortcutExists() override { return true; }
  void CreateStartMenuShortcut() override {}
  void CreateFileType() override {}
};

}  // namespace linkshelf
