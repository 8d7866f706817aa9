/*
 * Checks how dropped files and folders are turned into bookmarks. Each test builds a small tree,
 * or takes the sample one, and passes paths to ScanDroppedPaths, which returns the shortcuts it
 * could read and the entries it refused with a reason. Both lists are compared in order, since the
 * order of the walk is part of what is promised. A shortcut takes its category from the folder
 * directly around it. Entries that are plainly no shortcuts are passed over in silence during a
 * walk, so the tests also check that nothing unexpected was refused.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "exchange/FavoritesTree.h"
#include "fakes/FakePorts.h"
#include "support/ExpectedFavorites.h"

namespace linkshelf {
namespace {
namespace fs = std::filesystem;

const fs::path kFixtures = LINKSHELF_FIXTURES;

// Makes the missing parent folders first, so a test can lay out a deep tree by its files alone.
// The stream is closed when the statement ends, before a scan can read the file.
void Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Shortcut(const std::string& address) { return "[InternetShortcut]\r\nURL=" + address + "\r\n"; }

using testing::ReadExpectedFavorites;

// Keeps the order in which entries were refused and leaves out the reasons, whose wording is
// checked only where it matters.
std::vector<fs::path> RefusedPaths(const FavoritesScan& scan) {
  std::vector<fs::path> paths;
  for (const auto& refused : scan.refused) paths.push_back(refused.path);
  return paths;
}

TEST(ScanDroppedPaths, ImportsTheSampleFavoritesTreeWhole) {
  const auto expected = ReadExpectedFavorites(kFixtures / "favorites-expected.json");
  // Guards the comparison below: an expectation file that was read as empty would otherwise prove
  // little.
  ASSERT_EQ(expected.size(), 9u);
  const FavoritesScan scan = ScanDroppedPaths({kFixtures / "favorites"});
  EXPECT_EQ(scan.shortcuts, expected);
  // desktop.ini and Readme.txt are no shortcuts and pass without a word; the
  // shortcut without an address is the one refusal.
  EXPECT_EQ(RefusedPaths(scan), std::vector<fs::path>{kFixtures / "favorites/Misc/No Address.url"});
}

TEST(ScanDroppedPaths, TakesEachDroppedItemOnItsOwn) {
  // Items are handled in the order they were dropped. A single file gets its category from the
  // folder it lies in, so News/Page.URL gives "News" although that folder was not dropped.
  const fs::path tree = kFixtures / "favorites";
  const FavoritesScan scan = ScanDroppedPaths({tree / "News/Page.URL", tree / "Readme.txt", tree / "Tools.old/",
                                               tree / "does-not-exist.url", tree / "Links/Daily News.url"});
  const std::vector<ImportedShortcut> expected = {
      {"News", "Page", "https://capital.example/index.html"},
      {"Tools.old", "Archived", "https://archive.example/2009/"},
      {"Links", "Daily News", "https://daily.example/today?edition=uk&page=front"},
  };
  EXPECT_EQ(scan.shortcuts, expected);
  // A text file dropped by itself is refused by name, while the same file met during a walk passes
  // without a word.
  EXPECT_EQ(RefusedPaths(scan), (std::vector<fs::path>{tree / "Readme.txt", tree / "does-not-exist.url"}));
}

TEST(ScanDroppedPaths, WalksEveryFolderFilesFirstByNameIgnoringCase) {
  fakes::TempDir dir;
  const fs::path top = dir.path() / "Top";
  Write(top / "b.url", Shortcut("https://b/"));
  Write(top / "A.url", Shortcut("https://a/"));
  Write(top / "c.URL", Shortcut("https://c/"));
  Write(top / "zeta/z.url", Shortcut("https://z/"));
  Write(top / "Alpha/Inner/deep.url", Shortcut("https://deep/"));
  Write(top / "Alpha/one.url", Shortcut("https://one/"));
  Write(top / "beta.d/x.url", Shortcut("https://x/"));
  Write(top / "Empty/Nested/n.url", Shortcut("https://n/"));
  Write(top / "link.desktop", "[Desktop Entry]\nType=Link\nName=Docs Page\nURL=https://docs/\n");
  Write(top / "app.desktop", "[Desktop Entry]\nType=Application\nExec=app\n");
  Write(top / ".hidden.url", Shortcut("https://hidden/"));
  Write(top / ".git/h.url", Shortcut("https://hidden-folder/"));
  Write(top / "notes.txt", "not a shortcut");
  const FavoritesScan scan = ScanDroppedPaths({top});
  // In Top the files come first, A, b, c and then link.desktop, which takes its name "Docs Page"
  // from its Name entry. The folders follow as Alpha, beta.d, Empty and zeta, and Alpha's own file
  // comes before its subfolder Inner. Empty has no shortcut of its own and shows only through
  // Nested.
  const std::vector<ImportedShortcut> expected = {
      {"Top", "A", "https://a/"},       {"Top", "b", "https://b/"},
      {"Top", "c", "https://c/"},       {"Top", "Docs Page", "https://docs/"},
      {"Alpha", "one", "https://one/"}, {"Inner", "deep", "https://deep/"},
      {"beta.d", "x", "https://x/"},    {"Nested", "n", "https://n/"},
      {"zeta", "z", "https://z/"},
  };
  EXPECT_EQ(scan.shortcuts, expected);
  // The hidden file, the hidden folder and notes.txt leave no trace. A .desktop file can be a
  // link, so one that starts an application is reported.
  ASSERT_EQ(scan.refused.size(), 1u);
  EXPECT_EQ(scan.refused[0].path, top / "app.desktop");
}

TEST(ScanDroppedPaths, StaysInTheTreeWithSymbolicLinks) {
  fakes::TempDir dir;
  const fs::path top = dir.path() / "Top";
  const fs::path outside = dir.path() / "Outside";
  Write(top / "Sub/s.url", Shortcut("https://s/"));
  Write(outside / "o.url", Shortcut("https://outside/"));
  Write(outside / "target.url", Shortcut("https://linked-file/"));
  // Loop leads back to the top, so a walk that followed it would not end; Away leads out of the
  // tree.
  fs::create_directory_symlink(top, top / "Sub/Loop");
  fs::create_directory_symlink(outside, top / "Away");
  fs::create_symlink(outside / "target.url", top / "Sub/linked.url");
  fs::create_symlink(dir.path() / "nothing.url", top / "dangling.url");
  const FavoritesScan scan = ScanDroppedPaths({top});
  // A link to a file is followed, unlike a link to a folder. The bookmark takes its name and
  // category from where the link lies, "linked" in "Sub", and only the address from the target.
  const std::vector<ImportedShortcut> expected = {{"Sub", "linked", "https://linked-file/"},
                                                  {"Sub", "s", "https://s/"}};
  EXPECT_EQ(scan.shortcuts, expected);
  EXPECT_EQ(RefusedPaths(scan), (std::vector<fs::path>{top / "Away", top / "dangling.url", top / "Sub/Loop"}));
  // A link dropped by the user is followed: it is what they chose.
  EXPECT_EQ(ScanDroppedPaths({top / "Away"}).shortcuts.size(), 2u);
}

TEST(ScanDroppedPaths, RefusesWhatCannotBeAShortcut) {
  fakes::TempDir dir;
  const fs::path top = dir.path() / "Top";
  // The content starts as a valid shortcut; the blanks alone push it over the limit, so size is
  // the one ground for refusal.
  Write(top / "big.url", Shortcut("https://big/") + std::string(kMaxShortcutFileBytes, ' '));
  fs::create_directories(top / "folder.url");
  Write(top / "folder.url/inside.url", Shortcut("https://inside/"));
  const FavoritesScan scan = ScanDroppedPaths({top});
  // A folder named like a shortcut is still a folder.
  EXPECT_EQ(scan.shortcuts, (std::vector<ImportedShortcut>{{"folder.url", "inside", "https://inside/"}}));
  ASSERT_EQ(scan.refused.size(), 1u);
  EXPECT_EQ(scan.refused[0].path, top / "big.url");
  EXPECT_EQ(scan.refused[0].reason, "it is too large to be a shortcut");
}

TEST(ScanDroppedPaths, ReportsFilesAndFoldersItCannotRead) {
  // Permissions do not hold root back, so the locked entries would be read and the test would fail
  // for no good reason.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file whatever its permissions";
  fakes::TempDir dir;
  const fs::path top = dir.path() / "Top";
  Write(top / "locked.url", Shortcut("https://locked/"));
  Write(top / "Closed/c.url", Shortcut("https://closed/"));
  Write(top / "open.url", Shortcut("https://open/"));
  fs::permissions(top / "locked.url", fs::perms::none);
  fs::permissions(top / "Closed", fs::perms::none);
  const FavoritesScan scan = ScanDroppedPaths({top});
  // The folder is opened again before the checks, so that its content can be removed when the test
  // is over.
  fs::permissions(top / "Closed", fs::perms::owner_all);
  EXPECT_EQ(scan.shortcuts, (std::vector<ImportedShortcut>{{"Top", "open", "https://open/"}}));
  // The unreadable file comes before the unreadable folder, as files precede folders in the walk.
  EXPECT_EQ(RefusedPaths(scan), (std::vector<fs::path>{top / "locked.url", top / "Closed"}));
}

TEST(ScanDroppedPaths, NamesADroppedFolderByItsOwnNameHoweverWritten) {
  fakes::TempDir dir;
  Write(dir.path() / "News/a.url", Shortcut("https://a/"));
  const fs::path previous = fs::current_path();
  fs::current_path(dir.path() / "News");
  // The scan must run while the working directory is still News, since "." and "a.url" mean
  // nothing elsewhere. The directory is shared by the whole process and is put back right after.
  const FavoritesScan relative = ScanDroppedPaths({".", "a.url"});
  fs::current_path(previous);
  const std::vector<ImportedShortcut> expected = {{"News", "a", "https://a/"}};
  // No folder "x" exists, so the last spelling works only if "x/.." is resolved in the text of the
  // path before the file system is asked.
  for (const fs::path& written : {dir.path() / "News/", dir.path() / "News/.", dir.path() / "x/../News"})
    EXPECT_EQ(ScanDroppedPaths({written}).shortcuts, expected) << written;
  // The file is reached twice, through its folder and by itself, and is listed twice: the scan
  // does not remove duplicates.
  EXPECT_EQ(relative.shortcuts, (std::vector<ImportedShortcut>{expected[0], expected[0]}));
}

TEST(ScanDroppedPaths, FileNamesThatAreNotUtf8BecomeUtf8) {
  fakes::TempDir dir;
  // The bytes E9 and FC are é and ü in Latin-1 and are not valid UTF-8 here. They come back as C3
  // A9 and C3 BC, in the category as well as in the name.
  Write(dir.path() / "Caf\xE9" / "M\xFCller.url", Shortcut("https://m/"));
  const FavoritesScan scan = ScanDroppedPaths({dir.path() / "Caf\xE9"});
  EXPECT_EQ(scan.shortcuts, (std::vector<ImportedShortcut>{{"Caf\xC3\xA9", "M\xC3\xBCller", "https://m/"}}));
}

TEST(ScanDroppedPaths, DeepTreesDoNotExhaustTheStack) {
  fakes::TempDir dir;
  fs::path deep = dir.path() / "d";
  // Makes 301 folders, one inside the other, with the single shortcut at the bottom.
  for (int i = 0; i < 300; ++i) deep /= "d";
  Write(deep / "bottom.url", Shortcut("https://bottom/"));
  const FavoritesScan scan = ScanDroppedPaths({dir.path() / "d"});
  EXPECT_TRUE(scan.shortcuts.empty());
  // The walk gives up at one point and reports it once, not once for each level on the way back.
  ASSERT_EQ(scan.refused.size(), 1u);
  EXPECT_EQ(scan.refused[0].reason, "its folders are nested too deeply");
}

}  // namespace
}  // namespace linkshelf
