#pragma once

#include <optional>
#include <string>
#include <vector>

// What the command line asks of start-up. On Linux the arguments arrive
// already split and without the quotation marks a Windows shell would pass;
// they are joined back with single spaces to form the command line.
namespace linkshelf {

struct StartupRequest {
  // A bookmark file to make the data file from now on: the directory with
  // its trailing "/" and the bare file name, as they are stored (a name
  // that begins with a blank is stored after a "/", so that it reads back).
  std::optional<std::pair<std::string, std::string>> bookmarkFile;
  bool startInTray = false;  // exactly "TB"
  // Why a named path that exists was not taken (a FIFO, a device): a
  // message for the user, who asked for it.
  std::optional<std::string> refused;
};

// The canonical absolute form of an existing path; nullopt when the path
// does not exist.
std::optional<std::string> GetLongName(const std::string& path);

// A path containing ".bkm" in any case becomes the data file when it names an
// existing regular file whose folder and name the settings can hold (shorter
// than kMaxValueLength, else it is refused); "TB" (case-sensitive) asks for the tray. A path that does not
// exist, a one-character command line, and anything else are ignored. A
// relative path is taken from `workingDirectory` when one is given (the
// folder a later start was made in, which handed its arguments over).
StartupRequest ParseCommandLine(const std::vector<std::string>& args, const std::string& workingDirectory = {});

}  // namespace linkshelf
