// XBEL: reading KDE-shaped and hostile documents, writing documents the XBEL
// 1.0 DTD accepts, and both through File > Import and File > Export.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "exchange/Xbel.h"
#include "fakes/FakePorts.h"
#include "fakes/FakeProgramPorts.h"
#include "fakes/ToolRunner.h"
#include "forms/main/FileCommands.h"
#include "forms/main/frmMain.h"
#include "store/Readers.h"
#include "store/Text.h"
#include "support/Files.h"

namespace linkshelf {

// Found by argument lookup; internal, so no other test's printer clashes.
[[maybe_unused]] static void PrintTo(const Record& r, std::ostream* os) {
  *os << "[" << r.category << " | " << r.name << " | " << r.address << " | " << r.description << " | " << r.lastVisit
      << " | " << r.addDate << "]";
}

namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;
namespace fs = std::filesystem;

fs::path Fixture(const std::string& name) { return fs::path(LINKSHELF_FIXTURES) / "xbel" / name; }

TEST(XbelReader, ReadsAKdeFileAndPassesOverItsMetadata) {
  const XbelImport read = ReadXbel(ReadFile(Fixture("kde-bookmarks.xbel")));
  EXPECT_EQ(read.error, "");
  // The last two fields are the last visit and the date added, in that order. The third bookmark's
  // name equals its address, which is what a bookmark without a title gets.
  EXPECT_EQ(read.bookmarks, (std::vector<Record>{
                                {"Development", "Qt Documentation", "https://doc.qt.io/", "", "", ""},
                                {"C&C++ Reference", "cppreference.com", "https://en.cppreference.com/w/",
                                 "The reference everybody uses", "2024-01-02", "2023-11-14"},
                                {"Bookmarks", "https://kde.org/", "https://kde.org/", "", "", "2023-11-14"},
                            }));
  ASSERT_EQ(read.skipped.size(), 3u);
  EXPECT_EQ(read.skipped[0].reason, kSkippedSeparator);
  EXPECT_EQ(read.skipped[0].category, "Development");
  EXPECT_EQ(read.skipped[1].reason, kSkippedAlias);
  EXPECT_EQ(read.skipped[1].name, "b1");
  EXPECT_EQ(read.skipped[2].reason, kSkippedNoAddress);
  EXPECT_EQ(read.skipped[2].name, "Lost address");
  EXPECT_EQ(read.skipped[2].category, "Trash");
}

TEST(XbelReader, TakesTheDocumentTitleForBookmarksOutsideFoldersAndSkipsUntitledFolders) {
  // A stands outside any folder and takes the document's title as its category. B lies in a folder
  // without a title, so the category of the folder around it, Outer, still holds.
  const XbelImport read = ReadXbel(
      "<xbel version=\"1.0\"><title>Konqueror</title>"
      "<bookmark href=\"http://a/\"><title>A</title></bookmark>"
      "<folder><title>Outer</title><folder><bookmark href=\"http://b/\"><title>B</title></bookmark></folder></folder>"
      "</xbel>");
  EXPECT_EQ(read.bookmarks, (std::vector<Record>{{"Konqueror", "A", "http://a/", "", "", ""},
                                                 {"Outer", "B", "http://b/", "", "", ""}}));
}

// What is not an XBEL document, or is damaged, gives no bookmark and says why.
TEST(XbelReader, RefusesWhatIsNotWholeXbel) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string error;  // the start of it
  };
  // The rss document is well-formed, so it fails on its root element and not as XML. The truncated
  // one holds a complete bookmark before the cut; it must still give none, so that a damaged file
  // is never imported in part.
  const std::vector<Case> cases = {
      {"empty", "", "not well-formed XML"},
      {"HTML", "<!DOCTYPE NETSCAPE-Bookmark-file-1><DL><DT><A HREF=\"http://a/\">a</A></DL>", "not well-formed XML"},
      {"another root", "<rss><bookmark href=\"http://a/\"/></rss>", std::string(kNotXbel)},
      {"truncated", "<xbel><folder><title>F</title><bookmark href=\"http://a/\"><title>A</title></bookmark>",
       "not well-formed XML"},
      {"undefined entity", "<xbel><bookmark href=\"http://a/\"><title>&nope;</title></bookmark></xbel>",
       "not well-formed XML"},
  };
  for (const Case& c : cases) {
    const XbelImport read = ReadXbel(c.bytes);
    // Only the start is compared, since more detail may follow it in the error.
    EXPECT_EQ(read.error.substr(0, c.error.size()), c.error) << c.what << ": " << read.error;
    EXPECT_TRUE(read.bookmarks.empty()) << c.what;
  }
}

