/*
 * Exercises the bookmark search from the text in memory up to the file on disk. Tables of small
 * collections fix what FindBookmarks matches and which columns an entry takes, and further tests
 * cover the web search entries that EngineSettings adds behind the bookmarks. The file tests then
 * take FindBookmarks over the decoded text as their yardstick and expect FindBookmarksInFile to
 * return equal entries whatever the piece size. A change to the matching rules therefore shows in
 * the tables first, while a difference between the two searches shows in the file tests.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "exchange/Find.h"
#include "fakes/DataFileFixture.h"

namespace linkshelf {

// Failures show the entry's columns, not its bytes.
void PrintTo(const FindEntry& e, std::ostream* out) {
  *out << "{" << e.name() << " | " << e.address() << " | " << e.category() << " | " << e.lastVisit()
       << (e.webSearch() ? " | web" : "") << "}";
}

namespace {

using fakes::CrLf;

// The worked example's collection after normalising, with a visit recorded.
const std::string kFile = CrLf({
    "News?>>",
    "Search?>>",
    "Links-",
    "Search>>Finder>http://finder.example/>Web search>>12/24/98>>>>",
    "News>>Daily Paper>http://paper.example/>>1/3/99>12/26/98>>>>",
    "search>>Second>http://second.example/>More>>12/27/98>>>>",
});

// Accented names, one decomposed (e and a combining acute accent).
const std::string kAccents = CrLf({
    "C?>>",
    "Links-",
    "C>>Caf\xC3\xA9>http://a.example/>>>1>>>>",
    "C>>CAF\xC3\x89 Noir>http://b.example/>>>1>>>>",
    "C>>Cafe\xCC\x81>http://c.example/>>>1>>>>",
    "C>>Stra\xC3\x9F"
    "e \xC3\x86sop>http://d.example/>>>1>>>>",
    "C>>\xC3\x89lan vital>http://e.example/>>>1>>>>",
    "C>>\xCE\xA9mega>http://f.example/>>>1>>>>",
});

// The strings are copies, so the list stays valid after the entries it was built from are gone;
// several tests pass a temporary result straight in.
std::vector<std::string> Names(const std::vector<FindEntry>& entries) {
  std::vector<std::string> names;
  for (const auto& e : entries) names.emplace_back(e.name());
  return names;
}

struct FindCase {
  const char* what;
  std::string file;
  std::string text;
  // Names in file order. A matching line that is no record still makes an entry, so a row can
  // expect an empty name.
  std::vector<std::string> names;
};

class FindCases : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindCases, ListsTheMatchingRecordsInFileOrder) {
  const auto& c = GetParam();
  // The empty braces are default engine settings, which add no engine entries, so the names
  // compared are bookmarks alone.
  EXPECT_EQ(Names(FindBookmarks(c.file, c.text, {})), c.names) << c.what;
}

// The text is matched against whole lines after the first divider, separators and category
// included. Example: "SEARCH" finds Finder and Second, whose categories are Search and search.
// Blanks split the text into words that must all occur in the line, so "paper daily" finds Daily
// Paper and "paper finder" nothing; a text of one blank is instead looked for as it is, and
// Second's line has none. A second "Links-" line in a file counts as a record line without fields,
// hence the empty name.
INSTANTIATE_TEST_SUITE_P(
    Find, FindCases,
    ::testing::Values(
        FindCase{"part of the divider finds no divider", kFile, "ink", {}},
        FindCase{"a category in small letters", kFile, "news", {"Daily Paper"}},
        FindCase{"the separator lists every bookmark", kFile, ">", {"Finder", "Daily Paper", "Second"}},
        FindCase{"letter case is ignored in the whole line", kFile, "SEARCH", {"Finder", "Second"}},
        FindCase{"a date matches", kFile, "1/3/99", {"Daily Paper"}}, FindCase{"no match", kFile, "jazz", {}},
        FindCase{"an empty text finds nothing", kFile, "", {}},
        FindCase{"category lines are passed over", kFile, "?>>", {}},
        FindCase{"no divider, no records", CrLf({"News?>>", "News>>Paper>http://p/>>>1/1/99>>>>"}), "Paper", {}},
        FindCase{"an empty file", "", "a", {}},
        FindCase{"the divider compares exactly", CrLf({"links-", "A>>One>u>>>d>>>>"}), "One", {}},
        FindCase{"only the first divider ends the head",
                 CrLf({"Links-", "A>>One>u>>>d>>>>", "Links-", "A>>Two>u>>>d>>>>"}),
                 "Links-",
                 {""}},
        FindCase{"a last line without its line end", "Links-\r\nA>>One>u>>>d>>>>", "one", {"One"}},
        FindCase{"a lone LF is part of the line", "Links-\r\nA>>On\ne>u>>>d>>>>\r\n", "n\ne", {"On\ne"}},
        FindCase{"a CR LF's LF is no part of a line", "Links-\r\nA>>One>u>>>d>>>>\r\nB>>Two>u>>>d>>>>\r\n", "\nB", {}},
        FindCase{"a text with a CR matches nothing", kFile, "98>>>>\r\nNews", {}},
        FindCase{"one entry per line, however often it matches", kFile, "e", {"Finder", "Daily Paper", "Second"}},
        FindCase{"words in any order", kFile, "paper daily", {"Daily Paper"}},
        FindCase{"every word must match", kFile, "paper finder", {}},
        FindCase{"words in different fields", kFile, "NEWS paper.example", {"Daily Paper"}},
        FindCase{"the description and the name", kFile, "web finder", {"Finder"}},
        FindCase{"blanks and tabs around and between words", kFile, "  more\t second ", {"Second"}},
        FindCase{"blanks alone are a text of their own", kFile, " ", {"Finder", "Daily Paper"}},
        FindCase{"accents fold in the file", kAccents, "cafe", {"Caf\xC3\xA9", "CAF\xC3\x89 Noir", "Cafe\xCC\x81"}},
        FindCase{"accents fold in the text", kAccents, "CAF\xC3\x89 noir", {"CAF\xC3\x89 Noir"}},
        FindCase{"two letters for one",
                 kAccents,
                 "strasse aesop",
                 {"Stra\xC3\x9F"
                  "e \xC3\x86sop"}},
        FindCase{"an accent in a word of another line", kAccents, "\xC3\xA9lan", {"\xC3\x89lan vital"}},
        FindCase{"other scripts compare as they are", kAccents, "\xCE\xA9mega", {"\xCE\xA9mega"}},
        // An accented letter among the last bytes of the text, fewer than
        // the word has: the line still matches once folded.
        FindCase{"an accent at the end of the file", "Links-\r\nC>>Name>http://a/>Caf\xC3\xA9", "cafe", {"Name"}},
        FindCase{"an accent near the end of the last line",
                 "Links-\r\nC>>Name>http://a/>far and anywher\xC3\xA9\r\n",
                 "anywhere",
                 {"Name"}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(Find, TakesTheFieldsOfAFoundRecord) {
  const auto entries = FindBookmarks(kFile, "paper", {});
  ASSERT_EQ(entries.size(), 1u);
  // After the category and its ">>" the fields part at single ">" signs: Daily Paper, the address,
  // an empty description, then 1/3/99 as the last visit. The 12/26/98 behind it is not taken.
  EXPECT_EQ(entries[0], (FindEntry{"Daily Paper", "http://paper.example/", "News", "1/3/99", false}));
  // Never visited: the last visit is empty.
  EXPECT_EQ(FindBookmarks(kFile, "Finder", {}).at(0).lastVisit(), "");
}

// The entries of a search share blocks of text: those made after a block
// grew, and copies that outlive the search's own list, keep their columns.
TEST(Find, EntriesKeepTheirColumnsAfterTheirBlockGrowsAndTheSearchIsGone) {
  std::string file = "C?>>\r\nLinks-\r\n";
  // Category, name, address and visit all carry the record's number, so an entry that picked up
  // another record's text would differ in the comparison below.
  for (int i = 0; i < 300; ++i)
    file += "C" + std::to_string(i) + ">>Name " + std::to_string(i) + ">http://x.example/" + std::to_string(i) + ">>" +
            std::to_string(i) + "/1/99>>>>\r\n";
  std::vector<FindEntry> kept;
  {
    const auto entries = FindBookmarks(file, "name", {});
    // Copies entries 100 to 299; the originals are destroyed at the closing brace, before any copy
    // is looked at.
    kept.assign(entries.begin() + 100, entries.end());
  }
  ASSERT_EQ(kept.size(), 200u);
  for (int i = 100; i < 300; ++i) {
    const auto n = std::to_string(i);
    // The first 100 were left out, so record 100 sits at index 0 and record 299 at index 199.
    EXPECT_EQ(kept[static_cast<std::size_t>(i - 100)],
              (FindEntry{"Name " + n, "http://x.example/" + n, "C" + n, n + "/1/99", false}));
  }
}

TEST(Find, TakesTheFieldsOfDamagedLinesAsTheRecordReaderDoesAndListsOtherLinesWhole) {
  // A record needs a ">" after its name. "Cat>>Name>addr" has one and gets an empty last visit;
  // "Cat>>Name" has none, so the whole line goes into the category column and the rest stays
  // empty. In the third row the doubled ">" means an empty address, desc is the description, and
  // the empty field behind it is the last visit, so 1/1/99 is not shown.
  const std::pair<std::string, FindEntry> cases[] = {
      {"Cat>>Name>addr", {"Name", "addr", "Cat", ""}},
      {"Cat>>Name>addr>desc>visit", {"Name", "addr", "Cat", "visit"}},
      {"Cat>>Name>>desc>>1/1/99>>>>", {"Name", "", "Cat", ""}},
      {"Cat>>Name", {"", "", "Cat>>Name", ""}},
      {"broken line", {"", "", "broken line", ""}},
  };
  // The letter e occurs in all five lines, so one text finds each of them, here as a last line
  // without a line end.
  for (const auto& [line, entry] : cases)
    EXPECT_EQ(FindBookmarks("Links-\r\n" + line, "e", {}), std::vector<FindEntry>{entry}) << line;
}

TEST(Find, PercentEncodesTheSearchText) {
  // Letters, digits and - _ . ~ stay; other bytes become a percent sign and two capital hex
  // digits. It works on bytes, not characters: ö is C3 B6 in UTF-8 and gives %C3%B6. A blank
  // becomes %20, not a plus.
  const std::pair<std::string, std::string> cases[] = {
      {"jazz clubs", "jazz%20clubs"},
      {"rock & roll", "rock%20%26%20roll"},
      {"c#", "c%23"},
      {"c++", "c%2B%2B"},
      {"100%", "100%25"},
      {"a=b?c/d", "a%3Db%3Fc%2Fd"},
      {"Köln", "K%C3%B6ln"},
      {"日本", "%E6%97%A5%E6%9C%AC"},
      {"A-Z_a.z~09", "A-Z_a.z~09"},
      {"", ""},
  };
  for (const auto& [text, encoded] : cases) EXPECT_EQ(PercentEncode(text), encoded) << text;
}

TEST(Find, OffersTheSwitchedOnEnginesInTableOrderAfterTheBookmarks) {
  EngineSettings engines;
  // Position i of the array switches kSearchEngines[i], here 0 and 4. No record holds jazz or
  // clubs, so the two entries expected are the engines'.
  engines.on = {true, false, false, false, true, false};  // AltaVista and Lycos
  const auto entries = FindBookmarks(kFile, "jazz clubs", engines);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0], (FindEntry{"Search AltaVista", EngineQuery(kSearchEngines[0], "jazz clubs"), {}, {}, true}));
  EXPECT_EQ(entries[1].name(), "Search Lycos");
  EXPECT_TRUE(entries[1].address().ends_with("jazz%20clubs")) << entries[1].address();

  engines.on.fill(true);
  EXPECT_EQ(Names(FindBookmarks(kFile, "Finder", engines)),
            (std::vector<std::string>{"Finder", "Search AltaVista", "Search Excite", "Search HotBot", "Search Infoseek",
                                      "Search Lycos", "Search Yahoo!"}));
}

TEST(Find, EveryFixedEngineAddressCarriesTheEncodedText) {
  for (const auto& engine : kSearchEngines) {
    const std::string address = EngineQuery(engine, "a&b #c");
    EXPECT_TRUE(address.starts_with("https://")) << address;
    EXPECT_NE(address.find("a%26b%20%23c"), std::string::npos) << address;
    EXPECT_EQ(address.find(' '), std::string::npos) << address;
  }
}

TEST(Find, UserDefinedTemplate) {
  struct Case {
    const char* what;
    std::string templ;
    std::string text;
    std::optional<std::string> address;
  };
  // The first !SEARCH!, in any letter case, is replaced by the encoded text and the rest of the
  // template is left alone. The inserted text is not scanned again; its exclamation marks come out
  // as %21 anyway.
  const Case cases[] = {
      {"a following key stays", "http://find.example/?q=!SEARCH!&key=1", "jazz clubs",
       "http://find.example/?q=jazz%20clubs&key=1"},
      {"the placeholder in any case", "http://find.example/?q=!search!", "x", "http://find.example/?q=x"},
      {"only the first placeholder", "http://f/?q=!SEARCH!&r=!SEARCH!", "x", "http://f/?q=x&r=!SEARCH!"},
      {"the template's own encoding stays", "http://f/a%20b?q=!SEARCH!", "50%", "http://f/a%20b?q=50%25"},
      {"a text like the placeholder is not replaced again", "http://f/?q=!SEARCH!", "!SEARCH!",
       "http://f/?q=%21SEARCH%21"},
      {"no placeholder", "http://find.example/", "x", std::nullopt},
      {"empty template", "", "x", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(UserDefinedQuery(c.templ, c.text), c.address) << c.what;

  EngineSettings engines;
  engines.on[5] = true;
  engines.userDefinedOn = true;
  engines.userTemplate = "http://find.example/?q=!SEARCH!&key=1";
  // An empty name does not suppress the entry; its title is then "Search " with the trailing
  // blank.
  engines.userName = "";
  EXPECT_EQ(Names(FindBookmarks(kFile, "zzz", engines)), (std::vector<std::string>{"Search Yahoo!", "Search "}));
  engines.userName = "MySearch";
  EXPECT_EQ(FindBookmarks(kFile, "zzz", engines).back(),
            (FindEntry{"Search MySearch", "http://find.example/?q=zzz&key=1", {}, {}, true}));
  // Without a placeholder UserDefinedQuery gives no address, and the entry is left out although
  // its switch is still on.
  engines.userTemplate = "http://find.example/";
  EXPECT_EQ(Names(FindBookmarks(kFile, "zzz", engines)), (std::vector<std::string>{"Search Yahoo!"}));
}

TEST(Find, ReadsTheSwitchesFromTheSearchSection) {
  fakes::DataFileFixture fx;
  EngineSettings fresh = ReadEngineSettings(fx.registry);
  EXPECT_EQ(fresh.on, (std::array<bool, 6>{}));
  EXPECT_FALSE(fresh.userDefinedOn);

  // The fixed engines have a key apiece in the Search section; AEngine sets position 0 and YEngine
  // position 5.
  fx.settings.Set("Search", "AEngine", "1");
  fx.settings.Set("Search", "EEngine", "0");
  fx.settings.Set("Search", "HEngine", "yes");  // anything but "1" is off
  fx.settings.Set("Search", "YEngine", "1");
  fx.settings.Set("Search", "UDEngine", "1");
  fx.settings.Set("Search", "UEngine", "http://f/?q=!SEARCH!");
  fx.settings.Set("Search", "UEngineName", "Mine");
  const EngineSettings read = ReadEngineSettings(fx.registry);
  // Two switches were not written and two hold something other than "1"; all four read as off.
  EXPECT_EQ(read.on, (std::array<bool, 6>{true, false, false, false, false, true}));
  EXPECT_TRUE(read.userDefinedOn);
  EXPECT_EQ(read.userTemplate, "http://f/?q=!SEARCH!");
  EXPECT_EQ(read.userName, "Mine");
}

}  // namespace
}  // namespace linkshelf

namespace linkshelf {
namespace {

// Long lines, so the search's block-wise scan meets the text at every
// offset of a block, across block ends and in the tail after the last block.
TEST(FindLongLines, FindsTheTextAtEveryOffsetAndNothingLikeIt) {
  for (std::size_t offset = 0; offset < 200; ++offset) {
    const std::string pad(offset, 'x');
    const std::string line = "Cat>>" + pad + "Jazz Clubs>http://a/>>>1/1/99>>>>";
    // The lines of y and z give the scan text to pass over on both sides without a match; with
    // offset 0 the file ends at the record's line end.
    const std::string file = "Links-\r\n" + std::string(70, 'y') + "\r\n" + line + "\r\n" + std::string(offset, 'z');
    const auto found = FindBookmarks(file, "jAZZ cLUBS", {});
    ASSERT_EQ(found.size(), 1u) << offset;
    EXPECT_EQ(found[0].name(), pad + "Jazz Clubs") << offset;
    // First and last letters fit, the middle does not.
    EXPECT_TRUE(FindBookmarks(file, "jazz blubs", {}).empty()) << offset;
    // At the very end of the file, without a line end.
    EXPECT_EQ(FindBookmarks("Links-\r\n" + pad + "end", "END", {}).size(), 1u) << offset;
  }
}

TEST(FindLongLines, OnlyLettersFoldAcrossCase) {
  // "@" and "`", "[" and "{" differ only in the bit that folds a letter.
  const std::string file = "Links-\r\n" + std::string(100, '`') + "\r\n" + std::string(100, '{') + "\r\n";
  // The file holds no @ and no [, so a hit would mean the case bit had been ignored for a sign
  // that is no letter.
  for (const char* text : {"@", "[", "@@", "[[["}) EXPECT_TRUE(FindBookmarks(file, text, {}).empty()) << text;
  // Shows that the line can be found at all, and that its hundred signs make one entry.
  EXPECT_EQ(FindBookmarks(file, "``", {}).size(), 1u);
}

}  // namespace
}  // namespace linkshelf

namespace linkshelf {
namespace {

// The file read in pieces finds what the search over the whole text finds,
// wherever the pieces end: inside a line, between a CR and its LF, in a
// line longer than a piece, in the head before the divider; and a
// Windows-1252 byte found only in a late piece still has the whole file
// searched in its decoded text.
TEST(FindInFile, FindsWhatTheWholeTextSearchFinds) {
  std::string bytes;
  for (int i = 0; i < 3000; ++i) bytes += "Category " + std::to_string(i) + "?>>\r\n";
  bytes += std::string(300000, 'h') + "\r\n";  // a head line longer than a piece
  bytes += "Links-\r\n";
  for (int i = 0; i < 20000; ++i) {
    bytes += "Cat" + std::to_string(i % 7) + ">>Name " + std::to_string(i) + ">http://x/" + std::string(i % 53, 'p') +
             ">>>1/1/99>>>>" + (i % 11 == 0 ? "\r" : "\r\n");  // lone CRs end lines too
    if (i == 777) bytes += "Cat>>Long>" + std::string(600000, 'q') + "needle>>>d>>>>\r\n";
    if (i == 900) bytes += "Cat>>Caf\xC3\xA9>http://cafe/>>>1/1/99>>>>\r\n";
  }
  const std::string utf8 = bytes + "Cat>>Last>needle at the very end";
  // The single byte E9 is not valid UTF-8 here, so the whole file is read as Windows-1252. The C3
  // A9 of the earlier Café record then decodes to two characters, and that record no longer
  // matches "café".
  const std::string windows1252 = bytes + "Cat>>Caf\xE9 needle>http://late/>>>1/1/99>>>>";
  for (const std::string* file : {&utf8, &windows1252}) {
    fakes::DataFileFixture fx;
    fx.Write(*file);
    const std::string text = fx.file.Read().bytes;
    // "Links-" and "hhh" occur in the head alone, and the text starting with a line feed crosses a
    // line end, so these searches agree on an empty result.
    for (const char* find : {"needle", "name 1999", ">", "cat3>>", "Links-", "hhh", "\nCat", "caf\xC3\xA9"}) {
      const FileSearchResult read = FindBookmarksInFile(fx.file, find);
      ASSERT_EQ(read.status, ReadStatus::Ok);
      EXPECT_EQ(read.found, FindBookmarks(text, find, {})) << find;
    }
    EXPECT_EQ(FindBookmarksInFile(fx.file, "needle").found.size(), 2u);
  }
  fakes::DataFileFixture fx;
  fx.Write(windows1252);
  const auto found = FindBookmarksInFile(fx.file, "needle caf\xC3\xA9").found;
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name(), "Caf\xC3\xA9 needle");
}

// Pieces of a few bytes put the cuts everywhere: the divider in a late
// piece or cut across two, category lines that match before it, a second
// divider line among the records (a record line like any other), lone CRs
// and LFs.
TEST(FindInFile, FindsTheSameWhereverThePiecesAreCut) {
  const std::string head = "Links?>>\r\nLinks Old?>>\r\n\xC3\xA9t\xC3\xA9?>>\r\n";
  const std::string records =
      "Links Old>>Old links>http://o/>>>1/1/99>>>>\r"
      "Links->>Links- again>http://l/>>>1/1/99>>>>\r\n"
      "Links-\r\n"
      "\xC3\xA9t\xC3\xA9>>Summer\nlinks>http://s/>>>>>>>\r\n"
      "a line of its own with links\r\n"
      "Links Old>>Last>http://z/>>>1/1/99>>>>";
  const std::string utf8 = head + "Links-\r\n" + records;
  // Two Windows-1252 bytes near the end change the reading of everything before them, including
  // the UTF-8 accents in the head and records.
  const std::string windows1252 = utf8 + "\r\nX>>Caf\xE9 links>http://c/>>>>>>>\r\nZ>>links caf\xE9>http://d/>>>>>>>";
  for (const std::string* file : {&utf8, &windows1252}) {
    fakes::DataFileFixture fx;
    fx.Write(*file);
    const std::string text = fx.file.Read().bytes;
    // From a cut after each byte up to 4096, which takes in either file whole.
    for (std::size_t piece : {1, 2, 3, 5, 8, 13, 40, 100, 4096}) {
      // A named object, so that it is alive during both searches below and not just for this
      // statement.
      const LinePieceSizeForTests pieces(piece);
      // In the UTF-8 file "ete" has to find the accented word by folding; "nowhere" has to find
      // nothing in either.
      for (const char* find :
           {"links", "links-", "LINKS OLD", "\xC3\x89t\xC3\xA9", "ete", "old http", ">", "nowhere"}) {
        const FileSearchResult read = FindBookmarksInFile(fx.file, find);
        ASSERT_EQ(read.status, ReadStatus::Ok);
        EXPECT_EQ(read.found, FindBookmarks(text, find, {})) << find << ", pieces of " << piece;
        const FileSearchResult typed = FindBookmarksAt(fx.path(), find);
        EXPECT_EQ(typed.found, read.found) << find << ", pieces of " << piece;
      }
    }
  }
}

// A Windows-1252 byte before the divider alone, where nothing is searched,
// still has the file read as Windows-1252.
TEST(FindInFile, AWindows1252ByteInTheHeadAloneIsSeen) {
  fakes::DataFileFixture fx;
  fx.Write("Caf\xE9?>>\r\nLinks-\r\nA>>B>http://b/>>>>>>>\r\n");
  for (std::size_t piece : {1, 7, 4096}) {
    const LinePieceSizeForTests pieces(piece);
    EXPECT_EQ(FindBookmarksInFile(fx.file, "b").found.size(), 1u) << piece;
    // Asked for after the search, with no Read() call in this test to settle the encoding first.
    EXPECT_EQ(fx.file.Encoding(), FileEncoding::Windows1252) << piece;
  }
}

TEST(FindInFile, AMissingFileFindsNothingAnUnreadableOneSaysWhy) {
  fakes::DataFileFixture fx;
  const FileSearchResult missing = FindBookmarksInFile(fx.file, "x");
  EXPECT_EQ(missing.status, ReadStatus::Missing);
  EXPECT_TRUE(missing.found.empty());
  std::filesystem::create_directory(fx.path());
  const FileSearchResult folder = FindBookmarksInFile(fx.file, "x");
  EXPECT_EQ(folder.status, ReadStatus::Failed);
  EXPECT_EQ(folder.error, "it is a directory");
  // The data file's input rules hold for Find too: a FIFO is refused, not
  // waited on for a writer.
  std::filesystem::remove(fx.path());
  // mkfifo fails if the path exists, hence the removal above. An ordinary open for reading would
  // block here until a writer came, and the test would hang.
  ASSERT_EQ(::mkfifo(fx.path().c_str(), 0600), 0);
  const FileSearchResult fifo = FindBookmarksInFile(fx.file, "x");
  EXPECT_EQ(fifo.status, ReadStatus::Failed);
  EXPECT_NE(fifo.error.find("FIFO"), std::string::npos) << fifo.error;
}

}  // namespace
}  // namespace linkshelf
