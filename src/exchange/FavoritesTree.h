#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "exchange/FavoriteLink.h"

// Reading the files and folders dropped on the import window into bookmarks.
namespace linkshelf {

using ImportedShortcut = FavoriteLink;

// A dropped item, or an item inside a dropped folder, that gave no bookmark
// although it looked like it should, and why.
struct RefusedEntry {
  std::filesystem::path path;
  std::string reason;
  bool operator==(const RefusedEntry&) const = default;
};

struct FavoritesScan {
  std::vector<ImportedShortcut> shortcuts;  // in the order the walk met them
  std::vector<RefusedEntry> refused;
};

// Walks the dropped paths in the order given, each on its own:
// - a shortcut file gives one bookmark named by the file (without its
//   extension; a link file's Name= when it has one), in the category of the
//   folder that holds it; a file at the root of the file system gets "/";
// - a folder (told by what it is, so "Tools.old" is a folder) is walked
//   whole: its files by name, then each sub-folder by name, names compared
//   without regard to letter case; each shortcut's category is the name of
//   the folder it sits in. A symbolic link to a folder met inside the walk
//   is not followed, so the walk stays in the tree and cannot loop;
// - anything else dropped is refused.
// Hidden entries (names starting with ".") and files inside a folder that
// are not shortcuts (desktop.ini, Readme.txt) are passed over without a word.
// Every shortcut that cannot be read or holds no address, and every folder
// that cannot be listed, is in `refused`.
FavoritesScan ScanDroppedPaths(const std::vector<std::filesystem::path>& dropped);

// Files larger than this are not shortcuts, whatever their name says.
inline constexpr std::uintmax_t kMaxShortcutFileBytes = 1 << 20;

}  // namespace linkshelf
