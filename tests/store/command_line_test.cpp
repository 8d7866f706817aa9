/*
 * Checks how ParseCommandLine turns arguments into a request that names a bookmark file, asks for
 * a start in the tray, or does neither. The fixture builds a real folder tree before each test,
 * because the answer depends on what exists on disk. A file that is found comes back as a pair:
 * its directory with a closing slash, then its bare name.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "fakes/FakePorts.h"
#include "store/CommandLine.h"

namespace linkshelf {
namespace {

using fakes::TempDir;

class CommandLineTest : public ::testing::Test {
 protected:
  // The blank in "Data Files" makes quoting and splitting matter, Upper.BKM needs the extension
  // matched whatever its case, and folder.bkm is a directory, so a fitting name alone must not be
  // enough.
  void SetUp() override {
    std::filesystem::create_directories(dir.path() / "Data Files");
    std::ofstream(dir.path() / "Data Files" / "my.bkm") << "-Links-\r\n";
    std::ofstream(dir.path() / "Data Files" / "Upper.BKM") << "-Links-\r\n";
    std::filesystem::create_directories(dir.path() / "folder.bkm");
  }
  std::string In(const std::string& relative) const { return (dir.path() / relative).string(); }
  // canonical resolves links and dots in the temporary path, and throws if the folder is not
  // there, so SetUp has to create it first.
  std::string Folder() const { return std::filesystem::canonical(dir.path() / "Data Files").string() + "/"; }
  TempDir dir;
};

TEST_F(CommandLineTest, BookmarkFileBecomesDirectoryAndBareName) {
  struct Case {
    std::vector<std::string> args;
    std::string file;
  };
  const std::vector<Case> cases = {
      {{In("Data Files/my.bkm")}, "my.bkm"},
      {{"\"" + In("Data Files/my.bkm") + "\""}, "my.bkm"},
      {{In("Data Files/Upper.BKM")}, "Upper.BKM"},
      {{In("Data Files/../Data Files/./my.bkm")}, "my.bkm"},
  };
  for (const auto& c : cases) {
    const auto request = ParseCommandLine(c.args);
    ASSERT_TRUE(request.bookmarkFile) << c.args[0];
    EXPECT_EQ(request.bookmarkFile->first, Folder());
    EXPECT_EQ(request.bookmarkFile->second, c.file);
    EXPECT_FALSE(request.startInTray);
  }
}

TEST_F(CommandLineTest, PathSplitIntoArgumentsIsJoinedAgain) {
  // An unquoted path with a space arrives as two arguments.
  const auto full = In("Data Files/my.bkm");
  // "Data" has four letters, so this is the index of the blank. Neither argument keeps it: one
  // ends in "Data", the other starts with "Files", and the parser has to put it back.
  const auto space = full.find("Data Files") + 4;
  const auto request = ParseCommandLine({full.substr(0, space), full.substr(space + 1)});
  ASSERT_TRUE(request.bookmarkFile);
  EXPECT_EQ(request.bookmarkFile->second, "my.bkm");
}

// Near misses count as nothing at all: "tb" differs from "TB" only in case, and a second argument
// spoils "TB".
TEST_F(CommandLineTest, IgnoredCommandLines) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"x"},
      {"\""},
      {"tb"},
      {"Tb"},
      {"TB", "extra"},
      {In("Data Files/missing.bkm")},
      {In("folder.bkm")},
      {In("Data Files/my.txt")},
      {"--help"},
  };
  for (const auto& args : cases) {
    const auto request = ParseCommandLine(args);
    EXPECT_FALSE(request.bookmarkFile) << (args.empty() ? "(none)" : args[0]);
    EXPECT_FALSE(request.startInTray) << (args.empty() ? "(none)" : args[0]);
  }
}

TEST_F(CommandLineTest, ExactlyTbStartsInTheTray) {
  EXPECT_TRUE(ParseCommandLine({"TB"}).startInTray);
  EXPECT_FALSE(ParseCommandLine({"TB"}).bookmarkFile);
}

}  // namespace
}  // namespace linkshelf

namespace linkshelf {
namespace {

// A later start hands over its arguments with the folder it was started
// in: a relative path is that folder's, an absolute one stays as it is.
TEST_F(CommandLineTest, RelativePathsAreTheStartingFoldersOwn) {
  struct Case {
    std::vector<std::string> args;
    std::string workingDirectory;
    bool found;
  };
  // The bare name is found from Data Files but not from its parent, so subfolders are not
  // searched.
  const std::vector<Case> cases = {
      {{"my.bkm"}, In("Data Files"), true},
      {{"\"my.bkm\""}, In("Data Files"), true},
      {{"Data Files/my.bkm"}, dir.path().string(), true},
      {{In("Data Files/my.bkm")}, "/nowhere", true},
      {{"my.bkm"}, dir.path().string(), false},
  };
  for (const auto& c : cases) {
    const auto request = ParseCommandLine(c.args, c.workingDirectory);
    EXPECT_EQ(request.bookmarkFile.has_value(), c.found) << c.args[0] << " in " << c.workingDirectory;
    if (request.bookmarkFile) {
      EXPECT_EQ(request.bookmarkFile->first, Folder()) << c.args[0];
    }
  }
  EXPECT_TRUE(ParseCommandLine({"TB"}, In("Data Files")).startInTray);
}

}  // namespace
}  // namespace linkshelf
