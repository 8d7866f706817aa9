#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ports/OpenPages.h"
#include "store/FileIO.h"

// Firefox keeps the pages of its open windows in
// <profile>/sessionstore-backups/recovery.jsonlz4 while it runs. This is the
// part of reading it that needs no operating system: choosing the profile
// from profiles.ini, the file's header, and the walk through its JSON.
namespace linkshelf::firefox {

// The profile folder the user's Firefox starts with, from the text of
// profiles.ini: the Default of an [Install...] section (what current
// versions use), else the [Profile...] marked Default=1, else the only
// profile. Relative paths are joined to `firefoxDir`. nullopt: no profile.
std::optional<std::string> DefaultProfile(std::string_view profilesIni, const std::string& firefoxDir);

inline constexpr std::string_view kMozLz4Magic{"mozLz40\0", 8};
// The size field decides how much memory the text takes before a byte of it
// is checked, so it is believed only up to the one read limit, and only as
// far as the block could hold: lz4 packs at most about 255 bytes into one.
inline constexpr std::uint64_t kMaxSessionBytes = kMaxReadBytes;
inline constexpr std::uint64_t kMaxLz4Ratio = 256;

struct MozLz4Block {
  std::uint32_t decompressedSize = 0;
  std::string_view compressed;  // the lz4 block after the header
};
// nullopt with `error` set when the file is not a mozLz4 file or its header
// claims more than is believable.
std::optional<MozLz4Block> SplitMozLz4(std::string_view file, std::string& error);

// The selected tab of each open window: windows[w].tabs[selected-1], its
// entries[index-1], front window first: the one `selectedWindow` names, then
// by `zIndex` (1 is the front), then in the file's order. Windows or tabs that
// do not have that shape are skipped; only a document that is not JSON at all
// is an error. The text is read three times over, keeping a few numbers per
// window in between, so memory never grows with the document's shape.
OpenPagesResult SelectedTabs(std::string sessionJson);

}  // namespace linkshelf::firefox
