#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Finds the browser profiles of this user: where each Firefox- and
// Chromium-family browser keeps them on Linux, in the plain, snap and flatpak
// installs.
namespace linkshelf {

enum class BrowserKind { Firefox, Chromium };

struct BrowserProfile {
  std::string browser;  // "Firefox", "Chromium", "Google Chrome", ...
  std::string profile;  // the profile's name as the browser shows it
  BrowserKind kind = BrowserKind::Firefox;
  std::filesystem::path bookmarks;  // places.sqlite or Bookmarks
};

// Where to look: the user's home and $XDG_CONFIG_HOME (empty: home/.config).
struct ProfileRoots {
  std::filesystem::path home;
  std::filesystem::path configHome;
};

// Every profile whose bookmark store exists, browser by browser in a fixed
// order, each profile once even where two installs share a folder.
std::vector<BrowserProfile> FindBrowserProfiles(const ProfileRoots& roots);

// The profiles a Firefox profiles.ini lists (its text, and the folder it is
// in, against which relative paths are taken), in the file's order.
struct IniProfile {
  std::string name;
  std::filesystem::path folder;
};
std::vector<IniProfile> ParseProfilesIni(const std::string& text, const std::filesystem::path& iniFolder);

// The profiles a Chromium "Local State" file names (folder and shown name),
// in its order; "Default" alone when the file says nothing usable.
std::vector<IniProfile> ParseLocalState(const std::string& text, const std::filesystem::path& userDataFolder);

}  // namespace linkshelf
