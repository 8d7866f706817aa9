#include "platform/linux/FirefoxOpenPages.h"

#include <lz4.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "desktop/FirefoxSession.h"

namespace linkshelf {

namespace {

enum class Read { Ok, Absent, Failed };

Read ReadWhole(const std::string& path, std::string& out, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return Read::Absent;
    error = path + ": " + std::strerror(errno);
    return Read::Failed;
  }
  out.clear();
  char buffer[65536];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      error = path + ": " + std::strerror(errno);
      ::close(fd);
      return Read::Failed;
    }
    out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return Read::Ok;
}

// Where Firefox keeps its profiles: the classic folder, the XDG one newer
// versions use, and those of the snap and flatpak packages.
std::vector<std::string> UsualFirefoxDirs() {
  std::vector<std::string> dirs;
  const char* home = std::getenv("HOME");
  const std::string h = home != nullptr ? home : "";
  if (!h.empty()) dirs.push_back(h + "/.mozilla/firefox");
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && *xdg == '/') dirs.push_back(std::string(xdg) + "/mozilla/firefox");
  else if (!h.empty()) dirs.push_back(h + "/.config/mozilla/firefox");
  if (!h.empty()) {
    dirs.push_back(h + "/snap/firefox/common/.mozilla/firefox");
    dirs.push_back(h + "/.var/app/org.mozilla.firefox/.mozilla/firefox");
  }
  return dirs;
}

}  // namespace

OpenPagesResult FirefoxOpenPages::DecodeSession(const std::string& path, std::string& json) {
  OpenPagesResult result;
  std::string file;
  if (ReadWhole(path, file, result.error) != Read::Ok) return result;
  std::string problem;
  const auto block = firefox::SplitMozLz4(file, problem);
  if (!block) {
    result.error = path + ": " + problem;
    return result;
  }
  if (block->compressed.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    result.error = path + ": the file is too large";
    return result;
  }
  json.resize(block->decompressedSize);
  const int written = LZ4_decompress_safe(block->compressed.data(), json.data(),
                                          static_cast<int>(block->compressed.size()),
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
    const Read read = ReadWhole(candidate + "/profiles.ini", ini, result.error);
    if (read == Read::Failed) return result;
    if (read == Read::Ok) {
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
  result = firefox::SelectedTabs(json);
  if (!result.error.empty()) result.error = sessionPath + ": " + result.error;
  return result;
}

}  // namespace linkshelf
