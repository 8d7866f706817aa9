#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/linux/LinuxSpecialFolders.h"

namespace linkshelf {
namespace {

// Sets or clears an environment variable for one test and puts it back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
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

}  // namespace
}  // namespace linkshelf
