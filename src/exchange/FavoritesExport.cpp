#include "exchange/FavoritesExport.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "exchange/InternetShortcut.h"
#include "store/DataFile.h"
#include "store/FileIO.h"
#include "store/Record.h"
#include "store/Text.h"

namespace linkshelf {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kShortcutExtension = ".url";

bool IsForbidden(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u < 0x20 || u == 0x7F) return true;
  switch (c) {
    case '/':
    case '\\':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|': return true;
    default: return false;
  }
}

bool IsReservedDeviceName(std::string_view base) {
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  static constexpr std::array<std::string_view, 4> kPlain = {"con", "prn", "aux", "nul"};
  for (const auto name : kPlain)
    if (IEquals(base, name)) return true;
  if (base.size() == 4 && (IStartsWith(base, "com") || IStartsWith(base, "lpt")) && base[3] >= '1' && base[3] <= '9')
    return true;
  return false;
}

// The characters mapped and the name made safe, but not yet cut to length.
std::string MapName(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (IsForbidden(c)) c = '_';
  if (!out.empty() && out.front() == '.') out.front() = '_';
  const std::size_t dot = out.find('.');
  if (IsReservedDeviceName(std::string_view(out).substr(0, dot)))
    out.insert(dot == std::string::npos ? out.size() : dot, "_");
  return out;
}

// Windows drops trailing dots and blanks, so "a." and "a" would meet there.
void GuardEnd(std::string& name) {
  for (auto it = name.rbegin(); it != name.rend() && (*it == '.' || *it == ' '); ++it) *it = '_';
  if (name.empty()) name = "_";
}

// Cuts `stem` so that stem + tail fits in one file name, never inside a
// UTF-8 sequence.
std::string Fit(std::string stem, std::string_view tail) {
  const std::size_t room = kMaxFileNameBytes - tail.size();
  if (stem.size() > room) {
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
    stem.resize(cut);
  }
  GuardEnd(stem);
  stem += tail;
  return stem;
}

constexpr std::string_view kTempPrefix = ".linkshelf-";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::size_t kTempRandomLength = 10;
// Earlier builds named theirs ".linkshelf-" twelve letters or digits ".tmp".
constexpr std::size_t kOldTempRandomLength = 12;
// The export writes two short lines into a temporary: one that has not been
// touched for this long was left by a writer that was stopped.
constexpr auto kOldTempAge = std::chrono::minutes(1);

bool IsLowerAlnum(std::string_view text) {
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return false;
  return !text.empty();
}

// ".linkshelf-" PID "-" ten letters or digits ".tmp": the writer's process
// id tells a later export whether its writer still runs.
std::string TempName() {
  static std::mt19937_64 rng{std::random_device{}()};
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string name = std::string(kTempPrefix) + std::to_string(::getpid()) + "-";
  for (std::size_t i = 0; i < kTempRandomLength; ++i) name += kDigits[rng() % 36];
  name += kTempSuffix;
  return name;
}

// The writer's process id in the name of one of the export's temporaries; 0
// for the name an earlier build gave, which has none; nullopt for any name
// that is not one of ours.
std::optional<long> TemporaryOwner(std::string_view name) {
  if (!name.starts_with(kTempPrefix) || !name.ends_with(kTempSuffix)) return std::nullopt;
  name = name.substr(kTempPrefix.size(), name.size() - kTempPrefix.size() - kTempSuffix.size());
  if (name.size() == kOldTempRandomLength && IsLowerAlnum(name)) return 0;
  const std::size_t dash = name.find('-');
  if (dash == npos || dash == 0 || dash > 9 || name.size() - dash - 1 != kTempRandomLength ||
      !IsLowerAlnum(name.substr(dash + 1)))
    return std::nullopt;
  long pid = 0;
  for (const char c : name.substr(0, dash)) {
    if (c < '0' || c > '9') return std::nullopt;
    pid = pid * 10 + (c - '0');
  }
  return pid > 0 ? std::optional<long>(pid) : std::nullopt;
}

