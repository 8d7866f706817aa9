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
};

}  // namespace linkshelf
