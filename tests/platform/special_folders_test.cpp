/*
 * Checks which folders the Linux code picks from environment variables and from the desktop's
 * user-dirs.dirs file. Each test sets its variables through ScopedEnv before asking for a folder,
 * so the machine's own settings do not decide the answer. The guards restore them when their scope
 * ends.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "fakes/FakePorts.h"
#include "platform/linux/LinuxSpecialFolders.h"
#include "platform/linux/LinuxVolumes.h"

namespace linkshelf {
namespace {

// Sets or clears an environment variable for one test and puts it back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied into a string because the setenv or unsetenv below may invalidate the pointer getenv
    // returned.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      ::setenv(name_, old_->c_str(), 1);
    else
      ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(LinuxSpecialFolders, FavoritesFollowTheProcessEnvironment) {
  struct Case {
    const char* xdgDataHome;
    const char* home;
    std::optional<std::string> favorites;
  };
  // A relative XDG_DATA_HOME counts as unset, so "relative/dir" gives the folder under HOME; with
  // neither variable there is no folder.
  const Case cases[] = {
      {"/data/me", "/home/me", "/data/me/linkshelf/Favorites"},
      {nullptr, "/home/me", "/home/me/.local/share/linkshelf/Favorites"},
      {"relative/dir", "/home/me", "/home/me/.local/share/linkshelf/Favorites"},
      {nullptr, nullptr, std::nullopt},
  };
  for (const Case& c : cases) {
    const ScopedEnv data("XDG_DATA_HOME", c.xdgDataHome);
    const ScopedEnv home("HOME", c.home);
    const auto favorites = LinuxSpecialFolders().Favorites();
    EXPECT_EQ(favorites ? std::optional<std::string>(favorites->string()) : std::nullopt, c.favorites)
        << (c.xdgDataHome ? c.xdgDataHome : "(unset)");
  }
}

// Where the directory dialog starts on a first run: what xdg-user-dir
// DOCUMENTS names, else ~/Documents.
TEST(LinuxUserFolders, DocumentsAsTheDesktopNamesThem) {
  fakes::TempDir dir;
  const std::string home = (dir.path() / "home").string();
  std::filesystem::create_directories(dir.path() / "home" / ".config");
  const ScopedEnv homeEnv("HOME", home.c_str());
  const ScopedEnv config("XDG_CONFIG_HOME", nullptr);
  LinuxVolumes volumes;
  EXPECT_EQ(volumes.HomeFolder(), home);
  EXPECT_EQ(volumes.DocumentsFolder(), home + "/Documents");
  // The unnamed stream closes at the end of this statement, so the line is on disk before the same
  // volumes object is asked again and must give the new folder.
  std::ofstream(dir.path() / "home" / ".config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Papiers\"\n";
  EXPECT_EQ(volumes.DocumentsFolder(), home + "/Papiers");
}

}  // namespace
}  // namespace linkshelf
