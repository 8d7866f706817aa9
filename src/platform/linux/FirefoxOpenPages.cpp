#include "platform/linux/FirefoxOpenPages.h"

#include <lz4.h>

#include <cstdlib>
#include <limits>
#include <optional>
#include <vector>

#include "desktop/FirefoxSession.h"
#include "store/FileIO.h"

namespace linkshelf {

namespace {

// Where Firefox keeps its profiles: the classic folder, the XDG one newer
// versions use, and those of the snap and flatpak packages.
std::vector<std::string> UsualFirefoxDirs() {
  std::vector<std::string> dirs;
  const char* home = std::getenv("HOME");
  const std::string h = home != nullptr ? home : "";
  if (!h.empty()) dirs.push_back(h + "/.mozilla/firefox");
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && *xdg == '/')
    dirs.push_back(std::string(xdg) + "/mozilla/firefox");
  else if (!h.empty())
    dirs.push_back(h + "/.config/mozilla/firefox");
  if (!h.empty()) {
    dirs.push_back(h + "/snap/firefox/common/.mozilla/firefox");
    dirs.push_back(h + "/.var/app/org.mozilla.firefox/.mozilla/firefox");
  }
  return dirs;
}

}  // namespace

OpenPagesResult FirefoxOpenPages::DecodeSession(const std::string& path, std::string& json) {
  OpenPagesResult result;
  // The data file's rules: a regular file only, opened without waiting, and
  // no larger than the one read limit.
  const ReadResult file = ReadWholeFile(path);
  if (file.status == ReadStatus::Missing) return result;
  if (file.status == ReadStatus::Failed) {
    result.error = path + ": " + file.error;
    return result;
  }
  std::string problem;
  const auto block = firefox::SplitMozLz4(file.bytes, problem);
  if (!block) {
    result.error = path + ": " + problem;
    return result;
  }
  if (block->compressed.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    result.error = path + ": the file is too large";
    return result;
  }
  json.resize(block->decompressedSize);
  const int written =
      LZ4_decompress_safe(block->compressed.data(), json.data(), static_cast<int>(block->compressed.size()),
                          static_cast<int>(block->decompressedSize));
  if (written < 0 || static_cast<std::uint32_t>(written) != block->decompressedSize) {
    result.error = path + ": the compressed session is damaged";
    json.clear();
  }
  return result;
}

OpenPagesResult FirefoxOpenPages::SelectedTabs() {
  OpenPagesResult result;
  std::string ini;
  std::string dir;
  for (const std::string& candidate : firefoxDir_.empty() ? UsualFirefoxDirs() : std::vector{firefoxDir_}) {
    const std::string iniPath = candidate + "/profiles.ini";
    ReadResult read = ReadWholeFile(iniPath);
    if (read.status == ReadStatus::Failed) {
      result.error = iniPath + ": " + read.error;
      return result;
    }
    if (read.status == ReadStatus::Ok) {
      ini = std::move(read.bytes);
      dir = candidate;
      break;
    }
  }
  if (dir.empty()) return {};  // no Firefox profile: nothing to read, nothing wrong
  const auto profile = firefox::DefaultProfile(ini, dir);
  if (!profile) return {};
  const std::string sessionPath = *profile + "/sessionstore-backups/recovery.jsonlz4";
  std::string json;
  result = DecodeSession(sessionPath, json);
  // A profile that has never run with session restore has no file yet.
  if (!result.error.empty() || json.empty()) return result;
  result = firefox::SelectedTabs(std::move(json));
  if (!result.error.empty()) result.error = sessionPath + ": " + result.error;
  return result;
}

}  // namespace linkshelf
