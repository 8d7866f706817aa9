#pragma once

#include "ports/ActionResult.h"

namespace linkshelf {

// What the program puts on the desktop: the ".bkm" file type with the
// program as its handler, the application-menu entry, the desktop shortcut
// and the start-up shortcut (which starts the program in the tray).
enum class DesktopItem { FileType, StartMenu, Desktop, StartUp };

// The program the desktop opens a ".bkm" file with when the user does not
// choose one: none chosen yet, this program, or another the user chose.
enum class FileTypeDefault { None, ThisProgram, Other };

class DesktopShortcuts {
 public:
  virtual ~DesktopShortcuts() = default;
  // The item's file is there, whatever it holds.
  virtual bool Exists(DesktopItem item) = 0;
  // The item is there and starts the running program as Create would write it.
  virtual bool UpToDate(DesktopItem item) = 0;
  // Writes the item for the running program, replacing what was there. When
  // the program's own path is unknown, nothing is written.
  virtual ActionResult Create(DesktopItem item) = 0;
  // Removing an item that is not there succeeds.
  virtual ActionResult Remove(DesktopItem item) = 0;
  // Writing the file type does not make the program its default: that is the
  // user's choice, asked for here.
  virtual FileTypeDefault DefaultForFileType() = 0;
  virtual ActionResult MakeDefaultForFileType() = 0;
};

}  // namespace linkshelf
