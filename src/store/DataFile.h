#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ports/Dialogs.h"
#include "store/FileIO.h"
#include "store/Registry.h"
#include "store/SettingKeys.h"

// The data file in use: the settings Directory and BookmarkFile joined, read
// afresh for every operation. Nothing of the file is kept between calls.
namespace linkshelf {

// Data file markers.
inline constexpr std::string_view kCategoryMark = "?>>";
inline constexpr std::string_view kDivider = "Links-";
inline constexpr std::string_view kEmptyFileLine = "-Links-";
inline constexpr std::string_view kTerminator = ">>>>";

// Exactly one "/" between directory and file name, whichever of the stored
// styles meet: a trailing "\" or "/" on the directory, a leading one on the
// file name, both, or neither. A "\" anywhere else is part of a name.
std::string JoinDataPath(const std::string& directory, const std::string& file);

class DataFile {
 public:
  DataFile(Registry& registry, Dialogs& dialogs) : registry_(registry), dialogs_(dialogs) {}

  // nullopt while Directory is "Empty": no directory has been chosen, so
  // there is no data file and nothing is read or created.
  std::optional<std::filesystem::path> Path() const;

  ReadResult Read() const;  // Missing when there is no data file path
  // The file's lines; empty for a missing or unreadable file.
  std::vector<std::string> Lines() const;
  std::string Joined() const;

  // Atomic whole-file rewrite. A failure is shown to the user in a message
  // box naming the file and the reason, the old content stays, and the
  // result is false.
  bool Rewrite(const std::string& bytes) const;
  // Appends by rewriting the whole file atomically.
  bool Append(const std::string& bytes) const;

  // Tells the user that the file could not be read, naming it and the
  // reason, and what was therefore not done ("Nothing was added."). False.
  bool ReportReadFailure(const std::string& reason, const std::string& consequence) const;

 private:
  bool Report(const std::filesystem::path& path, const std::string& reason, bool replaced = false) const;
  bool ReportNoDirectory() const;
  Registry& registry_;
  Dialogs& dialogs_;
};

}  // namespace linkshelf
