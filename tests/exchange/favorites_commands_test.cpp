/*
 * Runs the favorites import and export against a data file on disk and checks what the user is
 * told and what the file then holds. An import test hands a drop to ImportDrop, which writes the
 * data file and returns a report; ShowImportSummary turns that report into a message kept in
 * `dialogs`. An export test fills the data file first, sets `folders.favorites`, and lets
 * ExportFavoritesCommand read the one and write below the other. The results are read back from
 * the file's bytes through RecordsOf and LinksOf, so the tests judge stored text and not objects
 * in memory. Messages pile up within a test, so counts include earlier ones.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "exchange/FavoritesCommands.h"
#include "exchange/FavoritesExport.h"
#include "fakes/DataFileFixture.h"
#include "fakes/FakeSpecialFolders.h"
#include "store/Record.h"
#include "support/ExpectedFavorites.h"

namespace linkshelf {
namespace {

namespace fs = std::filesystem;
using fakes::CrLf;

const fs::path kFixtures = LINKSHELF_FIXTURES;

// The data file's records after the divider.
std::vector<Record> RecordsOf(const std::string& bytes) {
  // Splits the bytes at CR LF by hand and keeps what ParseRecordLine accepts. Blank or malformed
  // lines yield no record and are passed over silently, so a test that expects a record has to
  // compare the whole list.
  std::vector<Record> records;
  bool afterDivider = false;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find("\r\n", start);
    // The last line may lack its CR LF. It then runs to the end of the bytes, and the step below
    // moves `start` past the size, which ends the loop.
    if (end == std::string::npos) end = bytes.size();
    const std::string line = bytes.substr(start, end - start);
    start = end + 2;
    // The whole line has to match: "Links-" opens the records, while the "-Links-" that SetUp
    // writes does not, so an untouched file gives an empty list.
    if (line == "Links-") afterDivider = true;
    // A line with "?>>" declares a category, as in "News?>>", and is not a record.
    if (!afterDivider || line.find("?>>") != std::string::npos) continue;
    if (auto record = ParseRecordLine(line)) records.push_back(*record);
  }
  return records;
}

// Takes a copy, so the caller's list keeps its order. Ordering by category, then name, then
// address lets two lists be compared whatever order the file or the folder walk gave them.
std::vector<FavoriteLink> Sorted(std::vector<FavoriteLink> links) {
  std::sort(links.begin(), links.end(), [](const auto& a, const auto& b) {
    return std::tie(a.category, a.name, a.address) < std::tie(b.category, b.name, b.address);
  });
  return links;
}

// Drops dates and descriptions, because a shortcut file holds neither; a test that cares about
// them looks at the records themselves.
std::vector<FavoriteLink> LinksOf(const std::vector<Record>& records) {
  std::vector<FavoriteLink> links;
  for (const Record& r : records) links.push_back({r.category, r.name, r.address});
  return Sorted(links);
}

// Ties the data file fixture to gtest's set-up. `folders.favorites` starts without a value, which
// the test of an export without a favorites folder depends on.
struct CommandsTest : ::testing::Test, fakes::DataFileFixture {
  fakes::FixedSpecialFolders folders;
  void SetUp() override { Write("-Links-\r\n"); }
};

// The sample tree holds ten shortcuts as far as the report goes: nine are stored and one, without
// an address, is refused. The date passed to ImportDrop must appear in each stored record.
TEST_F(CommandsTest, ASampleTreeDropImportsAsOneBatchWithOneSummary) {
  DroppedItems drop;
  drop.files = {kFixtures / "favorites"};
  const ImportReport report = ImportDrop(file, drop, "Favorites", "05/06/26");
  ShowImportSummary(dialogs, report);

  const std::vector<Record> records = RecordsOf(Content());
  EXPECT_EQ(LinksOf(records), Sorted(testing::ReadExpectedFavorites(kFixtures / "favorites-expected.json")));
  for (const Record& r : records) {
    EXPECT_EQ(r.addDate, "05/06/26");
    EXPECT_EQ(r.description, "");
  }
  EXPECT_EQ(report.imported(), 9u);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  const fakes::Message& summary = dialogs.messages[0];
  EXPECT_EQ(summary.title, "Import Internet Explorer Favorites");
  EXPECT_EQ(summary.text, "9 bookmarks were imported. 1 item was not added. The details list each with the reason.");
  // rfind with position 0 can match only at the very start, so this is a prefix test: the first
  // detail line begins with the refused path, and the reason after it is left open.
  EXPECT_EQ(summary.details.rfind((kFixtures / "favorites/Misc/No Address.url").string() + ": ", 0), 0u)
      << summary.details;
}

// A shortcut's ">" is another program's text: stored with a stand-in, and
// listed as changed beside what could not be added.
TEST_F(CommandsTest, ChangedBookmarksAndStrayEntriesAreListedInTheOneSummary) {
  fakes::TempDir tree;
  const fs::path news = tree.path() / "News";
  fs::create_directories(news);
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before the import reads it.
  std::ofstream(news / "Good.url", std::ios::binary) << "[InternetShortcut]\r\nURL=https://good.example/\r\n";
  std::ofstream(news / "Bad.url", std::ios::binary) << "[InternetShortcut]\r\nURL=https://bad.example/a>b\r\n";
  DroppedItems drop;
  drop.files = {news};
  // A dropped link is written address first, the reverse of FavoriteLink's name and address. It
  // has no folder to name its category, so it lands in the "Favorites" passed to ImportDrop, while
  // files from the folder land in "News".
  drop.links = {{"https://web.example/", "From the browser"}};
  drop.ignored = {"mailto:someone@example.org"};
  ShowImportSummary(dialogs, ImportDrop(file, drop, "Favorites", "05/06/26"));

  // ">" separates the fields of a record, so "a>b" is stored as "a%3Eb"; left raw, it would end
  // the address at "a".
  EXPECT_EQ(LinksOf(RecordsOf(Content())),
            (std::vector<FavoriteLink>{{"Favorites", "From the browser", "https://web.example/"},
                                       {"News", "Bad", "https://bad.example/a%3Eb"},
                                       {"News", "Good", "https://good.example/"}}));
  ASSERT_EQ(dialogs.messages.size(), 1u);
  // The changed bookmark counts among the three imported, and the mailto entry is the one not
  // added. In the details the entry not added comes before the changed one.
  EXPECT_EQ(dialogs.messages[0].text, std::string("3 bookmarks were imported. 1 of them was ") + kChangedReason +
                                          ". 1 item was not added. The details list each with the reason.");
  EXPECT_EQ(dialogs.messages[0].icon, MsgIcon::Exclamation);
  EXPECT_EQ(dialogs.messages[0].details,
            std::string("mailto:someone@example.org: it is neither a file of this computer nor a web address\n"
                        "Bad <https://bad.example/a%3Eb>: ") +
                kChangedReason);
}

TEST_F(CommandsTest, AnEmptyDropSaysSoAndAFileThatCannotBeReadIsReportedOnce) {
  ShowImportSummary(dialogs, ImportDrop(file, DroppedItems{}, "Favorites", "05/06/26"));
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, "The drop held no shortcut files, folders or web links. Nothing was imported.");

  // A folder where the data file should be: it cannot be read.
  fs::remove(path());
  fs::create_directory(path());
  DroppedItems drop;
  drop.links = {{"https://web.example/", "Web"}};
  // The link itself is fine, so the zero below can come only from the data file that cannot be
  // read.
  const ImportReport report = ImportDrop(file, drop, "Favorites", "05/06/26");
  ShowImportSummary(dialogs, report);
  EXPECT_EQ(report.imported(), 0u);
  // The message about the empty drop is still in the list, so the failure is the second one, at
  // index 1.
  ASSERT_EQ(dialogs.messages.size(), 2u);
  EXPECT_NE(dialogs.messages[1].text.find("could not read the bookmark file " + path().string()), std::string::npos)
      << dialogs.messages[1].text;
}

// The names are chosen to pass through a file name unchanged: accents, "&" and a dot inside a
// folder name. Descriptions and dates differ between the records but are lost on export, and
// LinksOf leaves them out of the comparison.
TEST_F(CommandsTest, ExportThenImportGivesBackEveryCategoryNameAndAddress) {
  Write(CrLf(
      {"News?>>", "Caf\xC3\xA9 & Cuisine?>>", "Tools.old?>>", "Links-",
       "News>>Daily News>https://daily.example/today?edition=uk&page=front>desc>01/01/99>12/24/98>>>>",
       "News>>Tech & Science>https://tech.example/?topic=science&sort=new>>>12/24/98>>>>",
       "Caf\xC3\xA9 & Cuisine>>M\xC3\xBCller Caf\xC3\xA9>http://www.m\xC3\xBCller-caf\xC3\xA9.example/>>>1/1/99>>>>",
       "Tools.old>>Archived>https://archive.example/2009/>>>12/24/98>>>>"}));
  // Has to be taken before the data file is emptied below; it is what the import is measured
  // against.
  const std::vector<FavoriteLink> exported = LinksOf(RecordsOf(Content()));
  fakes::TempDir home;
  folders.favorites = home.path() / "share" / "Favorites";  // made by the export
  ExportFavoritesCommand(file, folders, dialogs);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, "4 bookmarks were exported to " + folders.favorites->string() + ".");
  EXPECT_EQ(dialogs.messages[0].title, "Export Internet Explorer Favorites");

  // Empties the collection, so that what is found afterwards can have come only from the exported
  // files.
  Write("-Links-\r\n");
  DroppedItems drop;
  // Drops the category folders one by one, as a user would select them. The iterator's order is
  // unspecified, which does no harm because LinksOf sorts.
  for (const auto& entry : fs::directory_iterator(*folders.favorites)) drop.files.push_back(entry.path());
  const ImportReport report = ImportDrop(file, drop, "Favorites", "05/06/26");
  EXPECT_TRUE(report.earlier.empty());
  EXPECT_TRUE(report.batch.notes.empty());
  EXPECT_EQ(LinksOf(RecordsOf(Content())), exported);
}

// The first record's address field is empty, so no shortcut can be made of it. It is reported as
// category and name, "News/No address", and the record after it is still written.
TEST_F(CommandsTest, ExportListsWhatItCouldNotWriteAndGoesOn) {
  Write(
      CrLf({"News?>>", "Links-", "News>>No address>>>>12/24/98>>>>", "News>>Fine>https://fine.example/>>>1/1/99>>>>"}));
  fakes::TempDir home;
  folders.favorites = home.path() / "Favorites";
  ExportFavoritesCommand(file, folders, dialogs);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  const fakes::Message& message = dialogs.messages[0];
  EXPECT_EQ(message.text, "1 bookmark was exported to " + folders.favorites->string() +
                              ". 1 bookmark could not be written; the details say why.");
  EXPECT_EQ(message.details.rfind("News/No address", 0), 0u) << message.details;
  EXPECT_TRUE(fs::exists(*folders.favorites / "News" / "Fine.url"));
}

TEST_F(CommandsTest, ExportWithoutAFavoritesFolderWritesNothing) {
  // Nothing has set `folders.favorites`, so the command has no place to write to and must say so
  // with the critical icon.
  ExportFavoritesCommand(file, folders, dialogs);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_NE(dialogs.messages[0].text.find("Nothing was exported"), std::string::npos);
  EXPECT_EQ(dialogs.messages[0].icon, MsgIcon::Critical);
}

// The export's files are made from the data file: a data file that has gone
// is told of, and a private one gives private files.
TEST_F(CommandsTest, ExportFollowsTheDataFileItIsMadeFrom) {
  fakes::TempDir home;
  folders.favorites = home.path() / "Favorites";
  fs::remove(path());
  ExportFavoritesCommand(file, folders, dialogs);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, "Linkshelf could not read the bookmark file " + path().string() +
                                          ": it does not exist. Nothing was exported.");
  EXPECT_FALSE(fs::exists(*folders.favorites));

  Write(CrLf({"News?>>", "Links-", "News>>Daily>https://daily.example/>>>12/24/98>>>>"}));
  fs::permissions(path(), fs::perms::owner_read | fs::perms::owner_write);
  // Clears the message of the failed export, so that the count of one below speaks for the second
  // export alone.
  dialogs.messages.clear();
  file.NewAction();
  ExportFavoritesCommand(file, folders, dialogs);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  // Compares the whole mode, so one extra read bit for group or others would fail: a data file of
  // mode 0600 must give a shortcut of mode 0600.
  EXPECT_EQ(fs::status(*folders.favorites / "News" / "Daily.url").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace
}  // namespace linkshelf
