#pragma once

#include <filesystem>
#include <optional>

#include "ports/SpecialFolders.h"

namespace linkshelf::fakes {

class FixedSpecialFolders final : public SpecialFolders {
 public:
  std::optional<std::filesystem::path> favorites;
  std::optional<std::filesystem::path> Favorites() override { return favorites; }
};

}  // namespace linkshelf::fakes
