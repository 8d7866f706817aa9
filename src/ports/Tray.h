#pragma once

namespace linkshelf {

// The notification-area icon.
class Tray {
 public:
  virtual ~Tray() = default;
  virtual void AddTrayIcon() = 0;
  virtual void RemoveTrayIcon() = 0;
  // Whether an icon is shown that can bring a hidden main window back.
  virtual bool CanRestoreWindow() const = 0;
};

}  // namespace linkshelf
