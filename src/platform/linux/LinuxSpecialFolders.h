#pragma once

#include "ports/SpecialFolders.h"

namespace linkshelf {

// The special folders from the process environment (XDG base directories).
class LinuxSpecialFolders final : public SpecialFolders {
 public:
  std::optional<std::filesystem::path> Favorites() override;
  std::filesystem::path Home() override;
  std::filesystem::path ConfigHome() override;
};

}  // namespace linkshelf
