#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "fakes/FakePorts.h"
#include "platform/linux/BrowserPageHistory.h"
#include "support/Files.h"

namespace linkshelf {
namespace {

namespace fs = std::filesystem;
using fakes::TempDir;

const fs::path kFixtures = fs::path(LINKSHELF_FIXTURES) / "browsers";

void Put(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  testing_support::WriteFile(path, text);
}

void Copy(const fs::path& from, const fs::path& to) {
  fs::create_directories(to.parent_path());
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

// A home as the browsers leave it: Firefox ESR's profile and two Chromium
// profiles, the second with a history of its own in which the fixture's
// "Local page 1" led elsewhere.
struct Home {
  TempDir dir;
  fs::path chromium = dir.path() / ".config/chromium";
  Home() {
    Put(dir.path() / ".mozilla/firefox/profiles.ini",
        "[Profile0]\nName=default-esr\nIsRelative=1\nPath=x.default-esr\n");
    Copy(kFixtures / "firefox/places.sqlite", dir.path() / ".mozilla/firefox/x.default-esr/places.sqlite");
    Put(chromium / "Local State",
        R"({"profile":{"info_cache":{"Default":{"name":"Person 1"},"Profile 2":{"name":"Work"}}}})");
    for (const char* profile : {"Default", "Profile 2"}) {
      Copy(kFixtures / "chromium/Default/Bookmarks", chromium / profile / "Bookmarks");
      Copy(kFixtures / "chromium/Default/History", chromium / profile / "History");
    }
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open((chromium / "Profile 2/History").c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "UPDATE urls SET url = 'http://work.example/' WHERE title = 'Local page 1'", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  // Makes the profile's history the one written last.
  void UseLast(const char* profile) {
    fs::last_write_time(chromium / profile / "History", fs::file_time_type::clock::now() + std::chrono::hours(1));
  }
};

TEST(BrowserPageHistory, TheLastVisitedPageOfTheTitleInTheBrowsersProfile) {
  Home home;
  BrowserPageHistory history({home.dir.path(), {}});
  const struct {
    const char* browser;
    const char* title;
    const char* ending;  // of the address; "" for none
  } cases[] = {
      {"Firefox", "Local page 1", "/same.html"},
      {"Firefox", "Local page 2", "/page2.html"},
      {"Firefox", "Nothing like it", ""},
      {"Firefox", "", ""},
      {"Brave", "Local page 1", ""},  // no profile of it here
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.browser) + " " + c.title);
    const std::string found = history.AddressForTitle(c.browser, c.title);
    if (*c.ending == '\0') {
      EXPECT_EQ(found, "");
    } else {
      EXPECT_TRUE(found.starts_with("http://127.0.0.1:") && found.ends_with(c.ending)) << found;
    }
  }
}

// Of two profiles, the one in use (written last) answers; one without the
// title passes the question on.
TEST(BrowserPageHistory, TheProfileWrittenLastIsAskedFirst) {
  Home home;
  BrowserPageHistory history({home.dir.path(), {}});
  home.UseLast("Profile 2");
  EXPECT_EQ(history.AddressForTitle("Chromium", "Local page 1"), "http://work.example/");
  home.UseLast("Default");
  EXPECT_TRUE(history.AddressForTitle("Chromium", "Local page 1").ends_with("/same.html"));
  // Only the fixture's Default profile knows the title now.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((home.chromium / "Profile 2/History").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "DELETE FROM urls WHERE title = 'Local page 1'", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  fs::last_write_time(home.chromium / "Default/History", fs::file_time_type::clock::now() - std::chrono::hours(1));
  EXPECT_TRUE(history.AddressForTitle("Chromium", "Local page 1").ends_with("/same.html"));
  // A profile whose history is gone is passed over.
  fs::remove(home.chromium / "Default/History");
  EXPECT_EQ(history.AddressForTitle("Chromium", "Local page 1"), "");
}

}  // namespace
}  // namespace linkshelf