bool IsRunning(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

// What exports that were killed left in `folder`: only the export's own
// temporaries, and only those whose writer has ended (its process is gone
// and it holds no lock); an earlier build's, which name no writer, once
// they have not been touched for a while.
void RemoveLeftovers(const fs::path& folder) {
  DIR* listing = ::opendir(folder.c_str());
  if (!listing) return;
  const auto now = std::chrono::system_clock::now();
  while (const dirent* entry = ::readdir(listing)) {
    const auto owner = TemporaryOwner(entry->d_name);
    if (!owner || (*owner != 0 && IsRunning(*owner))) continue;
    if (*owner == 0) {
      struct stat info {};
      if (::fstatat(::dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (now - std::chrono::system_clock::from_time_t(info.st_mtime) < kOldTempAge) continue;
    }
    RemoveUnlockedTemporary(::dirfd(listing), entry->d_name);
  }
  ::closedir(listing);
}

// The temporary file is made exclusively and without following a link, so
// it is never a link planted in its place; the rename then replaces the
// entry of the target itself, a link included, and never writes through
// one. It is locked while it is written and gets at most `mode`.
std::string WriteIntoFolder(const fs::path& folder, const fs::path& target, std::string_view bytes, unsigned mode) {
  fs::path temp;
  int fd = -1;
  for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
    temp = folder / TempName();
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, static_cast<mode_t>(mode & 0666));
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return "the file cannot be created";
  LockTemporary(fd);
  bool written = true;
  for (std::string_view rest = bytes; written && !rest.empty();) {
    const ssize_t put = ::write(fd, rest.data(), rest.size());
    if (put < 0 && errno == EINTR) continue;
    written = put > 0;
    if (written) rest.remove_prefix(static_cast<std::size_t>(put));
  }
  std::error_code ec;
  if (!written) {
    const int error = errno;
    fs::remove(temp, ec);
    ::close(fd);
    return std::string("the file cannot be written: ") + std::strerror(error);
  }
  fs::rename(temp, target, ec);
  ::close(fd);
  if (ec) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    return ec.message();
  }
  return {};
}

struct CategoryFolder {
  fs::path path;
  std::string error;                      // why nothing can be written into it
  std::unordered_set<std::string> taken;  // file names used in this export, folded
  std::unordered_map<std::string, int> nextSuffix;
};

CategoryFolder PrepareFolder(const fs::path& path) {
  CategoryFolder folder;
  folder.path = path;
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  switch (status.type()) {
    case fs::file_type::directory: RemoveLeftovers(path); break;
    case fs::file_type::not_found:
      if (!fs::create_directory(path, ec) && ec)
        folder.error = "the folder " + path.string() + " cannot be made: " + ec.message();
      break;
    case fs::file_type::symlink: folder.error = "the folder " + path.string() + " is a symbolic link"; break;
    default:
      folder.error =
          ec ? "the folder " + path.string() + " cannot be used: " + ec.message() : path.string() + " is not a folder";
  }
  return folder;
}

// The file name for `name` in `folder`, not yet used in this export.
std::string ClaimName(CategoryFolder& folder, std::string_view name) {
  const std::string stem = MapName(name);
  std::string candidate = Fit(stem, kShortcutExtension);
  const std::string base = LowerAscii(candidate);
  if (folder.taken.insert(base).second) return candidate;
  int& n = folder.nextSuffix[base];
  if (n < 2) n = 2;
  for (;; ++n) {
    candidate = Fit(stem, " (" + std::to_string(n) + ")" + std::string(kShortcutExtension));
    if (folder.taken.insert(LowerAscii(candidate)).second) return candidate;
  }
}

}  // namespace

std::string SafeFileName(std::string_view text, std::string_view extension) { return Fit(MapName(text), extension); }

std::vector<FavoriteLink> FavoritesFromDataFile(std::string_view bytes) {
  std::vector<FavoriteLink> links;
  bool afterDivider = false;
  ForEachLine(bytes, [&](std::string_view line) {
    if (!afterDivider) {
      afterDivider = line == kDivider;
      return;
    }
    // Only a line whose address is closed by its ">" is exported, even when
    // the address is empty.
    if (const auto record = ParseRecordViewToAddressEnd(line))
      links.push_back({std::string(record->category), std::string(record->name), std::string(record->address)});
  });
  return links;
}

ExportReport ExportFavorites(const fs::path& favorites, std::span<const FavoriteLink> links, unsigned modeCeiling) {
  ExportReport report;
  std::error_code ec;
  if (favorites.empty()) {
    report.folderError = "no Favorites folder is known";
    return report;
  }
  fs::create_directories(favorites, ec);
  if (ec || !fs::is_directory(favorites, ec)) {
    report.folderError =
        "the Favorites folder " + favorites.string() + " cannot be made" + (ec ? ": " + ec.message() : std::string());
    return report;
  }
  std::unordered_map<std::string, CategoryFolder> folders;
  for (const FavoriteLink& link : links) {
    const std::string folderName = SafeFileName(link.category);
    auto [it, added] = folders.try_emplace(LowerAscii(folderName));
    if (added) it->second = PrepareFolder(favorites / folderName);
    CategoryFolder& folder = it->second;
    if (!folder.error.empty()) {
      report.failures.push_back({link, folder.path, folder.error});
      continue;
    }
    const fs::path target = folder.path / ClaimName(folder, link.name);
    const std::optional<std::string> content = WriteInternetShortcut(link.address);
    if (!content) {
      report.failures.push_back(
          {link, target,
           link.address.empty() ? "the bookmark has no address" : "its address holds control characters"});
      continue;
    }
    std::string error = WriteIntoFolder(folder.path, target, *content, modeCeiling);
    if (!error.empty()) {
      report.failures.push_back({link, target, std::move(error)});
      continue;
    }
    ++report.written;
  }
  return report;
}

std::optional<fs::path> DefaultFavoritesFolder(const FavoritesEnvironment& env) {
  const fs::path dataHome(env.xdgDataHome);
  if (!env.xdgDataHome.empty() && dataHome.is_absolute()) return dataHome / "linkshelf" / "Favorites";
  const fs::path home(env.home);
  if (!env.home.empty() && home.is_absolute()) return home / ".local" / "share" / "linkshelf" / "Favorites";
  return std::nullopt;
}

}  // namespace linkshelf
