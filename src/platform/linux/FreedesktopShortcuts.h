#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "desktop/FreedesktopFiles.h"
#include "ports/DesktopShortcuts.h"

namespace linkshelf {

// The shortcuts and the file type the freedesktop.org way: desktop entries in
// the XDG folders, a shared-mime-info package with the MIME database rebuilt
// by update-mime-database, and xdg-mime making the program the type's default
// handler when asked. The menu entry brings the command line's bash
// completion and manual page into the user's data folder with it. Every file
// is written atomically. Helper programs are started with
// an argument list, never through a shell, with HOME and the XDG folders set
// to the ones the files went to.
class FreedesktopShortcuts final : public DesktopShortcuts {
 public:
  struct ProgramPath {
    std::optional<std::string> path;
    std::string error;  // why it is unknown
  };

  // The running program (/proc/self/exe) and the process's environment.
  FreedesktopShortcuts();
  FreedesktopShortcuts(const XdgEnvironment& env, ProgramPath program);

  // The running program's own path. A program file that was deleted or
  // replaced while running has no path to point a shortcut at.
  static ProgramPath RunningProgram();
  // HOME and the XDG variables, and the desktop folder from
  // `xdg-user-dir DESKTOP` when that is installed.
  static XdgEnvironment CurrentEnvironment();

  bool Exists(DesktopItem item) override;
  bool UpToDate(DesktopItem item) override;
  ActionResult Create(DesktopItem item) override;
  ActionResult Remove(DesktopItem item) override;
  // Read from the mimeapps.list files themselves ($XDG_CONFIG_DIRS,
  // $XDG_DATA_DIRS and $XDG_CURRENT_DESKTOP as the process has them); set
  // with xdg-mime, which writes the user's own mimeapps.list.
  FileTypeDefault DefaultForFileType() override;
  ActionResult MakeDefaultForFileType() override;

  // Where the files go; nullopt when no home folder is known.
  const std::optional<DesktopPaths>& Paths() const { return paths_; }

 private:
  std::filesystem::path FileOf(DesktopItem item) const;
  std::optional<std::string> ExpectedText(DesktopItem item) const;
  ActionResult WriteEntry(DesktopItem item);
  ActionResult WriteFileType();
  ActionResult Run(const std::string& program, const std::vector<std::string>& args) const;
  bool Matches(const std::filesystem::path& file, const std::string& text) const;
  // The command line's completion and manual page, which come and go with
  // the menu entry: where each goes and what it holds.
  std::vector<std::pair<std::filesystem::path, std::string>> CommandLineFiles() const;

  std::optional<DesktopPaths> paths_;
  std::string pathsError_;
  XdgEnvironment env_;
  ProgramPath program_;
};

// Removes the sections that emulated the file type's registry keys from the
// settings file, if it holds any; the file is rewritten atomically.
ActionResult RemoveEmulatedFileTypeKeys(const std::filesystem::path& settingsFile);

}  // namespace linkshelf
