#pragma once

#include <filesystem>
#include <optional>

#include "ports/SpecialFolders.h"

namespace linkshelf::fakes {

class FixedSpecialFolders final : public SpecialFolders {
 public:
  std::optional<std::filesystem::path> favorites;
  std::optional<std::filesystem::path> Favorites() override { return favorites; }
  // A home without browsers unless a test gives one.
  std::filesystem::path home;
  std::filesystem::path Home() override { return home; }
  std::filesystem::path ConfigHome() override { return home.empty() ? home : home / ".config"; }
};

}  // namespace linkshelf::fakes