// Entity expansion and nesting that would exhaust memory or the stack are
// stopped by the library's limits, not by luck.
TEST(XbelReader, SurvivesEntityBombsAndDeepNesting) {
  // Each entity ten references of the one before it: 32 * 10^10 bytes.
  std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE xbel [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">";
  char previous = 'a';
  for (char name = 'b'; name <= 'k'; ++name, ++previous) {
    bomb += std::string("<!ENTITY ") + name + " \"";
    for (int i = 0; i < 10; ++i) bomb += std::string("&") + previous + ";";
    bomb += "\">";
  }
  bomb += "]><xbel><bookmark href=\"http://a/\"><title>&k;</title></bookmark></xbel>";
  const XbelImport exploded = ReadXbel(bomb);
  // The reader may refuse the document, which leaves nothing to loop over, or return a title cut
  // short by a limit. Either passes, as long as no name comes near the 320 billion bytes of the
  // full expansion.
  for (const Record& r : exploded.bookmarks) EXPECT_LT(r.name.size(), 100'000'000u);

  std::string deep = "<xbel>";
  for (int i = 0; i < 100'000; ++i) deep += "<folder><title>f</title>";
  const XbelImport nested = ReadXbel(deep);
  // The folders are never closed, so an error is due at any depth. Getting this far shows that
  // 100,000 levels did not exhaust the stack.
  EXPECT_NE(nested.error, "");
}

TEST(XbelReader, CleansNamesAndAddressesAndReadsDates) {
  // In titles, a run of blanks and line breaks becomes one blank and the ends are trimmed. In an
  // address the line break is taken out, which joins very and long. The breaks in href are written
  // as &#9; and &#10; because an XML parser turns literal ones in an attribute into spaces. A date
  // that cannot be read, such as month 13 or yesterday, is left empty and does not cost the
  // bookmark; 1700000000 is in seconds since 1970 and falls on 2023-11-14.
  const XbelImport read = ReadXbel(
      "<xbel><folder><title>  Two\n  lines\x7F </title>"
      "<bookmark href=\"&#9; http://a.example/very&#10;long \" added=\"1700000000\" visited=\"2024-13-01\">"
      "<title>\tName &amp; more&#10;</title></bookmark>"
      "<bookmark href=\"\"><title>Empty</title></bookmark>"
      "<bookmark href=\"http://b/\" added=\"yesterday\" visited=\"2024-02-03T04:05:06+01:00\"/>"
      "</folder></xbel>");
  EXPECT_EQ(read.error, "");
  EXPECT_EQ(read.bookmarks,
            (std::vector<Record>{{"Two lines", "Name & more", "http://a.example/verylong", "", "", "2023-11-14"},
                                 {"Two lines", "http://b/", "http://b/", "", "2024-02-03", ""}}));
  ASSERT_EQ(read.skipped.size(), 1u);
  EXPECT_EQ(read.skipped[0].name, "Empty");
}

// ---------------------------------------------------------------------------
// Writing

std::vector<RecordView> Views(const std::vector<Record>& records) {
  // A view need not own its text, so callers keep the records in a named variable until the
  // document is written.
  std::vector<RecordView> views;
  for (const Record& r : records) views.push_back(ViewOf(r));
  return views;
}

// Chosen for the edges: two spellings that differ only in case, and one category without
// bookmarks. Among the records, Orphan names a category that is not in this list.
const std::vector<std::string> kCategories = {"News, Sports", "Q&A <1>", "Empty", "news, sports", "Caf\xC3\xA9"};
const std::vector<Record> kRecords = {
    {"News, Sports", "Tom & Jerry: \"The <Movie>\"", "https://x/?a=1&b=\"2\"", "It's <b>bold</b>", "2024-01-02",
     "2023-12-31"},
    {"Q&A <1>", "plain", "https://y/", "", "1/3/99", "12/24/98"},
    {"news, sports", "Second spelling", "https://z/", "", "", ""},
    {"Caf\xC3\xA9", "Cr\xC3\xA8me \xE2\x82\xAC", "https://caf\xC3\xA9.example/", "", "", "2020-02-29"},
    {"Orphan", "No category line", "https://o/", "", "", ""},
};

TEST(XbelWriter, RoundTripsEveryCategoryNameAddressDescriptionAndIsoDate) {
  // Five records go in and four come back, ordered by category and not as they were given. The
  // bookmark under news, sports joins News, Sports, the spelling listed first, and so moves ahead
  // of the one in Q&A <1>. The one under Orphan is not written, as no category matches it.
  const XbelImport back = ReadXbel(WriteXbel(kCategories, Views(kRecords)));
  EXPECT_EQ(back.error, "");
  EXPECT_EQ(back.bookmarks,
            (std::vector<Record>{
                {"News, Sports", "Tom & Jerry: \"The <Movie>\"", "https://x/?a=1&b=\"2\"", "It's <b>bold</b>",
                 "2024-01-02", "2023-12-31"},
                {"News, Sports", "Second spelling", "https://z/", "", "", ""},
                // Dates in another form than ISO's are not XBEL dates.
                {"Q&A <1>", "plain", "https://y/", "", "", ""},
                {"Caf\xC3\xA9", "Cr\xC3\xA8me \xE2\x82\xAC", "https://caf\xC3\xA9.example/", "", "", "2020-02-29"},
            }));
}

TEST(XbelWriter, LeavesOutBytesXmlCannotHold) {
  // Control characters such as 0x07 and 0x1B are dropped, while 0xFF, which is not UTF-8, becomes
  // the replacement character. EF BF BF is valid UTF-8 for U+FFFF, but XML forbids that character.
  // If one of these got through, the reader would refuse the whole document.
  const std::vector<Record> records = {{"C", "bell\x07 and \xFF byte", "https://a/\x1B", "\xEF\xBF\xBF", "", ""}};
  const XbelImport back = ReadXbel(WriteXbel(std::vector<std::string>{"C"}, Views(records)));
  EXPECT_EQ(back.error, "");
  ASSERT_EQ(back.bookmarks.size(), 1u);
  EXPECT_EQ(back.bookmarks[0].name, "bell and \xEF\xBF\xBD byte");
  EXPECT_EQ(back.bookmarks[0].address, "https://a/");
}

// The written document is valid XBEL 1.0, checked by libxml2's own checker
// against the published DTD.
TEST(XbelWriter, WritesDocumentsTheDtdAccepts) {
  if (fakes::RunTool({"xmllint", "--version"}).exitCode != 0) GTEST_SKIP() << "xmllint is not installed";
  fakes::TempDir dir;
  const std::vector<std::pair<std::string, std::string>> documents = {
      {"empty", WriteXbel({}, {})},
      {"categories only", WriteXbel(kCategories, {})},
      {"every kind of text", WriteXbel(kCategories, Views(kRecords))},
  };
  for (const auto& [what, xbel] : documents) {
    const fs::path file = dir.path() / "out.xbel";
    WriteFile(file, xbel);
    // The document is checked against the local copy of the DTD, and --nonet keeps the tool from
    // fetching anything. Exit code 0 means valid.
    const fakes::ToolOutput valid = fakes::RunTool(
        {"xmllint", "--noout", "--nonet", "--dtdvalid", Fixture("xbel-1.0.dtd").string(), file.string()});
    EXPECT_EQ(valid.exitCode, 0) << what << ":\n" << valid.output << "\n" << xbel;
  }
  // And the checker does check: the KDE file, whose metadata the DTD does not allow, fails.
  EXPECT_NE(fakes::RunTool({"xmllint", "--noout", "--nonet", "--dtdvalid", Fixture("xbel-1.0.dtd").string(),
                            Fixture("kde-bookmarks.xbel").string()})
                .exitCode,
            0);
}

// ---------------------------------------------------------------------------
// Through the File menu

class XbelCommandsTest : public ::testing::Test, protected fakes::FakeProgramPorts {
 protected:
  using NoProgress = fakes::NoProgress;
  fakes::TempDir dir;
  NoProgress progress;
  // Members are built in the order they are declared, and the fake ports, being a base class, come
  // before them. So main can be built from the ports, and commands from main and progress; the
  // order must stay as it is.
  frmMain main{Ports()};
  FileCommands commands{main, progress};

  fs::path Data() const { return dir.path() / "Bookmarks.bkm"; }
  void UseData(const std::string& bytes) {
    // The settings and main.dataFile must lead to the same file: the directory joined with the
    // name, which is stored with a leading backslash. A second call replaces the data, as the
    // export test does.
    settings.Set("Settings", "Directory", dir.path().string());
    settings.Set("Settings", "BookmarkFile", "\\Bookmarks.bkm");
    WriteFile(Data(), bytes);
    main.dataFile.SetPath(Data());
  }
  bool Run(const char* item, std::optional<std::string> answer) {
    // The answer has to be queued before the item runs, because the file dialog takes it during
    // the call.
    dialogs.pickAnswers.push_back(std::move(answer));
    return main.menus.Run(item);
  }
};

TEST_F(XbelCommandsTest, ImportAddsThroughTheBatchAndListsWhatWasLeftOut) {
  UseData("Development?>>\r\nLinks-\r\nDevelopment>>Old>http://old/>>>1/1/99>>>>\r\n");
  // This date goes to bookmarks that bring none: Qt Documentation is stored with 12/25/26, while
  // cppreference.com keeps its own 2023-11-14. The new Development bookmark is also expected right
  // after the old one, not at the end of the file.
  clock.date = "12/25/26";
  ASSERT_TRUE(Run("mnuImpXbel", Fixture("kde-bookmarks.xbel").string()));
  EXPECT_EQ(dialogs.picks.at(0).title, kImportXbelTitle);
  EXPECT_EQ(dialogs.picks.at(0).filter, kXbelFilter);
  const std::string bytes = ReadFile(Data());
  EXPECT_NE(bytes.find("Development>>Old>http://old/>>>1/1/99>>>>\r\n"
                       "Development>>Qt Documentation>https://doc.qt.io/>>>12/25/26>>>>"),
            std::string::npos)
      << bytes;
  EXPECT_NE(bytes.find("C&C++ Reference>>cppreference.com>https://en.cppreference.com/w/>The reference everybody "
                       "uses>2024-01-02>2023-11-14>>>>"),
            std::string::npos)
      << bytes;
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text.substr(0, 30), "3 bookmarks were imported from");
  EXPECT_NE(dialogs.messages[0].details.find(std::string(kSkippedSeparator)), std::string::npos);
  EXPECT_NE(dialogs.messages[0].details.find("Lost address <>: no address"), std::string::npos);
}

TEST_F(XbelCommandsTest, ADamagedFileImportsNothingAndSaysWhy) {
  const std::string data = "A?>>\r\nLinks-\r\n";
  UseData(data);
  WriteFile(dir.path() / "broken.xbel", "<xbel><folder><title>F</title><bookmark href=\"http://a/\">");
  ASSERT_TRUE(Run("mnuImpXbel", (dir.path() / "broken.xbel").string()));
  // The data file must be the same byte for byte, not merely hold the same bookmarks.
  EXPECT_EQ(ReadFile(Data()), data);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_NE(dialogs.messages[0].text.find("not well-formed XML"), std::string::npos) << dialogs.messages[0].text;
  EXPECT_NE(dialogs.messages[0].text.find("Nothing was imported."), std::string::npos);
}

TEST_F(XbelCommandsTest, ExportThenImportGivesBackEveryBookmark) {
  // Two things change on the way. The record under tom & jerry returns as Tom & Jerry, the
  // spelling of the category line. Its date 1/1/99 is not in ISO form and so is not exported, and
  // the import fills in the clock's today. The ISO dates of the first record survive. The &amp; in
  // the second name is plain text and must not be decoded to a bare &.
  const std::string data =
      "News, Sports?>>\r\nTom & Jerry?>>\r\nLinks-\r\n"
      "News, Sports>>Scores < live & more?>http://scores.example/?a=1&b=\"2\">desc>2024-01-01>2023-05-06>>>>\r\n"
      "tom & jerry>>\"Quoted\" & <b &amp;>http://tj.example/>>>1/1/99>>>>\r\n";
  UseData(data);
  const fs::path xbel = dir.path() / "out.xbel";
  ASSERT_TRUE(Run("mnuXbel", xbel.string()));
  EXPECT_EQ(dialogs.picks.at(0).initialName, kXbelExportName);
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(ReadFile(Data()), data) << "the export only reads";

  // Starts again from a file without bookmarks, so whatever is found below can only have come from
  // the exported document.
  UseData("-Links-\r\n");
  clock.date = "today";
  ASSERT_TRUE(Run("mnuImpXbel", xbel.string()));
  const std::string bytes = ReadFile(Data());
  EXPECT_NE(bytes.find("News, Sports>>Scores < live & more?>http://scores.example/?a=1&b=\"2\">desc>2024-01-01>"
                       "2023-05-06>>>>"),
            std::string::npos)
      << bytes;
  EXPECT_NE(bytes.find("Tom & Jerry>>\"Quoted\" & <b &amp;>http://tj.example/>>>today>>>>"), std::string::npos)
      << bytes;
}

}  // namespace
}  // namespace linkshelf
