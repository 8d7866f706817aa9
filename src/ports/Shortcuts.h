#pragma once

namespace linkshelf {

// The application-menu shortcut and the ".bkm" file type.
class Shortcuts {
 public:
  virtual ~Shortcuts() = default;
  virtual bool StartMenuShortcutExists() = 0;
  virtual void CreateStartMenuShortcut() = 0;
  virtual void CreateFileType() = 0;
};

}  // namespace linkshelf
