#pragma once

#include <filesystem>
#include <optional>

namespace linkshelf {

// The folders the desktop keeps for the user's things.
class SpecialFolders {
 public:
  virtual ~SpecialFolders() = default;
  // The folder of Internet shortcut files the Favorites import opens and the
  // export writes into; nullopt when none can be named. It need not exist.
  virtual std::optional<std::filesystem::path> Favorites() = 0;
  // The user's home folder and configuration folder ($XDG_CONFIG_HOME, else
  // home/.config), where browsers keep their profiles; empty when unknown.
  virtual std::filesystem::path Home() = 0;
  virtual std::filesystem::path ConfigHome() = 0;
};

}  // namespace linkshelf
