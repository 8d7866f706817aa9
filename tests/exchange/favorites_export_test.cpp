/*
 * Checks how bookmarks become shortcut files on a POSIX file system. FavoritesFromDataFile takes
 * the links out of the data file's text, SafeFileName turns categories and names into single path
 * components, and ExportFavorites writes one file per link and reports what failed. The tests work
 * in temporary folders and look at the result through Tree and Read, or send it back through the
 * import with Reimport. Several first plant obstacles, such as symbolic links, locked folders or
 * leftover temporaries, because the export must report or step round these and go on with the
 * remaining links.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "exchange/FavoritesExport.h"
#include "exchange/FavoritesTree.h"
#include "fakes/FakePorts.h"
#include "store/FileIO.h"

namespace linkshelf {
namespace {
namespace fs = std::filesystem;

// Opens in binary so that CR LF can be compared exactly. A file that cannot be opened gives an
// empty string, which fails a comparison with expected content.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// Every entry under `root`, relative to it, links not followed.
std::set<std::string> Tree(const fs::path& root) {
  // Folders are listed as well as files, so an expected set must name "News" beside
  // "News/Daily.url". A stray empty folder or temporary file therefore shows up as a difference.
  std::set<std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    entries.insert(entry.path().lexically_relative(root).string());
  return entries;
}

// What an import of every category folder gives, in a stable order.
std::vector<FavoriteLink> Reimport(const fs::path& favorites) {
  // Each category folder is handed over as a dropped item of its own, in the iterator's
  // unspecified order; the sort below makes the result comparable.
  std::vector<fs::path> folders;
  for (const auto& entry : fs::directory_iterator(favorites)) folders.push_back(entry.path());
  FavoritesScan scan = ScanDroppedPaths(folders);
  // The streamed part is evaluated only when the expectation fails, that is when `refused` has an
  // entry, so front() is not called on an empty list.
  EXPECT_TRUE(scan.refused.empty()) << scan.refused.front().path << ": " << scan.refused.front().reason;
  auto links = std::move(scan.shortcuts);
  std::sort(links.begin(), links.end(), [](const auto& a, const auto& b) {
    return std::tie(a.category, a.name, a.address) < std::tie(b.category, b.name, b.address);
  });
  return links;
}

TEST(SafeFileName, KeepsEveryNameOneComponentInsideItsFolder) {
  // Each row gives a raw name, an extension and the expected file name. In "../../x" the leading
  // dot and both slashes become "_" and the other dots stay, giving "_._.._x". A device name gets
  // its "_" before the first dot, so "lpt1.txt" becomes "lpt1_.txt". The row with control
  // characters passes a length of 6, because its NUL would otherwise end the string after "a".
  const struct {
    const char* what;
    std::string text;
    std::string extension;
    std::string name;
  } cases[] = {
      {"plain", "Daily News", ".url", "Daily News.url"},
      {"UTF-8 kept", "M\xC3\xBCller Caf\xC3\xA9", ".url", "M\xC3\xBCller Caf\xC3\xA9.url"},
      {"a slash", "a/b", ".url", "a_b.url"},
      {"climbing out", "../../x", "", "_._.._x"},
      {"dot", ".", "", "_"},
      {"dot dot", "..", "", "__"},
      {"hidden", ".profile", ".url", "_profile.url"},
      {"empty", "", ".url", "_.url"},
      {"empty folder", "", "", "_"},
      {"reserved by Windows", "a\\b:c*d?e\"f<g>h|i", ".url", "a_b_c_d_e_f_g_h_i.url"},
      {"control characters", std::string("a\0b\tc\x7F", 6), "", "a_b_c_"},
      {"trailing dot and blank", "name. ", ".url", "name__.url"},
      {"device name", "CON", ".url", "CON_.url"},
      {"device name in other case, with extension", "lpt1.txt", "", "lpt1_.txt"},
      {"not a device name", "CONSOLE", "", "CONSOLE"},
      {"question mark", "what?", ".url", "what_.url"},
  };
  // Trailing dots and blanks are replaced even when an extension follows them: "name. " with
  // ".url" gives "name__.url".
  for (const auto& c : cases) EXPECT_EQ(SafeFileName(c.text, c.extension), c.name) << c.what;
}

TEST(SafeFileName, CutsLongNamesOnACharacterBoundary) {
  std::string accents;
  // Each é takes two bytes, so cuts that keep whole characters fall on even byte counts.
  for (int i = 0; i < 150; ++i) accents += "\xC3\xA9";  // 300 bytes
  const std::string name = SafeFileName(accents, ".url");
  EXPECT_LE(name.size(), kMaxFileNameBytes);
  EXPECT_EQ(name.substr(name.size() - 4), ".url");
  // With ".url" taking 4 bytes, 251 would remain for the name. The cut steps back to 250, which is
  // 125 whole characters, and the full name has 254 bytes.
  EXPECT_EQ(name.size(), 4 + 250u);  // 251 bytes would split an é
  // Single-byte characters can be cut anywhere, so here the limit is reached exactly.
  EXPECT_EQ(SafeFileName(std::string(300, 'x')).size(), kMaxFileNameBytes);
  // A cut that ends in a blank would lose it on Windows.
  EXPECT_EQ(SafeFileName(std::string(250, 'x') + "  yyyyyyy", ".url"), std::string(250, 'x') + "_.url");
}

TEST(FavoritesFromDataFile, TakesTheRecordsAfterTheDivider) {
  // Mixes good records with lines to pass over: one that stands before the divider, a blank one,
  // "broken line", and a last one that stops too early and has no line end.
  const std::string file =
      "News?>>\r\nSearch?>>\r\n>>not>a>record\r\nLinks-\r\nSearch>>Finder>https://f/>Web search>>12/24/98>>>>\r\n"
      "\r\nNews>>Daily Paper>https://d/?a>>>12/26/98>>>>\r\nbroken line\r\nNews>>No Address>>desc>>1/1/99>>>>\r\n"
      "x>>only one>";
  // The record without an address is kept with an empty one. Leaving it out here would hide it
  // from the export, which is the step that reports it as not written.
  const std::vector<FavoriteLink> expected = {
      {"Search", "Finder", "https://f/"},
      {"News", "Daily Paper", "https://d/?a"},
      {"News", "No Address", ""},
  };
  EXPECT_EQ(FavoritesFromDataFile(file), expected);
  // Without a "Links-" line even a well-formed record is not taken.
  EXPECT_TRUE(FavoritesFromDataFile("Search>>Finder>https://f/>>>1/1/99>>>>\r\n").empty());  // no divider
}

TEST(ExportFavorites, WritesOneTwoLineFilePerBookmarkInItsCategoryFolder) {
  fakes::TempDir dir;
  // None of the folders below the temporary one exist yet, so the export has to make the whole
  // chain.
  const fs::path favorites = dir.path() / "share/linkshelf/Favorites";
  const std::vector<FavoriteLink> links = {{"News", "Daily", "https://news.example/today"},
                                           {"Tools", "Mail", "https://mail.example/"}};
  const ExportReport report = ExportFavorites(favorites, links);
  EXPECT_TRUE(report.ok());
  EXPECT_EQ(report.written, 2u);
  EXPECT_EQ(Tree(favorites), (std::set<std::string>{"News", "News/Daily.url", "Tools", "Tools/Mail.url"}));
  // The exact bytes matter: a section line and a URL line, each ended by CR LF.
  EXPECT_EQ(Read(favorites / "News/Daily.url"), "[InternetShortcut]\r\nURL=https://news.example/today\r\n");
  EXPECT_EQ(Read(favorites / "Tools/Mail.url"), "[InternetShortcut]\r\nURL=https://mail.example/\r\n");

  // Again, with other addresses: the same files, replaced; a stranger's file stays.
  std::ofstream(favorites / "News/Mine.url") << "[InternetShortcut]\r\nURL=https://mine/\r\n";
  // Holds only one of the two earlier links. Tools/Mail.url must still be there afterwards, since
  // an export adds and replaces but does not remove bookmarks that are no longer listed.
  const std::vector<FavoriteLink> again = {{"News", "Daily", "https://news.example/tomorrow"}};
  EXPECT_TRUE(ExportFavorites(favorites, again).ok());
  EXPECT_EQ(Read(favorites / "News/Daily.url"), "[InternetShortcut]\r\nURL=https://news.example/tomorrow\r\n");
  // "Daily (2).url" is absent: a file left by an earlier export is overwritten, and numbers are
  // given only when two links of the same run meet.
  EXPECT_EQ(Tree(favorites),
            (std::set<std::string>{"News", "News/Daily.url", "News/Mine.url", "Tools", "Tools/Mail.url"}));
}

TEST(ExportFavorites, KeepsBookmarksWhoseFileNamesMeet) {
  fakes::TempDir dir;
  // Names are compared without regard to case, and after cleaning. "news/daily" meets
  // "News/Daily", so it goes into the folder News as "daily (2)", and the third link becomes
  // "Daily (3)". The link really called "Daily (2)" then finds that name taken and becomes "Daily
  // (2) (2)". "a/b" is cleaned to "a_b", so the true "a_b" gets the number.
  const std::vector<FavoriteLink> links = {
      {"News", "Daily", "https://1/"},     {"news", "daily", "https://2/"}, {"News", "Daily", "https://3/"},
      {"News", "Daily (2)", "https://4/"}, {"News", "a/b", "https://5/"},   {"News", "a_b", "https://6/"},
  };
  const ExportReport report = ExportFavorites(dir.path(), links);
  EXPECT_TRUE(report.ok());
  EXPECT_EQ(report.written, links.size());
  // The spelling of the first link decides the folder's name, while each file keeps its own
  // spelling.
  EXPECT_EQ(Tree(dir.path()),
            (std::set<std::string>{"News", "News/Daily.url", "News/daily (2).url", "News/Daily (3).url",
                                   "News/Daily (2) (2).url", "News/a_b.url", "News/a_b (2).url"}));
  EXPECT_EQ(Read(dir.path() / "News/Daily (3).url"), "[InternetShortcut]\r\nURL=https://3/\r\n");
}

TEST(ExportFavorites, ImportGivesBackEveryCategoryNameAndAddress) {
  fakes::TempDir dir;
  // The import reads names back from the file names, so every name here must be one that
  // SafeFileName leaves alone. One like "what?" would return as "what_" and could not be compared.
  std::vector<FavoriteLink> links = {
      {"News", "Daily News", "https://daily.example/today?edition=uk&page=front"},
      {"News", "Tech & Science", "https://tech.example/?topic=science&sort=new"},
      {"Caf\xC3\xA9 & Cuisine", "M\xC3\xBCller Caf\xC3\xA9", "http://www.m\xC3\xBCller-caf\xC3\xA9.example/"},
      {"Tools.old", "Archived", "https://archive.example/2009/"},
      {"Launch", "Party \xF0\x9F\x9A\x80", "https://party.example/"},
  };
  ASSERT_TRUE(ExportFavorites(dir.path(), links).ok());
  // Must be the same order as in Reimport, as the two lists are compared element by element.
  std::sort(links.begin(), links.end(), [](const auto& a, const auto& b) {
    return std::tie(a.category, a.name, a.address) < std::tie(b.category, b.name, b.address);
  });
  EXPECT_EQ(Reimport(dir.path()), links);
}

TEST(ExportFavorites, HostileNamesStayInsideTheFolder) {
  fakes::TempDir dir;
  const fs::path favorites = dir.path() / "Favorites";
  const std::string longName(300, 'n');
  // Categories and names try to climb out, to start at the root, to be empty, too long or
  // reserved. Some meet once cleaned: "." and "" both give the folder "_", where "dot.url" and
  // "_.url" lie side by side. The addresses are all different, so each link can be recognised
  // again at the end.
  const std::vector<FavoriteLink> links = {
      {"../../x", "escape", "https://1/"}, {"News", "../../../y", "https://2/"}, {"a/b", "c/d", "https://3/"},
      {".", "dot", "https://4/"},          {"..", "dotdot", "https://5/"},       {"", "", "https://6/"},
      {"News", longName, "https://7/"},    {"CON", "CON", "https://8/"},         {"News", "what?", "https://9/"},
      {"/etc", "passwd", "https://10/"},
  };
  const ExportReport report = ExportFavorites(favorites, links);
  EXPECT_TRUE(report.ok()) << report.failures.front().reason;
  // Nothing beside the Favorites folder, and every file one level down in it.
  EXPECT_EQ(Tree(dir.path()).count("x"), 0u);
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    // A path outside Favorites would start with ".." here. The Favorites folder itself gives ".",
    // which passes.
    const fs::path relative = entry.path().lexically_relative(favorites);
    ASSERT_FALSE(relative.empty() || *relative.begin() == "..") << entry.path();
    if (entry.is_regular_file()) {
      ++files;
      // Two components mean one category folder and one file name; a slash that survived cleaning
      // would add a third.
      EXPECT_EQ(std::distance(relative.begin(), relative.end()), 2) << relative;
      EXPECT_LE(entry.path().filename().string().size(), kMaxFileNameBytes);
    }
  }
  EXPECT_EQ(files, links.size());
  // Each comes back under its cleaned names with its address intact.
  std::set<std::string> addresses;
  for (const auto& link : Reimport(favorites)) addresses.insert(link.address);
  // The addresses go into a set, so the count is reached only if no link was lost or overwritten
  // by another.
  EXPECT_EQ(addresses.size(), links.size());
}

TEST(ExportFavorites, NeverWritesThroughASymbolicLink) {
  fakes::TempDir dir;
  const fs::path favorites = dir.path() / "Favorites";
  const fs::path outside = dir.path() / "Outside";
  fs::create_directories(favorites / "News");
  fs::create_directories(outside);
  // Two kinds of link are planted: a category folder that leads outside, and a shortcut file that
  // points at a file outside. The first must be refused and the second replaced, since following
  // either would write into Outside.
  fs::create_directory_symlink(outside, favorites / "Evil");
  std::ofstream(outside / "secret") << "keep me";
  fs::create_symlink(outside / "secret", favorites / "News/Daily.url");
  // "evil" meets "Evil" when case is ignored, so it leads to the same planted folder link and must
  // be refused as well. "After" shows that the export goes on past the refusals.
  const std::vector<FavoriteLink> links = {{"Evil", "planted", "https://1/"},
                                           {"News", "Daily", "https://2/"},
                                           {"evil", "again", "https://3/"},
                                           {"News", "After", "https://4/"}};
  const ExportReport report = ExportFavorites(favorites, links);
  EXPECT_EQ(report.written, 2u);
  ASSERT_EQ(report.failures.size(), 2u);
  EXPECT_EQ(report.failures[0].link.name, "planted");
  EXPECT_EQ(report.failures[1].link.name, "again");
  EXPECT_NE(report.failures[0].reason.find("symbolic link"), std::string::npos);
  // The folder must hold nothing new, and the unchanged text below shows that the write to Daily
  // did not pass through its link.
  EXPECT_EQ(Tree(outside), std::set<std::string>{"secret"});
  EXPECT_EQ(Read(outside / "secret"), "keep me");
  // The planted link is replaced by the shortcut itself.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(favorites / "News/Daily.url")));
  EXPECT_EQ(Read(favorites / "News/Daily.url"), "[InternetShortcut]\r\nURL=https://2/\r\n");
}

TEST(ExportFavorites, GoesOnAfterABookmarkItCannotWrite) {
  fakes::TempDir dir;
  fs::create_directories(dir.path() / "News/Blocked.url");  // a folder where the file would go
  std::ofstream(dir.path() / "Plain") << "a file where a category folder would go";
  // Four links fail for different reasons: a folder in the file's place, a file in the folder's
  // place, no address, and an address with a line break. That last one would add an IconFile line
  // of its own to the shortcut.
  const std::vector<FavoriteLink> links = {
      {"News", "Blocked", "https://1/"},
      {"Plain", "x", "https://2/"},
      {"News", "Empty", ""},
      {"News", "Broken", "https://3/\r\nIconFile=x"},
      {"News", "Fine", "https://4/"},
  };
  const ExportReport report = ExportFavorites(dir.path(), links);
  EXPECT_EQ(report.written, 1u);
  std::vector<std::string> failed;
  for (const auto& failure : report.failures) {
    failed.push_back(failure.link.name);
    EXPECT_FALSE(failure.reason.empty()) << failure.link.name;
  }
  // Failures are listed in the order of the links, each with a reason, and the good link at the
  // end is still written.
  EXPECT_EQ(failed, (std::vector<std::string>{"Blocked", "x", "Empty", "Broken"}));
  EXPECT_EQ(Read(dir.path() / "News/Fine.url"), "[InternetShortcut]\r\nURL=https://4/\r\n");
  // No temporary file is left behind by a failed rename.
  EXPECT_EQ(Tree(dir.path() / "News"), (std::set<std::string>{"Blocked.url", "Fine.url"}));
}

TEST(ExportFavorites, ReportsAFolderItMayNotWriteInto) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  fakes::TempDir dir;
  fs::create_directories(dir.path() / "Locked");
  // Reading and entering stay allowed, so the folder can be found, but no file can be created in
  // it.
  fs::permissions(dir.path() / "Locked", fs::perms::owner_read | fs::perms::owner_exec);
  const std::vector<FavoriteLink> links = {{"Locked", "a", "https://1/"}, {"Open", "b", "https://2/"}};
  const ExportReport report = ExportFavorites(dir.path(), links);
  // Comes before the assertions, because a failed ASSERT leaves the test at once and the folder
  // would stay locked.
  fs::permissions(dir.path() / "Locked", fs::perms::owner_all);
  EXPECT_EQ(report.written, 1u);
  ASSERT_EQ(report.failures.size(), 1u);
  EXPECT_EQ(report.failures[0].link.name, "a");
}

TEST(ExportFavorites, SaysWhenTheFavoritesFolderCannotBeMade) {
  fakes::TempDir dir;
  std::ofstream(dir.path() / "file") << "x";
  const std::vector<FavoriteLink> links = {{"News", "a", "https://1/"}};
  // Three ways to have no folder: an empty path, a path taken by a file, and a path below a file.
  // The error belongs to the whole export, so it is in `folderError` and not counted against a
  // link.
  for (const fs::path& favorites : {fs::path(), dir.path() / "file", dir.path() / "file/Favorites"}) {
    const ExportReport report = ExportFavorites(favorites, links);
    EXPECT_FALSE(report.folderError.empty()) << favorites;
    EXPECT_EQ(report.written, 0u);
  }
}

// A killed export's temporaries go with the next export into that folder:
// only the export's own, and only once their writer has ended. A running
// writer's (its process alive, or its lock held) and anything else stay.
TEST(ExportFavorites, RemovesOnlyTheTemporariesThatEndedWritersLeft) {
  fakes::TempDir dir;
  const fs::path news = dir.path() / "News";
  fs::create_directories(news);
  // Produces a process number whose owner has certainly ended. The child leaves through _exit, so
  // it runs no clean-up of the test program it was copied from.
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ASSERT_GT(ended, 0);
  // Waiting also removes the ended child from the process table; until then its number would still
  // look like that of an existing process.
  ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
  const std::string mine = std::to_string(::getpid());
  const std::string gone = std::to_string(ended);
  // The flag says whether the file must survive. The export's own names carry a process number and
  // ten lowercase letters or digits, so the upper-case variant is a stranger's and stays. Names
  // without a process number cannot be checked against a running writer, so their age decides.
  const std::vector<std::pair<std::string, bool>> files = {
      {".linkshelf-" + gone + "-abcdefghij.tmp", false},     // its writer has ended
      {".linkshelf-" + mine + "-abcdefghij.tmp", true},      // its writer runs
      {".linkshelf-0123456789ab.tmp", false},                // an earlier build's, long untouched
      {".linkshelf-ba9876543210.tmp", true},                 // an earlier build's, just written
      {".linkshelf-" + gone + "-abcdefghij.tmp.bak", true},  // not one of ours
      {".linkshelf-" + gone + "-ABCDEFGHIJ.tmp", true},
      {".linkshelf-notes.tmp", true},
      {"draft.tmp", true},
  };
  for (const auto& [name, stays] : files) std::ofstream(news / name) << "half";
  // Backdates just one of the two files without a process number, so that age is what tells them
  // apart.
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(news / ".linkshelf-0123456789ab.tmp", old);
  fs::create_directory(news / (".linkshelf-" + gone + "-0000000000.tmp"));  // a folder is never removed
  // One whose process is gone but whose lock is still held: a writer in
  // another process namespace.
  const fs::path locked = news / (".linkshelf-" + gone + "-lockedlock.tmp");
  std::ofstream(locked) << "half";
  // The descriptor stays open until after the export, because closing it would release the lock
  // and make the file look abandoned.
  const int fd = ::open(locked.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_TRUE(LockTemporary(fd));

  const std::vector<FavoriteLink> links = {{"News", "Daily", "https://daily.example/"}};
  ASSERT_TRUE(ExportFavorites(dir.path(), links).ok());
  ::close(fd);
  // Starts with what stays besides the flagged files: the new shortcut, the folder named like a
  // temporary, and the locked file.
  std::set<std::string> expected = {"News", "News/Daily.url", "News/.linkshelf-" + gone + "-0000000000.tmp",
                                    "News/" + locked.filename().string()};
  for (const auto& [name, stays] : files)
    if (stays) expected.insert("News/" + name);
  EXPECT_EQ(Tree(dir.path()), expected);
}

// The shortcut files are the collection: never more open than the data file.
TEST(ExportFavorites, TheFilesAreNeverMoreOpenThanTheCeiling) {
  fakes::TempDir dir;
  const std::vector<FavoriteLink> links = {{"News", "Daily", "https://daily.example/"}};
  // Under this mask a new file would usually be 0644, so a result of 0600 must come from the
  // ceiling argument. The mask belongs to the whole process and is put back before anything is
  // asserted.
  const mode_t previous = ::umask(022);
  const ExportReport report = ExportFavorites(dir.path(), links, 0600);
  ::umask(previous);
  ASSERT_TRUE(report.ok());
  EXPECT_EQ(static_cast<unsigned>(fs::status(dir.path() / "News" / "Daily.url").permissions()), 0600u);
}

TEST(DefaultFavoritesFolder, FollowsTheBaseDirectoryRules) {
  // An absolute data folder wins. An empty or relative one is ignored, and the home folder with
  // ".local/share" takes its place. If the home folder is not absolute either, there is no answer,
  // rather than a path that depends on the working directory.
  const struct {
    FavoritesEnvironment env;
    std::optional<fs::path> folder;
  } cases[] = {
      {{"/data", "/home/u"}, fs::path("/data/linkshelf/Favorites")},
      {{"", "/home/u"}, fs::path("/home/u/.local/share/linkshelf/Favorites")},
      {{"relative/data", "/home/u"}, fs::path("/home/u/.local/share/linkshelf/Favorites")},
      {{"", ""}, std::nullopt},
      {{"", "relative"}, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DefaultFavoritesFolder(c.env), c.folder) << c.env.xdgDataHome << "|" << c.env.home;
}

}  // namespace
}  // namespace linkshelf
