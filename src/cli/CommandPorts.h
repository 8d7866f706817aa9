#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "cli/ConsolePorts.h"
#include "platform/linux/IniSettings.h"
#include "platform/linux/PosixClock.h"
#include "platform/linux/XdgOpenShell.h"
#include "store/DataFile.h"
#include "store/FileIO.h"

// The ports every command of the command line works through, and the data
// file the settings (or --file) name, as the window finds it at its start.
namespace linkshelf::cli {

class CommandPorts {
 public:
  CommandPorts(const std::optional<std::string>& file, std::ostream& out, std::ostream& err);
  CommandPorts(const CommandPorts&) = delete;
  CommandPorts& operator=(const CommandPorts&) = delete;

  // The user's settings, or with --file the same with the data file replaced.
  SettingsBackend& Settings() { return override_ ? static_cast<SettingsBackend&>(*override_) : ini_; }

 private:
  IniSettings ini_;
  std::optional<FileOverrideSettings> override_;

 public:
  ConsoleDialogs dialogs;
  PosixClock clock;
  XdgOpenShell shell;
};

// Whether a data file has been chosen; the message when none has.
bool ReportNoFileChosen(const DataFile& file, std::ostream& err);

// Whether the file could be read; what stopped it told as the window tells
// it. Every command works on a file that is there: a mistyped --file is
// reported, not made anew.
bool ReportUnreadable(const DataFile& file, const ReadResult& read, std::ostream& err);

}  // namespace linkshelf::cli
