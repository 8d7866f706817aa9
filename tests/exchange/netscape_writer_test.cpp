// The export, alone and read back by the reader.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "exchange/NetscapeReader.h"
#include "exchange/NetscapeWriter.h"
#include "store/Readers.h"
#include "store/Record.h"
#include "store/Text.h"

namespace linkshelf {
namespace {

// The frame as Firefox and Chromium write it.
const std::string kHead =
    "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"
    "<!-- This is an automatically generated file.\r\n     It will be read and overwritten.\r\n"
    "     DO NOT EDIT! -->\r\n"
    "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\r\n"
    "<TITLE>Bookmarks</TITLE>\r\n<H1>Bookmarks</H1>\r\n<DL><p>\r\n";
const std::string kTail = "</DL><p>\r\n";

TEST(NetscapeWriter, WritesTheFixedFrameAroundNoCategories) {
  EXPECT_EQ(WriteNetscapeBookmarks({}, {}), kHead + kTail);
}

TEST(NetscapeWriter, GroupsRecordsUnderTheirCategoriesInFileOrder) {
  const std::vector<std::string> categories = {"News", "Search", "Empty", "news", ""};
  const std::vector<ExportRecord> records = {
      {"Search", "Finder", "https://a.example/"},
      {"News", "Daily Paper", "https://b.example/"},
      {"search", "Second", "https://c.example/"},  // another spelling of Search
      {"Orphan", "No category line", "https://d.example/"},
  };
  EXPECT_EQ(WriteNetscapeBookmarks(categories, records),
            kHead +
                "    <DT><H3>News</H3>\r\n    <DL><p>\r\n"
                "        <DT><A HREF=\"https://b.example/\">Daily Paper</A>\r\n    </DL><p>\r\n"
                "    <DT><H3>Search</H3>\r\n    <DL><p>\r\n"
                "        <DT><A HREF=\"https://a.example/\">Finder</A>\r\n"
                "        <DT><A HREF=\"https://c.example/\">Second</A>\r\n    </DL><p>\r\n"
                "    <DT><H3>Empty</H3>\r\n    <DL><p>\r\n    </DL><p>\r\n" +
                kTail);
}

TEST(NetscapeWriter, WritesACategoryWithACommaWholeAndEscapesText) {
  const std::vector<std::string> categories = {"News, Sports", "Q&A <1>"};
  const std::vector<ExportRecord> records = {
      {"News, Sports", "Tom & Jerry: \"The <Movie>\"", "https://x/?a=1&b=\"2\""},
      {"Q&A <1>", "plain", "https://y/"},
  };
  EXPECT_EQ(
      WriteNetscapeBookmarks(categories, records),
      kHead +
          "    <DT><H3>News, Sports</H3>\r\n    <DL><p>\r\n"
          "        <DT><A HREF=\"https://x/?a=1&amp;b=%222%22\">Tom &amp; Jerry: &quot;The &lt;Movie&gt;&quot;</A>\r\n"
          "    </DL><p>\r\n"
          "    <DT><H3>Q&amp;A &lt;1&gt;</H3>\r\n    <DL><p>\r\n"
          "        <DT><A HREF=\"https://y/\">plain</A>\r\n    </DL><p>\r\n" +
          kTail);
}

// Only letters are alike in either case: names that differ in other bytes
// that differ by one case bit stay apart.
TEST(NetscapeWriter, KeepsCategoriesApartThatDifferOnlyInNonLetters) {
  const std::vector<std::string> categories = {"a@b[1]", "a`b{1}", "A@B[1]"};
  const std::vector<ExportRecord> records = {{"a`b{1}", "second", "https://2/"}, {"a@B[1]", "first", "https://1/"}};
  EXPECT_EQ(WriteNetscapeBookmarks(categories, records),
            kHead +
                "    <DT><H3>a@b[1]</H3>\r\n    <DL><p>\r\n"
                "        <DT><A HREF=\"https://1/\">first</A>\r\n    </DL><p>\r\n"
                "    <DT><H3>a`b{1}</H3>\r\n    <DL><p>\r\n"
                "        <DT><A HREF=\"https://2/\">second</A>\r\n    </DL><p>\r\n" +
                kTail);
}

// Export, then import: every category, name and address comes back, however
// hostile the text.
TEST(NetscapeWriter, RoundTripsHostileNames) {
  struct Row {
    std::string category, name, address;
  };
  const std::vector<Row> rows = {
      {"News, Sports", "Score, live", "https://sport.example/live"},
      {"Q&A", "Tom &amp; Jerry (already escaped)", "https://x/?a=1&amp;b=2"},
      {"Q&A", "<script>alert(1)</script>", "javascript:alert(document.cookie)"},
      {"<b>bold</b>", "quotes \" and ' and `", "https://q.example/'single'"},
      {"<b>bold</b>", "", "https://empty-name.example/"},
      {"--> not a comment <!--", "&#233; stays literal", "data:text/html,<h1>hi</h1>"},
      {"Caf\xC3\xA9 & Cuisine", "M\xC3\xBCnchen \xE2\x80\x93 \xF0\x9F\x9A\x80", "https://www.xn--mnchen-3ya.de/"},
      {"</DL></H3>", "</A></DT>", "https://closers.example/</A>"},
  };
  std::vector<std::string> categories;
  std::vector<ExportRecord> records;
  for (const Row& r : rows) {
    if (categories.empty() || categories.back() != r.category) categories.push_back(r.category);
    records.push_back({r.category, r.name, r.address});
  }
  const NetscapeImport back = ReadNetscapeBookmarks(WriteNetscapeBookmarks(categories, records));
  ASSERT_EQ(back.bookmarks.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(back.bookmarks[i].category, rows[i].category) << i;
    EXPECT_EQ(back.bookmarks[i].name, rows[i].name.empty() ? rows[i].address : rows[i].name) << i;
    EXPECT_EQ(back.bookmarks[i].address, rows[i].address) << i;
  }
  EXPECT_EQ(back.folders, categories);
  EXPECT_TRUE(back.skipped.empty());
}

TEST(NetscapeWriter, EscapesInEveryPositionOfALongText) {
  // Specials at the start, the end and both sides of every eight-byte block.
  std::string name;
  for (int i = 0; i < 40; ++i) name += (i % 7 == 0) ? '&' : (i % 5 == 0) ? '<' : (i % 3 == 0) ? '"' : 'x';
  const std::vector<std::string> categories = {"C"};
  const std::string address = "https://x/?" + name;
  const std::vector<ExportRecord> records = {{"C", name, address}};
  const NetscapeImport back = ReadNetscapeBookmarks(WriteNetscapeBookmarks(categories, records));
  ASSERT_EQ(back.bookmarks.size(), 1u);
  EXPECT_EQ(back.bookmarks[0].name, name);
  std::string expected = address;
  for (std::size_t at; (at = expected.find('"')) != std::string::npos;) expected.replace(at, 1, "%22");
  EXPECT_EQ(back.bookmarks[0].address, expected);
}

TEST(NetscapeWriter, WritesADoubleQuoteInAnAddressAsItsEscape) {
  const std::vector<std::string> categories = {"C"};
  const std::vector<ExportRecord> records = {{"C", "n", "https://x/?q=\"a b\""}};
  const NetscapeImport back = ReadNetscapeBookmarks(WriteNetscapeBookmarks(categories, records));
  ASSERT_EQ(back.bookmarks.size(), 1u);
  EXPECT_EQ(back.bookmarks[0].address, "https://x/?q=%22a b%22");
}

// The export of a data file's text against the same text split line by
// line and handed over as category names and records.
std::string SplitThenWrite(std::string_view text) {
  std::vector<std::string> categories;
  std::vector<ExportRecord> records;
  ForEachLine(text, [&](std::string_view line) {
    if (const auto category = CategoryOfLine(line)) {
      categories.emplace_back(*category);
    } else if (const auto record = ParseRecordHead(line)) {
      records.push_back({record->category, record->name, record->address});
    }
  });
  return WriteNetscapeBookmarks(categories, records);
}

// The export of a data file's text, whole and cut into pieces of every
// size down to a line each, against the split text's.
::testing::AssertionResult ExportsAsSplit(const std::string& text) {
  const std::string expected = SplitThenWrite(text);
  if (WriteNetscapeBookmarksOfDataFile(text) != expected) return ::testing::AssertionFailure() << "whole: " << text;
  for (const std::size_t pieces : {2, 3, 5, 16, 1000})
    if (WriteNetscapeBookmarksOfDataFileInPieces(text, pieces) != expected)
      return ::testing::AssertionFailure() << pieces << " pieces: " << text;
  return ::testing::AssertionSuccess();
}

TEST(NetscapeWriter, WritesADataFileAsItsSplitLines) {
  const std::string pad(70, 'p');  // carries marks across 64-byte blocks
  const std::vector<std::string> texts = {
      "",
      "News?>>\r\nNews>>Paper>https://p/>d>1>2>>>>\r\n",
      // A category line after its records, another spelling of it, one that
      // is empty and a record of no category.
      "a>>first>https://1/\r\nOrphan>>x>https://o/\r\nA?>>\r\n?>>\r\na?>>\r\nA>>second>https://2/",
      // "?>>" after a record's ">>", in its name, its address and its dates.
      "c?>>\r\nc>>n?>>m>u\r\nc>>n>u?>>\r\nc>>n>u>d>1>2?>>>>\r\nc?>>>x>y\r\nc>>>?>>\r\n",
      // Lone CR and LF, a line with no name end, ">>>" and empty fields.
      "k?>>\rk>>only\rk>>>>\nk>>n>\r\n\r\nk>>>n>a\r\nk>a>>b>c>\r\n>>n>a\r\nk>>n",
      "L" + pad + "?>>\r\nl" + pad + ">>" + pad + "&\"<>" + pad + "\"q&a" + pad + ">desc\r\n" + pad + "?" + ">>",
      "Q&A <1>?>>\r\nq&a <1>>>Tom & \"Jerry\">https://x/?a=1&b=\"2\"<\r\n",
  };
  for (const std::string& text : texts) EXPECT_TRUE(ExportsAsSplit(text));

  // Random texts of the bytes that matter, in runs long and short.
  std::mt19937 random(19);
  const std::string_view pieces[] = {">",    ">>",   "?>>",  "?",  "&",        "<",
                                     "\"",   "\r\n", "\r",   "\n", "a",        "A",
                                     "b",    "B",    " ",    ",",  "\xC3\xA9", "https://x.example/?q=1&r=2",
                                     "Name", "NAME", ">>>>", pad};
  for (int round = 0; round < 400; ++round) {
    std::string text;
    const int count = static_cast<int>(random() % 200);
    for (int i = 0; i < count; ++i) text += pieces[random() % std::size(pieces)];
    ASSERT_TRUE(ExportsAsSplit(text));
  }
  // Random files of category lines and records, in any order, so that most
  // records find a folder, some only from a category line below them.
  const std::string_view names[] = {"a", "A", "b?", "Q&A", "", "q&a", "News, Sports", pad};
  const std::string_view ends[] = {"\r\n", "\r", "\n", ""};
  const auto field = [&] {
    std::string f;
    for (int i = static_cast<int>(random() % 6); i > 0; --i) f += pieces[random() % std::size(pieces)];
    return f;
  };
  for (int round = 0; round < 400; ++round) {
    std::string text;
    for (int line = static_cast<int>(random() % 40); line > 0; --line) {
      const std::string_view name = names[random() % std::size(names)];
      switch (random() % 4) {
        case 0: text.append(name).append("?>>"); break;
        case 1: text.append(field()); break;
        default:
          text.append(name).append(">>").append(field()).append(">").append(field());
          if (random() % 2) text.append(">").append(field()).append(">1>2>>>>");
      }
      text += ends[random() % std::size(ends)];
    }
    ASSERT_TRUE(ExportsAsSplit(text));
  }
}

// A file large enough to be swept in pieces on the pool's threads: its
// categories' records spread over every piece, a category line only at the
// end, in another spelling, and records of no category.
TEST(NetscapeWriter, WritesALargeDataFileAsItsSplitLines) {
  std::string text = "Zeta?>>\r\nalpha?>>\r\n";
  for (int i = 0; text.size() < 3'000'000; ++i) {
    const std::string n = std::to_string(i);
    const char* const category = i % 7 == 0 ? "ZETA" : i % 5 == 0 ? "Late" : i % 3 == 0 ? "none" : "Alpha";
    text += std::string(category) + ">>Name " + n + " & <" + n + ">https://x.example/" + n + "?a=\"1\">d>1>2>>>>\r\n";
  }
  text += "late?>>\r\n";
  const std::string expected = SplitThenWrite(text);
  // Not EXPECT_EQ: a difference would be printed in full, megabytes of it.
  EXPECT_TRUE(WriteNetscapeBookmarksOfDataFile(text) == expected);
  EXPECT_TRUE(WriteNetscapeBookmarksOfDataFileInPieces(text, 7) == expected);
}

}  // namespace
}  // namespace linkshelf
