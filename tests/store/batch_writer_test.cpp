#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "fakes/DataFileFixture.h"
#include "store/BatchWriter.h"

namespace linkshelf {
namespace {

using fakes::CrLf;

// The reference: the same bookmarks added one at a time, each a batch of one.
std::string OneByOne(std::string bytes, const std::vector<Record>& bookmarks, std::vector<AddOutcome>& outcomes) {
  for (const Record& bookmark : bookmarks) {
    const BatchResult one = AddBookmarksToText(bytes, {bookmark});
    outcomes.push_back(one.outcomes.front());
  }
  return bytes;
}

Record Bookmark(std::string category, std::string name, std::string address = "http://a.example/",
                std::string description = {}) {
  return {std::move(category), std::move(name), std::move(address), std::move(description), {}, "12/24/98"};
}

// Pieces that the file format gives meaning to, and plain text around them:
// random files made of them hit every branch of the re-break rules.
std::string RandomText(std::mt19937& rng, std::size_t pieces) {
  static const std::vector<std::string> kPieces = {
      "?>>",          ">>>>", ">",           ">>", "?",   "Links-", "-Links-",
      "links-",       "\r\n", "\r\n",        "\r", "\n",  "News",   "news",
      "Search",       "a",    "Sports News", "-",  "ks-", "-Lin",   "N>>P>A>>>1>>>>",
      "Search?>>\r\n"};
  std::uniform_int_distribution<std::size_t> pick(0, kPieces.size() - 1);
  std::string out;
  for (std::size_t i = 0; i < pieces; ++i) out += kPieces[pick(rng)];
  return out;
}

std::vector<Record> RandomBookmarks(std::mt19937& rng, std::size_t count) {
  static const std::vector<std::string> kCategories = {
      "News", "NEWS", "news", "Search", "Travel", "travel", "Sports News", "ks-x", "Why?Not", "Why?",
      "",     "a>b",  "Lin",  "Foo",    "New1",   "New2",   "New3",        "New4", "N"};
  static const std::vector<std::string> kNames = {"P", "Paper", "", "What?", "x\r\ny", "my links-page", "Q"};
  static const std::vector<std::string> kAddresses = {"http://a/", "http://x/?q=1", "http://x/?", "", "A"};
  static const std::vector<std::string> kDescriptions = {"", "d", "Really?", "a\nb", "ks-"};
  // Empty trailing fields make the runs of ">" that a record's terminator
  // joins, and the re-break then breaks inside them.
  static const std::vector<std::string> kVisits = {"", "", "2/2/99"};
  static const std::vector<std::string> kDates = {"1/1/99", "1/1/99", ""};
  auto any = [&](const std::vector<std::string>& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(rng)];
  };
  std::vector<Record> bookmarks;
  for (std::size_t i = 0; i < count; ++i)
    bookmarks.push_back({any(kCategories), any(kNames), any(kAddresses), any(kDescriptions), any(kVisits), any(kDates)});
  return bookmarks;
}

struct Start {
  const char* what;
  std::string bytes;
};

const std::vector<Start> kStarts = {
    {"zero-byte file", ""},
    {"new file", CrLf({"-Links-"})},
    {"normal file", CrLf({"News?>>", "Search?>>", "Links-", "News>>P>A>>>1/1/99>>>>", "Search>>F>B>d>>2/2/99>>>>"})},
    {"no CR LF after the last line", "News?>>\r\nLinks-\r\nNews>>P>A>>>1/1/99>>>>"},
    {"category line last, without CR LF", "Links-\r\nNews?>>"},
    {"text before an empty-file line", CrLf({"Old?>>", "-Links-", "Old>>P>A>>>1>>>>"})},
    {"two empty-file lines", CrLf({"-Links-", "x", "-Links-"})},
    {"begins with the marker", "?>>News?>>\r\nLinks-\r\n"},
    {"begins with the marker before an empty-file line", "?>>Foo?>>\r\n-Links-\r\n"},
    {"markers just before the end", "Foo?>>x"},
    {"a terminator just before the end", "News?>>\r\nN>>P>A>>>1>>>>x"},
    {"blank lines and lone CRs", "\r\n\r\nNews?>>\r\rLinks-\r\n\r\n"},
};

TEST(BatchWriter, ABatchLeavesExactlyWhatItsAddsOneByOneLeave) {
  std::mt19937 rng(20261222);
  std::vector<Start> starts = kStarts;
  for (int i = 0; i < 60; ++i) starts.push_back({"random text", RandomText(rng, 1 + static_cast<std::size_t>(i))});
  for (const Start& start : starts) {
    for (std::size_t count : {1u, 2u, 3u, 5u, 12u, 40u}) {
      const std::vector<Record> mixed = RandomBookmarks(rng, count);
      // Also in runs of one category, as an import lists a folder's
      // bookmarks: a bookmark after one of the same category is not looked up.
      std::vector<Record> runs;
      for (const Record& r : mixed) runs.insert(runs.end(), 1 + rng() % 3, r);
      for (const std::vector<Record>* bookmarks : std::initializer_list<const std::vector<Record>*>{&mixed, &runs}) {
        std::vector<AddOutcome> expectedOutcomes;
        const std::string expected = OneByOne(start.bytes, *bookmarks, expectedOutcomes);
        std::string bytes = start.bytes;
        const BatchResult batch = AddBookmarksToText(bytes, *bookmarks);
        ASSERT_EQ(bytes, expected) << start.what << " " << ::testing::PrintToString(start.bytes) << ", "
                                   << bookmarks->size();
        EXPECT_EQ(batch.outcomes, expectedOutcomes) << start.what;
        // The same bookmarks as views (an import's), flattened on the side:
        // the same file, and the views given are left as they were.
        std::vector<RecordView> views;
        for (const Record& r : *bookmarks) views.push_back(ViewOf(r));
        std::string fromViews = start.bytes;
        const BatchResult viewBatch = AddBookmarksToText(fromViews, views);
        ASSERT_EQ(fromViews, expected) << start.what << ", as views";
        EXPECT_EQ(viewBatch.outcomes, expectedOutcomes) << start.what << ", as views";
        for (std::size_t i = 0; i < views.size(); ++i) EXPECT_EQ(ToRecord(views[i]), (*bookmarks)[i]);
      }
    }
  }
}

// Files where the category "Foo" has no line of its own until a later new
// category's re-break splits one: the last add must find it, not create it
// again.
TEST(BatchWriter, FindsACategoryThatOnlyALaterRebreakMakesALine) {
  struct Case {
    const char* what;
    std::string start;
    std::size_t newCategoriesBefore;
  };
  const std::vector<Case> cases = {
      {"the marker at the start, before an empty-file line", "?>>Foo?>>\r\n-Links-\r\n", 3},
      {"the only marker one character before the end", "Foo?>>x", 2},
  };
  for (const Case& c : cases) {
    std::vector<Record> bookmarks;
    for (std::size_t i = 0; i < c.newCategoriesBefore; ++i)
      bookmarks.push_back(Bookmark("New" + std::to_string(i), "n"));
    bookmarks.push_back(Bookmark("Foo", "last"));
    std::vector<AddOutcome> outcomes;
    const std::string expected = OneByOne(c.start, bookmarks, outcomes);
    ASSERT_NE(expected.find("\r\n\r\nFoo>>last>"), std::string::npos) << c.what << ": appended to Foo";
    std::string bytes = c.start;
    AddBookmarksToText(bytes, bookmarks);
    EXPECT_EQ(bytes, expected) << c.what;
  }
}

TEST(BatchWriter, ReportsEachBookmarkAndTheNewCategoriesComeFirst) {
  std::string bytes = CrLf({"News?>>", "Links-", "News>>P>A>>>1/1/99>>>>"});
  const BatchResult result = AddBookmarksToText(
      bytes, {Bookmark("Travel", "Rail"), Bookmark("news", "Q"), Bookmark("News", "", "B"), Bookmark("a>b", "x"),
              Bookmark("Travel", "Air"), Bookmark("Search", "Finder", "http://s.example/?q=1")});
  EXPECT_EQ(result.status, BatchStatus::Written);
  EXPECT_EQ(result.added, 4u);
  EXPECT_EQ(result.outcomes, (std::vector<AddOutcome>{{AddStatus::Added, {}},
                                                      {AddStatus::Added, {}},
                                                      {AddStatus::Skipped, {}},
                                                      {AddStatus::Refused, kDisallowedCharacterMessage},
                                                      {AddStatus::Added, {}},
                                                      {AddStatus::Added, {}}}));
  EXPECT_EQ(bytes, CrLf({"", "Search?>>", "Travel?>>", "News?>>", "Links-", "News>>P>A>>>1/1/99>>>>",
                         "Travel>>Rail>http://a.example/>>>12/24/98>>>>", "news>>Q>http://a.example/>>>12/24/98>>>>",
                         "Travel>>Air>http://a.example/>>>12/24/98>>>>", "", "", "",
                         "Search>>Finder>http://s.example/?q=1>>>12/24/98>>>>", ""}));
}

TEST(BatchWriter, NothingAcceptedLeavesTheTextAlone) {
  std::string bytes = CrLf({"News?>>", "Links-"});
  const BatchResult result = AddBookmarksToText(bytes, {Bookmark("News", ""), Bookmark("Why?", "x")});
  EXPECT_EQ(result.status, BatchStatus::NothingToWrite);
  EXPECT_EQ(bytes, CrLf({"News?>>", "Links-"}));
}

TEST(BatchWriter, ReadsAndWritesTheFileOnceOrLeavesItAlone) {
  {
    fakes::DataFileFixture f;
    f.Write(CrLf({"-Links-"}));
    const BatchResult result = AddBookmarks(f.file, {Bookmark("Travel", "Rail"), Bookmark("Travel", "Air")});
    EXPECT_EQ(result.status, BatchStatus::Written);
    EXPECT_EQ(f.Content(), CrLf({"", "Travel?>>", "Links-", "", "", "Travel>>Rail>http://a.example/>>>12/24/98>>>>", "",
                                 "Travel>>Air>http://a.example/>>>12/24/98>>>>"}));
    EXPECT_TRUE(f.dialogs.messages.empty());
  }
  {
    fakes::DataFileFixture f;  // no file yet: written as a new one
    EXPECT_EQ(AddBookmarks(f.file, {Bookmark("Travel", "Rail")}).status, BatchStatus::Written);
    EXPECT_EQ(f.Content(),
              CrLf({"", "Travel?>>", "Links-", "", "", "Travel>>Rail>http://a.example/>>>12/24/98>>>>", ""}));
  }
  {
    fakes::DataFileFixture f;  // a folder where the file should be: never rebuilt from nothing
    std::filesystem::create_directory(f.path());
    const BatchResult result = AddBookmarks(f.file, {Bookmark("Travel", "Rail")});
    EXPECT_EQ(result.status, BatchStatus::ReadFailed);
    ASSERT_EQ(f.dialogs.messages.size(), 1u);
    EXPECT_NE(f.dialogs.messages[0].text.find(f.path().string()), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(f.path()));
  }
  {
    fakes::DataFileFixture f;  // read-only: reported, the old content stays
    f.Write(CrLf({"News?>>", "Links-"}));
    std::filesystem::permissions(f.path(), std::filesystem::perms::owner_read);
    EXPECT_EQ(AddBookmarks(f.file, {Bookmark("News", "Q")}).status, BatchStatus::WriteFailed);
    EXPECT_EQ(f.Content(), CrLf({"News?>>", "Links-"}));
    EXPECT_EQ(f.dialogs.messages.size(), 1u);
  }
}

}  // namespace
}  // namespace linkshelf
