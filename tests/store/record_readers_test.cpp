// The record readers over one file's text.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "store/Readers.h"

namespace linkshelf {
namespace {

// A record before the divider, one of "News" in another letter case, a
// malformed line, and empty lines.
const std::string kFile =
    "News>>Early>http://early.example/>>>1/1/99>>>>\r\n"
    "News?>>\r\nSearch?>>\r\n\r\nLinks-\r\n"
    "Search>>Finder>http://finder.example/>Web search>>12/24/98>>>>\r\n"
    "\r\n"
    "news>>Daily Paper>http://paper.example/?a=1>>1/3/99>12/26/98>>>>\r\n"
    "News>>broken\r\n"
    "Newsroom>>Not News>http://room.example/>>>1/1/99>>>>\r\n";

TEST(RecordReaders, CountsAndFindsRecordsAsTheFileHoldsThem) {
  // The five are Early, Finder, Daily Paper, the broken line and Not News.
  EXPECT_EQ(GetNumLinks(kFile), 5u) << "every line with >> and no ?>>, the early one included";
  // Early, Daily Paper under "news" and the broken line. Newsroom begins with the same letters but
  // is another category, so the whole name is compared, without regard to letter case.
  EXPECT_EQ(HowManyLinksInCat(kFile, "NEWS"), 3u);
  EXPECT_EQ(HowManyLinksInCat(kFile, "Search"), 1u);
  // An empty category name matches no record rather than all of them.
  EXPECT_EQ(HowManyLinksInCat(kFile, ""), 0u);
  EXPECT_EQ(HowManyLinksInCat(kFile, "Nothing"), 0u);

  // The index counts from 0 within one category, in file order. The broken line takes up index 2
  // and reads as empty, just like index 3 past the end, so an empty name does not prove that the
  // records have run out.
  const struct {
    const char* category;
    std::size_t index;
    const char* name;
    const char* address;
  } cases[] = {
      {"News", 0, "Early", "http://early.example/"},
      {"news", 1, "Daily Paper", "http://paper.example/?a=1"},
      {"News", 2, "", ""},  // the malformed line: empty fields
      {"News", 3, "", ""},  // past the last
      {"Search", 0, "Finder", "http://finder.example/"},
      {"", 0, "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetLinksNameFromCategory(kFile, c.category, c.index), c.name) << c.category << c.index;
    EXPECT_EQ(GetLinksAddressFromCategory(kFile, c.category, c.index), c.address) << c.category << c.index;
  }
}

TEST(RecordReaders, GetLinkWalksOnlyTheLinesAfterTheDivider) {
  // Index 0 is the first record below the divider, so Early is not reachable here, while the
  // category readers above count it as News 0. The two kinds of index cannot be exchanged.
  EXPECT_EQ(GetLink(kFile, 0), "Search>>Finder>http://finder.example/>Web search>>12/24/98>>>>");
  EXPECT_EQ(GetLink(kFile, 2), "News>>broken");
  EXPECT_EQ(GetLink(kFile, 4), "");
  EXPECT_EQ(GetLink("-Links-\r\n", 0), "");
  EXPECT_EQ(GetNumLinks("-Links-\r\n"), 0u);
  EXPECT_EQ(GetLink("A?>>\r\nA>>N>http://n.example/>>>1/1/99>>>>\r\n", 0), "") << "no divider, no record";
  EXPECT_EQ(GetLink("links-\r\nA>>N>a>>>d>>>>\r\n", 0), "") << "the divider compares exactly";

  // The broken line stays in the list as an empty Record, which keeps positions here in step with
  // GetLink's: both have it at 2.
  const std::vector<Record> records = RecordsAfterDivider(kFile);
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[1], (Record{"news", "Daily Paper", "http://paper.example/?a=1", "", "1/3/99", "12/26/98"}));
  EXPECT_EQ(records[2], Record{}) << "the malformed line";
}

TEST(RecordReaders, ExplodeLinkByKey) {
  const std::string line = "News>>Daily Paper>A2>>1/3/99>12/26/98>>>>";
  // Keys are compared exactly, so "lstvisit" finds nothing. An unknown key and an empty field both
  // give empty text and look the same to the caller.
  const struct {
    const char* key;
    const char* field;
  } cases[] = {{"Category", "News"},   {"Name", "Daily Paper"}, {"Address", "A2"}, {"Description", ""},
               {"LstVisit", "1/3/99"}, {"AddDate", "12/26/98"}, {"lstvisit", ""},  {"Other", ""}};
  for (const auto& c : cases) EXPECT_EQ(ExplodeLink(line, c.key), c.field) << c.key;
  // "Cat>>" has the mark after its category but no end of a name, so it is no record and even its
  // category reads as empty.
  for (const char* malformed : {"", "no separators", "Cat>>", "Links-"})
    for (const char* key : {"Category", "Name", "Address", "AddDate"})
      EXPECT_EQ(ExplodeLink(malformed, key), "") << malformed << " " << key;
  EXPECT_EQ(ExplodeLink("C>>N>A", "Description"), "") << "a truncated line: what is missing is empty";
  EXPECT_EQ(ExplodeLink("C>>N>A", "Address"), "A");
}

// The column's categories: the category lines above the divider, each name
// once as spelt first, letter case counting, empty names left out.
TEST(CategoryNames, EachNameOnceInFileOrderUpToTheDivider) {
  const struct {
    const char* what;
    std::string file;
    std::vector<std::string> names;
  } cases[] = {
      {"a repeated line counts once", "News?>>\r\nSport?>>\r\nNews?>>\r\nLinks-\r\n", {"News", "Sport"}},
      {"another letter case is another name", "News?>>\r\nnews?>>\r\nLinks-\r\n", {"News", "news"}},
      {"a name that begins another is its own",
       "News?>>\r\nNewsroom?>>\r\nNews?"
       "?>>\r\nNews?>>\r\nLinks-\r\n",
       {"News", "Newsroom", "News?"}},
      {"the text up to the first mark is the name", "A?>>B?>>\r\nA?>>\r\nLinks-\r\n", {"A"}},
      {"an empty name is left out", "?>>\r\nNews?>>\r\nLinks-\r\n", {"News"}},
      {"lines below the divider are not categories", "News?>>\r\nLinks-\r\nLater?>>\r\n", {"News"}},
      {"without a divider every line counts", "News?>>\r\nSport?>>", {"News", "Sport"}},
      // "Links-" as text inside a line, or after a lone LF, is no divider.
      {"only a line that is exactly the divider ends the list",
       "A?>>\r\nMy Links-?>>\r\nB\nLinks-\r\nC?>>\r\nLinks-x\r\nD?>>\nLinks-\r\nE?>>\rLinks-\rF?>>\r\n",
       {"A", "My Links-", "C", "D", "E"}},
  };
  for (const auto& c : cases) EXPECT_EQ(CategoryNames(c.file), c.names) << c.what;
}

// Many names, repeated in other orders and letter cases, against a plain
// set, with "Links-" early on in lines that are not the divider.
TEST(CategoryNames, ThousandsOfNamesAgreeWithASet) {
  // Starts with a category whose name begins like the divider and a line that holds the divider's
  // text after a lone LF. Stopping at either would lose the names that follow.
  std::string file = "Links-Like?>>\r\nx\nLinks-\r\n";
  std::vector<std::string> expected = {"Links-Like"};
  std::set<std::string> seen(expected.begin(), expected.end());
  for (int i = 0; i < 30000; ++i) {
    // 7919 and 12000 share no factor, so n takes each value from 0 to 11999 once per 12000 rounds,
    // in scattered order. The 30000 rounds go through them two and a half times, and the product
    // stays within an int.
    const int n = (i * 7919) % 12000;
    // Halving n makes neighbours meet: 2 and 3 give "Topic 1" and "topic 1", two names, while 4
    // and 5 both give "Topic 2", one name.
    std::string name = (n % 3 == 0 ? "topic " : "Topic ") + std::to_string(n / 2);
    file += name + "?>>\r\n";
    // insert reports whether the name was new, so `expected` keeps the order of first appearance,
    // which the set itself would lose.
    if (seen.insert(name).second) expected.push_back(name);
  }
  file += "Links-\r\nTopic 1>>A>http://a.example/>>>1/1/99>>>>\r\n";
  EXPECT_EQ(CategoryNames(file), expected);
}

}  // namespace
}  // namespace linkshelf
