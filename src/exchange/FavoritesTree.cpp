#include "exchange/FavoritesTree.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <utility>

#include "exchange/InternetShortcut.h"
#include "store/Text.h"

namespace linkshelf {
namespace fs = std::filesystem;

namespace {

// Deeper than any real Favorites tree; a guard against trees made to exhaust
// memory, not a limit anyone should meet.
constexpr std::size_t kMaxDepth = 256;

enum class ShortcutType { None, Internet, DesktopLink };

ShortcutType TypeOf(const fs::path& name) {
  const std::string extension = name.extension().string();
  if (IEquals(extension, ".url")) return ShortcutType::Internet;
  if (IEquals(extension, ".desktop")) return ShortcutType::DesktopLink;
  return ShortcutType::None;
}

bool IsHidden(const fs::path& name) {
  const std::string text = name.filename().string();
  return !text.empty() && text.front() == '.';
}

// The name a category or bookmark takes from a folder or file.
std::string NameOf(const fs::path& path) { return BytesToUtf8(path.filename().string()); }

// "/a/b/" and "/a/b/." both name the folder b; a relative path names a
// folder by its own name, not ".".
fs::path Tidy(const fs::path& dropped) {
  std::error_code ec;
  fs::path path = fs::absolute(dropped, ec);
  if (ec) path = dropped;
  path = path.lexically_normal();
  if (path.filename().empty() && path.has_relative_path()) path = path.parent_path();
  return path;
}

std::string CategoryOfFolder(const fs::path& folder) {
  const std::string name = NameOf(folder);
  return name.empty() ? std::string("/") : name;
}

// One open and a read or two: a tree of thousands of shortcuts costs little
// more than reading them. Reads no more than kMaxShortcutFileBytes + 1, so a
// huge file named like a shortcut costs nothing either.
std::string ReadBounded(const fs::path& file, std::string& bytes) {
  errno = 0;
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) return errno == ENOENT ? "it no longer exists" : std::string("it cannot be read: ") + std::strerror(errno);
  char buffer[4096];
  bool failed = false;
  while (bytes.size() <= kMaxShortcutFileBytes) {
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, f);
    bytes.append(buffer, got);
    if (got < sizeof buffer) {
      failed = std::ferror(f) != 0;
      break;
    }
  }
  const int readError = errno;
  std::fclose(f);
  if (failed) return std::string("it cannot be read: ") + std::strerror(readError ? readError : EIO);
  if (bytes.size() > kMaxShortcutFileBytes) return "it is too large to be a shortcut";
  return {};
}

class Walker final {
 public:
  explicit Walker(FavoritesScan& scan) : scan_(scan) {}

  void Dropped(const fs::path& dropped) {
    const fs::path path = Tidy(dropped);
    std::error_code ec;
    // A dropped link is what the user meant to drop: follow it, once.
    const fs::file_status status = fs::status(path, ec);
    if (ec && status.type() != fs::file_type::not_found) return Refuse(path, ec.message());
    switch (status.type()) {
      case fs::file_type::not_found: return Refuse(path, "it does not exist");
      case fs::file_type::directory: return Folder(path);
      case fs::file_type::regular:
        if (TypeOf(path) == ShortcutType::None) return Refuse(path, "it is not an Internet shortcut");
        return Shortcut(path, CategoryOfFolder(path.parent_path()));
      default: return Refuse(path, "it is neither a file nor a folder");
    }
  }

 private:
  struct Pending {
    fs::path folder;
    std::size_t depth;
  };

  struct Entry {
    fs::path path;
    std::string key;  // the name folded for ordering
  };

  void Folder(const fs::path& root) {
    std::vector<Pending> stack{{root, 0}};
    while (!stack.empty()) {
      Pending current = std::move(stack.back());
      stack.pop_back();
      std::vector<Entry> files;
      std::vector<Entry> folders;
      if (!List(current.folder, files, folders)) continue;
      const std::string category = CategoryOfFolder(current.folder);
      for (const Entry& file : files) Shortcut(file.path, category);
      if (!folders.empty() && current.depth + 1 > kMaxDepth) {
        Refuse(current.folder, "its folders are nested too deeply");
        continue;
      }
      // Reversed onto the stack, so the first by name is walked next.
      for (auto it = folders.rbegin(); it != folders.rend(); ++it)
        stack.push_back({std::move(it->path), current.depth + 1});
    }
  }

  bool List(const fs::path& folder, std::vector<Entry>& files, std::vector<Entry>& folders) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
      Refuse(folder, "the folder cannot be read: " + ec.message());
      return false;
    }
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
      const fs::directory_entry& entry = *it;
      const fs::path& path = entry.path();
      if (IsHidden(path)) continue;
      // The entry's own type comes with the listing on most file systems:
      // asking it costs no further look at the disk.
      std::error_code statusError;
      const bool link = entry.is_symlink(statusError);
      fs::file_type type = fs::file_type::unknown;
      if (!statusError) {
        if (link) {
          type = entry.status(statusError).type();
          if (statusError && type == fs::file_type::not_found) statusError.clear();
        } else {
          type = entry.is_directory(statusError)      ? fs::file_type::directory
                 : entry.is_regular_file(statusError) ? fs::file_type::regular
                                                      : fs::file_type::unknown;
        }
      }
      if (statusError) {
        Refuse(path, statusError.message());
        continue;
      }
      if (link && type == fs::file_type::directory) {
        Refuse(path, "it is a symbolic link to a folder, which is not followed");
        continue;
      }
      if (type == fs::file_type::directory) {
        folders.push_back({path, LowerAscii(path.filename().string())});
      } else if (TypeOf(path) != ShortcutType::None) {
        if (type == fs::file_type::regular)
          files.push_back({path, LowerAscii(path.filename().string())});
        else
          Refuse(path, type == fs::file_type::not_found ? "its symbolic link leads nowhere" : "it is not a file");
      }
    }
    if (ec) {
      Refuse(folder, "the folder cannot be read to its end: " + ec.message());
      return false;
    }
    const auto byName = [](const Entry& a, const Entry& b) {
      return a.key != b.key ? a.key < b.key : a.path.filename() < b.path.filename();
    };
    std::sort(files.begin(), files.end(), byName);
    std::sort(folders.begin(), folders.end(), byName);
    return true;
  }

  void Shortcut(const fs::path& file, std::string category) {
    std::string bytes;
    if (std::string error = ReadBounded(file, bytes); !error.empty()) return Refuse(file, std::move(error));
    const ShortcutType type = TypeOf(file);
    ShortcutContent content = type == ShortcutType::DesktopLink ? ReadDesktopLink(bytes) : ReadInternetShortcut(bytes);
    if (!content.ok()) return Refuse(file, content.problem);
    std::string name = content.name.empty() ? NameOf(file.stem()) : std::move(content.name);
    if (name.empty()) return Refuse(file, "it has no name");
    scan_.shortcuts.push_back({std::move(category), std::move(name), std::move(content.address)});
  }

  void Refuse(const fs::path& path, std::string reason) { scan_.refused.push_back({path, std::move(reason)}); }

  FavoritesScan& scan_;
};

}  // namespace

FavoritesScan ScanDroppedPaths(const std::vector<fs::path>& dropped) {
  FavoritesScan scan;
  Walker walker(scan);
  for (const fs::path& path : dropped) walker.Dropped(path);
  return scan;
}

}  // namespace linkshelf
