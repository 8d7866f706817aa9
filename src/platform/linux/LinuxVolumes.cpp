/*
 * Turns the kernel's mount table into a list of places where a user could keep data, and finds the
 * home and documents folders. MountedVolumes reads the table and hands its text to
 * ParseMountPoints, which splits, filters and decodes the lines; it then drops the points that are
 * not directories on the running system. DocumentsFolder takes the folder named in user-dirs.dirs
 * when that gives a usable path, else Documents under home. No state is kept between calls.
 */
#include "platform/linux/LinuxVolumes.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "store/FileIO.h"

namespace linkshelf {

namespace {

constexpr std::array<std::string_view, 27> kRuntimeTypes = {
    "proc",        "sysfs",           "cgroup",    "cgroup2",    "devpts",    "devtmpfs", "mqueue",  "debugfs",
    "tracefs",     "securityfs",      "pstore",    "bpf",        "autofs",    "configfs", "fusectl", "hugetlbfs",
    "binfmt_misc", "efivarfs",        "nsfs",      "rpc_pipefs", "selinuxfs", "squashfs", "overlay", "ramfs",
    "fuse.portal", "fuse.gvfsd-fuse", "fuse.lxcfs"};

bool Under(std::string_view path, std::string_view dir) {
  // The character after the prefix must be a slash: "/dev/shm" is under "/dev", "/devel" is not.
  return path == dir || (path.size() > dir.size() && path.substr(0, dir.size()) == dir && path[dir.size()] == '/');
}

// The kernel writes space, tab, newline and backslash in a mount point as
// three octal digits after a backslash.
std::string Unescape(std::string_view field) {
  auto octal = [](char c) { return c >= '0' && c <= '7'; };
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    // More than three characters must remain, counting the backslash, so the digits are never read
    // past the end; other backslashes are copied as they are.
    if (field[i] == '\\' && field.size() - i > 3 && octal(field[i + 1]) && octal(field[i + 2]) && octal(field[i + 3])) {
      // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a space.
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

bool Wanted(const std::string& point, const std::string& type) {
  if (point.empty() || point[0] != '/') return false;
  if (std::find(kRuntimeTypes.begin(), kRuntimeTypes.end(), type) != kRuntimeTypes.end()) return false;
  for (std::string_view system : {"/proc", "/sys", "/dev"}) {
    if (Under(point, system)) return false;
  }
  // Removable media mount under /run/media with their own file system; the
  // tmpfs there is the runtime's.
  if (type == "tmpfs" && Under(point, "/run")) return false;
  return true;
}

}  // namespace

std::vector<std::string> ParseMountPoints(std::string_view table) {
  std::vector<std::string> points{"/"};
  std::istringstream in{std::string(table)};
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string device, point, type;
    if (!(fields >> device >> point >> type)) continue;
    // Decoded only after the split, since a decoded space would cut the mount point in two.
    point = Unescape(point);
    // The root is in the list from the start, so it stays even when its type is a filtered one
    // such as overlay.
    if (point == "/" || !Wanted(point, type)) continue;
    // Several file systems mounted on one point have a line each; the first keeps its place.
    if (std::find(points.begin(), points.end(), point) == points.end()) points.push_back(point);
  }
  return points;
}

std::vector<std::string> LinuxVolumes::MountedVolumes() {
  const ReadResult table = ReadWholeFile("/proc/self/mounts");
  // An unreadable table counts as an empty one, which leaves just "/".
  std::vector<std::string> points = ParseMountPoints(table.status == ReadStatus::Ok ? table.bytes : "");
  std::erase_if(points, [](const std::string& point) {
    std::error_code ec;
    // With the error code, a point that cannot be examined is dropped instead of throwing.
    return point != "/" && !std::filesystem::is_directory(point, ec);
  });
  return points;
}

namespace {
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The value of XDG_DOCUMENTS_DIR in user-dirs.dirs, which holds lines such
// as XDG_DOCUMENTS_DIR="$HOME/Documents": a path from the root, or one
// under $HOME. Empty when the file or the line is not there.
std::string DocumentsFromUserDirs(const std::string& home) {
  const std::string config = Env("XDG_CONFIG_HOME");
  const std::filesystem::path base = !config.empty() && config.front() == '/' ? std::filesystem::path(config)
                                                                              : std::filesystem::path(home) / ".config";
  const ReadResult read = ReadWholeFile(base / "user-dirs.dirs");
  if (read.status != ReadStatus::Ok) return {};
  std::istringstream lines(read.bytes);
  constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=\"";
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(kKey, 0) != 0) continue;
    const std::size_t end = line.find('"', kKey.size());
    if (end == std::string::npos) return {};
    const std::string value = line.substr(kKey.size(), end - kKey.size());
    // With home "/home/u", "$HOME/Docs" gives "/home/u/Docs". "$HOMES/Docs" fails the slash test
    // and is refused below as not absolute.
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) return home + value.substr(5);
    return value.empty() || value.front() != '/' ? std::string() : value;
  }
  return {};
}
}  // namespace

std::string LinuxVolumes::DocumentsFolder() {
  const std::string home = HomeFolder();
  if (home.empty()) return {};
  const std::string named = DocumentsFromUserDirs(home);
  return named.empty() ? home + "/Documents" : named;
}

std::string LinuxVolumes::HomeFolder() { return Env("HOME"); }

}  // namespace linkshelf
