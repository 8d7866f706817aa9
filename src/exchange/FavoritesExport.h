#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/FavoriteLink.h"

// Writing bookmarks into a Favorites folder as Internet shortcut files: one
// sub-folder per category, one two-line ".url" file per bookmark.
namespace linkshelf {

// The longest file name, in bytes, that Linux file systems take.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// A category or bookmark name made into one file-name component that stays
// inside its folder and travels to other systems: "/", "\", NUL, the
// characters Windows reserves (: * ? " < > |) and control characters become
// "_"; a leading "." (hidden, or "." and "..") and trailing dots and blanks,
// which Windows drops, become "_"; the device names Windows reserves (CON,
// NUL, COM1, ...) get a "_" added; an empty name becomes "_". The result,
// with `extension` added, is at most kMaxFileNameBytes, cut on a UTF-8
// character boundary.
std::string SafeFileName(std::string_view text, std::string_view extension = {});

// The records of a data file's bytes as the export takes them: each record
// line after the divider "Links-" whose address is closed by its ">" gives
// its category, name and address.
std::vector<FavoriteLink> FavoritesFromDataFile(std::string_view bytes);

struct ExportFailure {
  FavoriteLink link;
  std::filesystem::path path;  // the file it was to be written to, when known
  std::string reason;
};

struct ExportReport {
  std::size_t written = 0;
  std::vector<ExportFailure> failures;
  // Set when the Favorites folder itself cannot be made or used; nothing was
  // written then.
  std::string folderError;
  bool ok() const { return folderError.empty() && failures.empty(); }
};

// Writes every link into `favorites` (made if missing): the category folder
// is SafeFileName(category), the file SafeFileName(name, ".url"). Categories
// that differ only in letter case are one category and share the folder of
// the first spelling. Two links whose file names come out the same in one
// folder (ignoring letter case) both stay: the later ones get " (2)", " (3)"
// and so on before the extension. A file left by an earlier export is
// replaced; other files are left alone. Each file is written to a temporary
// file in its folder and renamed into place, so a failure leaves the old
// file or none; the temporaries that killed exports left in a category
// folder go first (only the export's own, and only once their writer has
// ended). The files get no permission bit beyond `modeCeiling` (the data
// file's, see ModeCeiling) nor beyond the umask. A category folder that is a
// symbolic link, or anything but a folder, is not written into; a failure is
// collected and the export goes on with the next link.
ExportReport ExportFavorites(const std::filesystem::path& favorites, std::span<const FavoriteLink> links,
                             unsigned modeCeiling = 07777);

// The environment values the Favorites folder is found from.
struct FavoritesEnvironment {
  std::string xdgDataHome;  // $XDG_DATA_HOME, empty when unset
  std::string home;         // $HOME
};

// $XDG_DATA_HOME/linkshelf/Favorites, or ~/.local/share/linkshelf/Favorites
// when XDG_DATA_HOME is unset, empty or relative (the base-directory rules
// say to ignore a relative one). None when neither gives an absolute path.
std::optional<std::filesystem::path> DefaultFavoritesFolder(const FavoritesEnvironment& env);

}  // namespace linkshelf
