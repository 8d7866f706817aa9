#pragma once

#include <optional>
#include <string>
#include <vector>

// Services the operating system provides. The core calls only these
// interfaces; src/platform/linux holds the real implementations and
// tests/fakes the in-memory ones.
namespace linkshelf {

// The shell's "open": hands an address to the program registered for it.
class Shell {
 public:
  virtual ~Shell() = default;
  virtual void Open(const std::string& address) = 0;
};

enum class MsgIcon { None, Information, Exclamation, Critical };

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // A message box with one OK button.
  virtual void MsgBox(const std::string& text, const std::string& title, MsgIcon icon = MsgIcon::None) = 0;
  // The one-line prompt; nullopt when cancelled.
  virtual std::optional<std::string> InputBox(const std::string& prompt, const std::string& title,
                                              const std::string& initial = {}) = 0;
  virtual void Beep() = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Today's date in the user's short date format, as text.
  virtual std::string ShortDate() = 0;
};

// The notification-area icon.
class Tray {
 public:
  virtual ~Tray() = default;
  virtual void AddTrayIcon() = 0;
  virtual void RemoveTrayIcon() = 0;
  // Whether an icon is shown that can bring a hidden main window back.
  virtual bool CanRestoreWindow() const = 0;
};

// Start-menu shortcut and the ".bkm" file type.
class Shortcuts {
 public:
  virtual ~Shortcuts() = default;
  virtual bool StartMenuShortcutExists() = 0;
  virtual void CreateStartMenuShortcut() = 0;
  virtual void CreateFileType() = 0;
};

// Mounted volumes, for the drive list of the directory dialog.
class Volumes {
 public:
  virtual ~Volumes() = default;
  // Mount points, the root "/" first.
  virtual std::vector<std::string> MountedVolumes() = 0;
};

}  // namespace linkshelf
