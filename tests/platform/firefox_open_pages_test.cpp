/*
 * Lays out a Firefox profile in a temporary folder and checks which open pages the reader finds
 * there, or how it words a failure. The tests start from the same two-window session:
 * WriteFirefoxProfile writes it and returns the session file's path, and a failure test then
 * removes or replaces that file before SelectedTabs runs. Results come back as a list of pages
 * plus an error text, which stays empty when there is simply nothing to read. The last test
 * changes HOME for the whole process and puts it back at its end.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fakes/FakePorts.h"
#include "platform/linux/FirefoxOpenPages.h"
#include "store/FileIO.h"
#include "support/MozLz4Writer.h"

namespace linkshelf {
namespace {

using namespace testing_support;

// Both "selected" and "index" count from 1. The second window's tab has two history entries and
// index 2, so its current page is entries[1], "B"; a reader counting from 0 or taking the first
// entry would fail on it.
constexpr const char* kSession =
    R"({"windows":[{"tabs":[{"entries":[{"url":"https://docs.example/","title":"Docs"}],"index":1}],"selected":1},)"
    R"({"tabs":[{"entries":[{"url":"https://x.example/a","title":"A"},{"url":"https://x.example/b","title":"B"}],)"
    R"("index":2}],"selected":1}]})";

TEST(FirefoxOpenPages, ReadsTheSelectedTabsOfTheDefaultProfile) {
  fakes::TempDir dir;
  WriteFirefoxProfile(dir.path(), kSession);
  const OpenPagesResult r = FirefoxOpenPages(dir.path().string()).SelectedTabs();
  EXPECT_EQ(r.error, "");
  // ASSERT rather than EXPECT, because the lines below index into the list.
  ASSERT_EQ(r.pages.size(), 2u);
  EXPECT_EQ(r.pages[0].title, "Docs");
  EXPECT_EQ(r.pages[0].url, "https://docs.example/");
  EXPECT_EQ(r.pages[1].title, "B");
  EXPECT_EQ(r.pages[1].url, "https://x.example/b");
}

TEST(FirefoxOpenPages, NoFirefoxOrNoSessionYetIsNoError) {
  fakes::TempDir dir;
  EXPECT_EQ(FirefoxOpenPages((dir.path() / "absent").string()).SelectedTabs().error, "");
  const auto session = WriteFirefoxProfile(dir.path(), kSession);
  // Removes the session alone and leaves the rest of the profile, unlike the absent folder above.
  std::filesystem::remove(session);
  const OpenPagesResult r = FirefoxOpenPages(dir.path().string()).SelectedTabs();
  EXPECT_EQ(r.error, "");
  EXPECT_TRUE(r.pages.empty());
}

TEST(FirefoxOpenPages, DamagedSessionsAreReportedWithTheirPath) {
  const std::string good = MozLz4(kSession);
  std::string wrongSize = good;
  // Offset 8 is the first byte after the 8-byte magic, the lowest of the little-endian size field,
  // so adding 1 there raises the claimed size by one.
  wrongSize[8] = static_cast<char>(wrongSize[8] + 1);  // claims one byte more than the block holds
  std::string truncated = good.substr(0, good.size() - 5);
  // The explicit lengths 8 and 4 keep the NUL bytes that a plain C string would end at. The last
  // case is compressed correctly but holds cut-off JSON, so it gets past decompression and fails
  // in the parser.
  const std::pair<std::string, std::string> cases[] = {
      {"not lz4 at all", "no mozLz40 header"},
      {std::string("mozLz40\0", 8) + std::string("\x20\0\0\0", 4) + "\xff\xff\xff\xff garbage", "damaged"},
      {wrongSize, "damaged"},
      {truncated, "damaged"},
      {MozLz4("{\"windows\":[{\"tabs\":"), "not valid JSON"},
  };
  for (const auto& [bytes, reason] : cases) {
    fakes::TempDir dir;
    const auto session = WriteFirefoxProfile(dir.path(), kSession);
    WriteFile(session, bytes);
    const OpenPagesResult r = FirefoxOpenPages(dir.path().string()).SelectedTabs();
    EXPECT_TRUE(r.pages.empty()) << reason;
    EXPECT_NE(r.error.find(session.string()), std::string::npos) << r.error;
    EXPECT_NE(r.error.find(reason), std::string::npos) << r.error;
  }
}

TEST(FirefoxOpenPages, AnUnreadableSessionIsReported) {
  fakes::TempDir dir;
  const auto session = WriteFirefoxProfile(dir.path(), kSession);
  // A folder in the file's place opens but cannot be read.
  std::filesystem::remove(session);
  std::filesystem::create_directory(session);
  const OpenPagesResult r = FirefoxOpenPages(dir.path().string()).SelectedTabs();
  EXPECT_NE(r.error.find(session.string() + ": it is a directory"), std::string::npos) << r.error;
  if (::geteuid() == 0) return;  // root reads every file whatever its mode
  // The folder must go first, or no regular file could be written at its path.
  std::filesystem::remove(session);
  WriteFile(session, MozLz4(kSession));
  std::filesystem::permissions(session, std::filesystem::perms::none);
  const OpenPagesResult denied = FirefoxOpenPages(dir.path().string()).SelectedTabs();
  EXPECT_NE(denied.error.find(session.string() + ": Permission denied"), std::string::npos) << denied.error;
}

// The session and profiles.ini get the data file's input rules: a regular
// file only, opened without waiting for a writer, never larger than the read
// limit, and a header believed only as far as its block can hold.
TEST(FirefoxOpenPages, HostileFilesAreRefusedWithoutWaitingOrFillingMemory) {
  struct Case {
    const char* what;
    bool iniToo;  // put it in place of profiles.ini instead of the session
    std::function<void(const std::filesystem::path&)> make;
    std::string reason;
  };
  // The size bytes 00 00 C0 03 are little-endian 0x03C00000, which is 60 MiB. That lies below the
  // 256 MiB read limit, so the refusal has to come from comparing the claim with the four-byte
  // block.
  const std::vector<Case> cases = {
      {"a FIFO as the session", false, [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "FIFO"},
      {"a FIFO as profiles.ini", true, [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "FIFO"},
      {"a link to /dev/zero", false, [](const auto& p) { std::filesystem::create_symlink("/dev/zero", p); },
       "character device"},
      {"a file beyond the read limit", false,
       [](const auto& p) {
         WriteFile(p, "");
         // Growing an empty file gives it the smallest refused size, one byte over the limit,
         // without writing 256 MiB of data.
         std::filesystem::resize_file(p, kMaxReadBytes + 1);
       },
       "larger than 256 MiB"},
      {"a header claiming 60 MiB for a tiny block", false,
       [](const auto& p) { WriteFile(p, std::string("mozLz40\0", 8) + std::string("\0\0\xc0\x03", 4) + "tiny"); },
       "more than is believable"},
  };
  for (const auto& c : cases) {
    fakes::TempDir dir;
    const auto session = WriteFirefoxProfile(dir.path(), kSession);
    const auto target = c.iniToo ? dir.path() / "profiles.ini" : session;
    // mkfifo and create_symlink fail on a path that already exists.
    std::filesystem::remove(target);
    c.make(target);
    const OpenPagesResult r = FirefoxOpenPages(dir.path().string()).SelectedTabs();
    EXPECT_TRUE(r.pages.empty()) << c.what;
    EXPECT_NE(r.error.find(target.string() + ": "), std::string::npos) << c.what << ": " << r.error;
    EXPECT_NE(r.error.find(c.reason), std::string::npos) << c.what << ": " << r.error;
  }
}

TEST(FirefoxOpenPages, FindsTheProfileInTheUsualPlacesUnderHome) {
  const char* savedHome = std::getenv("HOME");
  // Copied into a string because setenv may invalidate the pointer getenv returned.
  const std::string home = savedHome != nullptr ? savedHome : "";
  const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
  // The optional keeps an unset variable apart from one set to an empty string.
  const std::optional<std::string> xdg = savedXdg != nullptr ? std::optional<std::string>(savedXdg) : std::nullopt;
  for (const char* where : {".mozilla/firefox", ".config/mozilla/firefox", "snap/firefox/common/.mozilla/firefox",
                            ".var/app/org.mozilla.firefox/.mozilla/firefox"}) {
    // A new home for each round, so the profile exists in just one of the four places. With
    // XDG_CONFIG_HOME unset, the setting of whoever runs the test cannot lead the search out of
    // this home.
    fakes::TempDir dir;
    ::setenv("HOME", dir.path().c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
    WriteFirefoxProfile(dir.path() / where, kSession);
    const OpenPagesResult r = FirefoxOpenPages().SelectedTabs();
    EXPECT_EQ(r.error, "") << where;
    EXPECT_EQ(r.pages.size(), 2u) << where;
  }
  ::setenv("HOME", home.c_str(), 1);
  // If it was unset before, the loop has already left it that way.
  if (xdg) ::setenv("XDG_CONFIG_HOME", xdg->c_str(), 1);
}

}  // namespace
}  // namespace linkshelf
