/*
 * Answers folder requests from environment variables read at the time of the call; nothing is
 * cached.
 */
#include "platform/linux/LinuxSpecialFolders.h"

#include <cstdlib>

#include "exchange/FavoritesExport.h"

namespace linkshelf {

namespace {
std::string Env(const char* name) {
  // getenv returns null for an unset variable, and a std::string must not be built from null;
  // callers see unset and empty alike.
  const char* value = std::getenv(name);
  return value ? value : "";
}
}  // namespace

std::optional<std::filesystem::path> LinuxSpecialFolders::Favorites() {
  return DefaultFavoritesFolder({Env("XDG_DATA_HOME"), Env("HOME")});
}

std::filesystem::path LinuxSpecialFolders::Home() { return Env("HOME"); }

// The XDG rule: an unset or relative $XDG_CONFIG_HOME means home/.config.
std::filesystem::path LinuxSpecialFolders::ConfigHome() {
  const std::filesystem::path config = Env("XDG_CONFIG_HOME");
  if (config.is_absolute()) return config;
  const std::filesystem::path home = Home();
  return home.empty() ? home : home / ".config";
}

}  // namespace linkshelf
