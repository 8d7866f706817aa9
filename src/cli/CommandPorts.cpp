/*
 * Assembles the ports a command works through, laying a file given on the command line over the
 * stored settings, and tells why a command cannot go on without a readable data file.
 */
#include "cli/CommandPorts.h"

namespace linkshelf::cli {

namespace {

std::optional<FileOverrideSettings> Override(const std::optional<std::string>& file, SettingsBackend& ini) {
  if (!file) return std::nullopt;
  const FileLocation location = SplitLocation(*file);
  return std::optional<FileOverrideSettings>(std::in_place, ini, location.folder, location.name);
}

}  // namespace

// Override binds a reference to ini_, which is declared before override_ and so is already built.
CommandPorts::CommandPorts(const std::optional<std::string>& file, std::ostream& out, std::ostream& err)
    : override_(Override(file, ini_)), dialogs(out, err) {}

bool ReportNoFileChosen(const DataFile& file, std::ostream& err) {
  if (file.Path()) return false;
  err << "No bookmark file has been chosen yet: start Linkshelf once to choose one, or give --file FILE.\n";
  return true;
}

// Call it only after ReportNoFileChosen has returned false, since the missing case dereferences
// Path().
bool ReportUnreadable(const DataFile& file, const ReadResult& read, std::ostream& err) {
  if (read.status == ReadStatus::Missing) {
    err << "Linkshelf could not read the file " << file.Path()->string() << ": there is no such file.\n";
    return true;
  }
  if (read.status == ReadStatus::Failed) {
    file.ReportReadFailure(read.error, "Nothing was done.");
    return true;
  }
  return false;
}

}  // namespace linkshelf::cli
