#include "platform/linux/LinuxSpecialFolders.h"

#include <cstdlib>

#include "exchange/FavoritesExport.h"

namespace linkshelf {

namespace {
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}
}  // namespace

std::optional<std::filesystem::path> LinuxSpecialFolders::Favorites() {
  return DefaultFavoritesFolder({Env("XDG_DATA_HOME"), Env("HOME")});
}

}  // namespace linkshelf
