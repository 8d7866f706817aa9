#include "store/DataFile.h"

#include <algorithm>

#include "store/Text.h"

namespace linkshelf {

namespace {
bool IsSeparator(char c) { return c == '\\' || c == '/'; }
}  // namespace

// On Linux a "\" is an ordinary file-name character. It separates only where
// the settings put one: the leading "\" of the default BookmarkFile and a
// trailing "\" of a Directory written on Windows. What this program stores
// itself uses "/".
std::string JoinDataPath(const std::string& directory, const std::string& file) {
  std::string dir = directory;
  std::string name = file;
  while (!dir.empty() && IsSeparator(dir.back())) dir.pop_back();
  std::size_t skip = 0;
  while (skip < name.size() && IsSeparator(name[skip])) ++skip;
  const bool rootedName = skip > 0;
  name.erase(0, skip);
  if (dir.empty()) return directory.empty() && !rootedName ? name : "/" + name;
  return dir + "/" + name;
}

std::optional<std::filesystem::path> DataFile::Path() const {
  const std::string dir = ReadSetting(registry_, kDirectoryKey, kNoDirectory);
  if (dir == kNoDirectory) return std::nullopt;
  const std::string file = ReadSetting(registry_, kBookmarkFileKey, kDefaultBookmarkFile);
  return std::filesystem::path(JoinDataPath(dir, file));
}

ReadResult DataFile::Read() const {
  const auto path = Path();
  if (!path) return {ReadStatus::Missing, {}, {}};
  return ReadWholeFile(*path);
}

std::vector<std::string> DataFile::Lines() const {
  const auto result = Read();
  if (result.status != ReadStatus::Ok) return {};
  return SplitLines(result.bytes);
}

std::string DataFile::Joined() const {
  auto result = Read();
  if (result.status != ReadStatus::Ok) return {};
  JoinLinesInPlace(result.bytes);
  return std::move(result.bytes);
}

bool DataFile::Rewrite(const std::string& bytes) const {
  const auto path = Path();
  if (!path) return ReportNoDirectory();
  const auto result = WriteFileAtomically(*path, bytes);
  return result.ok || Report(*path, result.error, result.replaced);
}

bool DataFile::Append(const std::string& bytes) const {
  const auto path = Path();
  if (!path) return ReportNoDirectory();
  auto current = ReadWholeFile(*path);
  if (current.status == ReadStatus::Failed) return Report(*path, current.error);
  current.bytes += bytes;
  const auto result = WriteFileAtomically(*path, current.bytes);
  return result.ok || Report(*path, result.error, result.replaced);
}

bool DataFile::ReportNoDirectory() const {
  dialogs_.MsgBox(
      "Linkshelf has no data directory yet, so there is no bookmark file to save to. Nothing was saved. "
      "Start Linkshelf again to choose a directory.",
      "Error", MsgIcon::Critical);
  return false;
}

bool DataFile::ReportReadFailure(const std::string& reason, const std::string& consequence) const {
  const auto path = Path();
  const std::string name = path ? " " + path->string() : std::string();
  dialogs_.MsgBox("Linkshelf could not read the bookmark file" + name + ": " + reason + ". " + consequence, "Error",
                  MsgIcon::Critical);
  return false;
}

bool DataFile::Report(const std::filesystem::path& path, const std::string& reason, bool replaced) const {
  dialogs_.MsgBox("Linkshelf could not write the bookmark file " + path.string() + ": " + reason +
                      (replaced ? ". The change was saved but may not survive a power cut."
                                : ". The file was left as it was."),
                  "Error", MsgIcon::Critical);
  return false;
}

}  // namespace linkshelf
