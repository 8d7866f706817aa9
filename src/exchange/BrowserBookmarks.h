#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Reads the bookmarks that installed browsers keep in their profiles:
// Firefox's places.sqlite (through SQLite, never written or locked) and the
// Chromium family's Bookmarks file (JSON).
namespace linkshelf {

struct BrowserBookmark {
  // The innermost folder, as the browser shows it; a category has no parent,
  // so nested folders flatten to their own names.
  std::string_view folder;
  std::string_view name;
  std::string_view address;
  // When the browser says it was added, seconds since 1970 (UTC); 0 when it
  // does not say.
  std::int64_t addedSeconds = 0;
};

struct BrowserBookmarksRead {
  bool ok = false;
  std::string error;                       // why nothing could be read, for the user
  std::vector<BrowserBookmark> bookmarks;  // in the browser's order, folder by folder
  // The folders in the order the browser shows them, each once, empty ones too.
  std::vector<std::string> folders;
  // What the bookmarks' texts are views of: the read keeps the reader's own
  // texts instead of a copy per bookmark. Shared by copies of the read.
  std::shared_ptr<const void> texts;
};

// Firefox's root folders by their fixed identifiers, named as its library
// window names them.
inline constexpr const char* kFirefoxMenuName = "Bookmarks Menu";
inline constexpr const char* kFirefoxToolbarName = "Bookmarks Toolbar";
inline constexpr const char* kFirefoxOtherName = "Other Bookmarks";
inline constexpr const char* kFirefoxMobileName = "Mobile Bookmarks";

// The largest browser file taken in: far beyond real collections (a profile
// with years of history is a few hundred MB), small enough that a mistaken
// file cannot fill the disk with its private copy or the memory with JSON.
inline constexpr std::uintmax_t kMaxPlacesBytes = 1024u * 1024u * 1024u;

// Reads a places.sqlite at its latest state (see BrowserDatabase): a running
// Firefox (which holds its database locked) is neither disturbed nor waited
// for, and what it has written to its log so far is seen. Separators, tags
// and Firefox's own queries ("place:") are left out.
BrowserBookmarksRead ReadFirefoxPlaces(const std::filesystem::path& placesFile);

// Reads a Chromium-family Bookmarks file's text: the roots "bookmark_bar",
// "other" and "synced" with the names the browser gives them. JSON nested
// deeper than any browser writes, or of the wrong shape, is refused whole.
BrowserBookmarksRead ParseChromiumBookmarks(std::string_view json);
BrowserBookmarksRead ReadChromiumBookmarks(const std::filesystem::path& bookmarksFile);

// How deep a Chromium Bookmarks file may nest its JSON: folders within
// folders, two levels of JSON each.
inline constexpr int kMaxChromiumDepth = 512;

// A Chromium time (microseconds since 1601-01-01, as decimal text) in seconds
// since 1970; 0 for text that is not one.
std::int64_t ChromiumTimeToUnixSeconds(std::string_view microsecondsSince1601);

}  // namespace linkshelf
