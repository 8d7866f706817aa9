#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "fakes/DataFileFixture.h"
#include "store/BatchWriter.h"
#include "store/FileIO.h"
#include "store/FormatData.h"
#include "store/Readers.h"
#include "store/Text.h"

namespace linkshelf {
namespace {

using fakes::CrLf;

std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < bytes.size();) {
    std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The reference: the same bookmarks added one at a time, each a batch of one,
// then the new categories' lines, which one by one come last first at the
// top of the file, put in the order the batch made them.
std::string OneByOne(std::string bytes, const std::vector<Record>& bookmarks, std::vector<AddOutcome>& outcomes,
                     const BatchRules& rules = {}) {
  // A category is made when no line is the category and "?>>" in any case.
  const auto hasLine = [](const std::string& text, const std::string& category) {
    bool found = false;
    ForEachLine(text, [&](std::string_view line) { found = found || IEquals(line, category + "?>>"); });
    return found;
  };
  std::vector<std::string> created;
  for (const Record& bookmark : bookmarks) {
    // The category as stored: flattened, another program's ">" replaced.
    std::string category = FlattenLineBreaks(bookmark.category);
    for (std::size_t at; (at = category.find('>')) != std::string::npos;) category.replace(at, 1, "\xE2\x80\xBA");
    const bool existed = hasLine(bytes, category);
    const BatchResult one = AddBookmarksToText(bytes, {bookmark}, rules);
    outcomes.push_back(one.outcomes.front());
    if (one.Written() && !existed) created.push_back(category + "?>>");
  }
  if (created.size() < 2) return bytes;
  std::vector<std::string> lines = Lines(bytes);
  if (lines.size() <= created.size() || !lines[0].empty() ||
      !std::equal(created.rbegin(), created.rend(), lines.begin() + 1))
    return bytes;
  std::copy(created.begin(), created.end(), lines.begin() + 1);
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  if (!bytes.ends_with("\r\n")) out.resize(out.size() - 2);
  return out;
}

Record Bookmark(std::string category, std::string name, std::string address = "http://a.example/",
                std::string description = {}) {
  return {std::move(category), std::move(name), std::move(address), std::move(description), {}, "12/24/98"};
}

// Pieces that the file format gives meaning to, and plain text around them:
// random files made of them hit every branch of the re-break rules.
std::string RandomText(std::mt19937& rng, std::size_t pieces) {
  static const std::vector<std::string> kPieces = {
      "?>>",         ">>>>", ">",   ">>",   "?",        "Links-",       "-Links-",        "links-",
      "\r\n",        "\r\n", "\r",  "\n",   "News",     "news",         "Search",         "a",
      "Sports News", "-",    "ks-", "-Lin", "\xC3\xA9", "\xE2\x82\xAC", "N>>P>A>>>1>>>>", "Search?>>\r\n"};
  std::uniform_int_distribution<std::size_t> pick(0, kPieces.size() - 1);
  std::string out;
  for (std::size_t i = 0; i < pieces; ++i) out += kPieces[pick(rng)];
  return out;
}

std::vector<Record> RandomBookmarks(std::mt19937& rng, std::size_t count) {
  static const std::vector<std::string> kCategories = {
      "News", "NEWS", "news", "Search", "Travel", "travel", "Sports News", "ks-x", "Why?Not", "Why?",
      "",     "a>b",  "Lin",  "Foo",    "New1",   "New2",   "New3",        "New4", "N"};
  static const std::vector<std::string> kNames = {
      "P", "Paper", "", "What?", "x\r\ny", "my links-page", "Q", "a>b", "Caf\xC3\xA9", "\xCE\xA9", "x\xC3\xA9"};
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
    bookmarks.push_back(
        {any(kCategories), any(kNames), any(kAddresses), any(kDescriptions), any(kVisits), any(kDates)});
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
    // Markers that only the joined text holds, across a line end, with
    // records after them.
    {"a category mark across a line end", "News?>\r\n>Links-\r\nNews>>P>A>>>1/1/99>>>>\r\nNews>>Q>B>>>1/1/99>>>>\r\n"},
    {"an empty-file line across line ends", "Old?>>\r\n-Lin\r\nks-\r\nOld>>P>A>>>1>>>>\r\nOld>>Q>B>>>1>>>>\r\n"},
    {"a terminator across a line end", "News?>>\r\nLinks-\r\nNews>>P>A>>>1/1/99>>\r\n>>News>>Q>B>>>1/1/99>>>>\r\n"},
    {"text before an empty-file line, records after it",
     CrLf({"Old?>>", "-Links-", "Old>>P>A>>>1>>>>", "Old>>Q>B>>>1>>>>"})},
    {"as a new category's add leaves a file",
     "\r\nNew?>>\r\nNews?>>\r\nLinks-\r\nNews>>P>A>>>1/1/99>>>>\r\n\r\n\r\nNew>>Q>B>>>1/1/99>>>>\r\n\r\n"},
    // The divider cut at each place, in other letter cases; and whole, with
    // records whose categories begin with its letters.
    {"a divider across a line end, after its L", "Sky?>>\r\nl\r\niNKS-\r\nSky>>P>A>>>1>>>>\r\n"},
    {"a divider across a line end, after its I", "Sky?>>\r\nLi\r\nnks-\r\nSky>>P>A>>>1>>>>\r\n"},
    {"a divider across a line end, after its N", "Sky?>>\r\nLIN\r\nks-\r\nSky>>P>A>>>1>>>>\r\n"},
    {"a divider across a line end, after its K", "Sky?>>\r\nLink\r\nS-\r\nSky>>P>A>>>1>>>>\r\n"},
    {"a divider across a line end, after its S", "Sky?>>\r\nLinks\r\n-\r\nSky>>P>A>>>1>>>>\r\n"},
    {"an empty-file line across a line end, after its first dash", "-\r\nLinks-\r\nOld>>P>A>>>1>>>>\r\n"},
    {"records whose categories begin with the divider's letters",
     CrLf({"Sport?>>", "Links?>>", "Kites?>>", "Links-", "Sport>>P>A>>>1>>>>", "Links>>Q>B>>>1>>>>",
           "Kites>>R>C>>>1>>>>"})},
};

// Also by the rules for another program's text into a Windows-1252 file,
// whose re-breaks count characters, not bytes. The layout is compared with
// duplicates kept (the random bookmarks share a few addresses); a batch that
// skips them lays out exactly the bookmarks it let in.
TEST(BatchWriter, ABatchLeavesExactlyWhatItsAddsOneByOneLeave) {
  std::mt19937 rng(20261222);
  std::vector<Start> starts = kStarts;
  for (int i = 0; i < 60; ++i) starts.push_back({"random text", RandomText(rng, 1 + static_cast<std::size_t>(i))});
  for (const BatchRules& rules : {BatchRules{BatchSource::Own, FileEncoding::Utf8, DuplicateRule::Keep},
                                  BatchRules{BatchSource::Outside, FileEncoding::Windows1252, DuplicateRule::Keep}})
    for (const Start& start : starts) {
      for (std::size_t count : {1u, 2u, 3u, 5u, 12u, 40u}) {
        const std::vector<Record> mixed = RandomBookmarks(rng, count);
        // Also in runs of one category, as an import lists a folder's
        // bookmarks: a bookmark after one of the same category is not looked up.
        std::vector<Record> runs;
        for (const Record& r : mixed) runs.insert(runs.end(), 1 + rng() % 3, r);
        for (const std::vector<Record>* bookmarks : std::initializer_list<const std::vector<Record>*>{&mixed, &runs}) {
          std::vector<AddOutcome> expectedOutcomes;
          const std::string expected = OneByOne(start.bytes, *bookmarks, expectedOutcomes, rules);
          std::string bytes = start.bytes;
          const BatchResult batch = AddBookmarksToText(bytes, *bookmarks, rules);
          ASSERT_EQ(bytes, expected) << start.what << " " << ::testing::PrintToString(start.bytes) << ", "
                                     << bookmarks->size();
          EXPECT_EQ(batch.outcomes, expectedOutcomes) << start.what;
          // The same bookmarks as views (an import's), flattened on the side:
          // the same file, and the views given are left as they were.
          std::vector<RecordView> views;
          for (const Record& r : *bookmarks) views.push_back(ViewOf(r));
          std::string fromViews = start.bytes;
          const BatchResult viewBatch = AddBookmarksToText(fromViews, views, rules);
          ASSERT_EQ(fromViews, expected) << start.what << ", as views";
          EXPECT_EQ(viewBatch.outcomes, expectedOutcomes) << start.what << ", as views";
          for (std::size_t i = 0; i < views.size(); ++i) EXPECT_EQ(ToRecord(views[i]), (*bookmarks)[i]);

          BatchRules skip = rules;
          skip.duplicates = DuplicateRule::Skip;
          std::string skipping = start.bytes;
          const BatchResult skipped = AddBookmarksToText(skipping, *bookmarks, skip);
          std::vector<Record> letIn;
          for (std::size_t i = 0; i < bookmarks->size(); ++i)
            if (skipped.outcomes[i].status == AddStatus::Added) letIn.push_back((*bookmarks)[i]);
          std::string keptOnly = start.bytes;
          AddBookmarksToText(keptOnly, letIn, rules);
          ASSERT_EQ(skipping, keptOnly) << start.what << ", duplicates skipped";
          EXPECT_EQ(skipped.added + skipped.alreadyThere, batch.added) << start.what;
        }
      }
    }
}

// A large batch of views: the same file, outcomes and notes as the same
// bookmarks given as records (screened one by one), whatever a bookmark
// holds and wherever it stands, and an address of the first half met again
// in the second is already there.
TEST(BatchWriter, ALargeBatchIsScreenedAndCheckedAsBookmarkByBookmark) {
  std::mt19937 rng(20261225);
  std::vector<Record> bookmarks;
  for (std::size_t i = 0; i < 40000; ++i)
    bookmarks.push_back({"Folder " + std::to_string(i / 16 % 40), "Name " + std::to_string(i),
                         "http://example.com/" + std::to_string(i), "", "", "1/1/99"});
  std::set<std::size_t> odd;
  for (const Record& r : RandomBookmarks(rng, 400)) {
    const std::size_t at = rng() % bookmarks.size();
    bookmarks[at] = r;
    odd.insert(at);
  }
  std::vector<std::size_t> again;
  for (int k = 0; k < 2000; ++k) {
    const std::size_t from = rng() % 20000, to = 20000 + rng() % 20000;
    if (odd.count(from) || odd.count(to) || bookmarks[from].category != bookmarks[to].category) continue;
    bookmarks[to].address = bookmarks[from].address;
    odd.insert(to);
    again.push_back(to);
  }
  ASSERT_FALSE(again.empty());
  std::vector<RecordView> views;
  for (const Record& r : bookmarks) views.push_back(ViewOf(r));
  for (const FileEncoding encoding : {FileEncoding::Utf8, FileEncoding::Windows1252}) {
    const BatchRules rules{BatchSource::Outside, encoding, DuplicateRule::Skip};
    std::string fromViews = "-Links-\r\n", fromRecords = fromViews;
    const BatchResult viewBatch = AddBookmarksToText(fromViews, views, rules);
    const BatchResult recordBatch = AddBookmarksToText(fromRecords, bookmarks, rules);
    EXPECT_EQ(fromViews, fromRecords);
    EXPECT_EQ(viewBatch.outcomes, recordBatch.outcomes);
    EXPECT_EQ(viewBatch.notes, recordBatch.notes);
    // Records handed over are screened one by one on this thread alone.
    std::string fromMoved = "-Links-\r\n";
    const BatchResult movedBatch = AddBookmarksToText(fromMoved, std::vector<Record>(bookmarks), rules);
    EXPECT_EQ(fromViews, fromMoved);
    EXPECT_EQ(viewBatch.outcomes, movedBatch.outcomes);
    EXPECT_EQ(viewBatch.notes, movedBatch.notes);
    // Into the file they made, the same bookmarks again: found among the
    // file's records alike.
    const BatchResult twice = AddBookmarksToText(fromViews, views, rules);
    const BatchResult twiceMoved = AddBookmarksToText(fromMoved, std::vector<Record>(bookmarks), rules);
    EXPECT_EQ(fromViews, fromMoved);
    EXPECT_EQ(twice.outcomes, twiceMoved.outcomes);
    EXPECT_GT(twice.alreadyThere, viewBatch.added * 9 / 10);
    for (const std::size_t at : again) EXPECT_EQ(viewBatch.outcomes[at].status, AddStatus::AlreadyThere) << at;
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

// A new category's add is the file's lines joined and re-broken behind the
// category's line, then its record, however the file's own lines fall:
// long ones, line ends among the first bytes, lone CRs, blank lines, lines
// ending where a scan of the file in blocks would split them. Files of
// whole lines are laid out along their own lines, so this holds that
// layout to the joined text's. (Their categories begin with letters that
// "Links-" has not, so that no marker may run across a line end.)
TEST(BatchWriter, ANewCategoryIsTheFileJoinedAndRebrokenBehindItsLine) {
  const auto record = [](std::size_t length) {
    return "Travel>>" + std::string(length, 'n') + ">http://a.example/>>>1/1/99>>>>";
  };
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::vector<Case> cases = {
      {"a line end in the first bytes", "\r\nTravel?>>\r\nLinks-\r\n" + record(3) + "\r\n"},
      {"lone CRs and blank lines", "Travel?>>\r\rLinks-\r\n\r\n" + record(40) + "\r" + record(70) + "\r\n\r\n"},
      {"no line end at the end", "Travel?>>\r\nLinks-\r\n" + record(100)},
      // Lines that the re-break cuts or joins to the next.
      {"a line without a marker", "Travel?>>\r\nplain text\r\nLinks-\r\n" + record(5) + "\r\n"},
      {"two markers on one line", "Travel?>>\r\nWork?>>Links-\r\n" + record(5) + "\r\n"},
      {"a record without its terminator last", "Travel?>>\r\nLinks-\r\n" + record(5) + "\r\nTravel>>x\r\n"},
  };
  // Lines of every length around the sixteen- and sixty-four-byte blocks.
  std::string lengths = "Travel?>>\r\nWork?>>\r\nLinks-\r\n";
  for (std::size_t n = 0; n < 140; ++n) lengths += record(n) + (n % 13 == 0 ? "\r" : "\r\n");
  cases.push_back({"lines of every length", lengths});
  for (const Case& c : cases) {
    const Record bookmark = Bookmark("Brand new", "B", "http://b.example/");
    std::string expected = "\r\nBrand new?>>\r\n" + Rebreak(JoinedText(c.bytes)) + "\r\n\r\n\r\n";
    AppendRecordLine(expected, bookmark);
    expected += "\r\n\r\n";
    std::string bytes = c.bytes;
    AddBookmarksToText(bytes, {bookmark});
    EXPECT_EQ(bytes, expected) << c.what;
    // The same behind a record appended to a category the file has.
    std::string appended = c.bytes;
    AddBookmarksToText(appended, {Bookmark("travel", "Old", "http://c.example/")});
    const std::vector<Record> two = {Bookmark("travel", "Old", "http://c.example/"), bookmark};
    bytes = c.bytes;
    AddBookmarksToText(bytes, two);
    std::string behind = "\r\nBrand new?>>\r\n" + Rebreak(JoinedText(appended)) + "\r\n\r\n\r\n";
    AppendRecordLine(behind, bookmark);
    behind += "\r\n\r\n";
    EXPECT_EQ(bytes, behind) << c.what << ", behind an appended record";
  }
}

TEST(BatchWriter, ReportsEachBookmarkAndTheNewCategoriesComeFirstInItsOrder) {
  std::string bytes = CrLf({"News?>>", "Links-", "News>>P>A>>>1/1/99>>>>"});
  const BatchResult result = AddBookmarksToText(
      bytes, {Bookmark("Travel", "Rail"), Bookmark("news", "Q"), Bookmark("News", "", "B"), Bookmark("a>b", "x"),
              Bookmark("Travel", "Air", "http://air.example/"), Bookmark("Search", "Finder", "http://s.example/?q=1")});
  EXPECT_EQ(result.status, BatchStatus::Written);
  EXPECT_EQ(result.added, 4u);
  EXPECT_EQ(result.outcomes, (std::vector<AddOutcome>{{AddStatus::Added, {}},
                                                      {AddStatus::Added, {}},
                                                      {AddStatus::Skipped, {}},
                                                      {AddStatus::Refused, kDisallowedCharacterMessage},
                                                      {AddStatus::Added, {}},
                                                      {AddStatus::Added, {}}}));
  EXPECT_EQ(result.notes, (std::vector<BatchNote>{{" <B>", kIncompleteReason},
                                                  {"x <http://a.example/>", kDisallowedCharacterMessage}}));
  EXPECT_EQ(bytes, CrLf({"", "Travel?>>", "Search?>>", "News?>>", "Links-", "News>>P>A>>>1/1/99>>>>",
                         "Travel>>Rail>http://a.example/>>>12/24/98>>>>", "news>>Q>http://a.example/>>>12/24/98>>>>",
                         "Travel>>Air>http://air.example/>>>12/24/98>>>>", "", "", "",
                         "Search>>Finder>http://s.example/?q=1>>>12/24/98>>>>", ""}));
}

// A bookmark whose address its category holds already, in the file or
// earlier in the batch, is skipped and named; the comparison is AddressKey's
// and the category's in any letter case, and nothing it compares is changed
// in what is written.
TEST(BatchWriter, SkipsAnAddressItsCategoryHoldsAlready) {
  const std::string file = CrLf(
      {"News?>>", "Sports News?>>", "Links-", "News>>Paper>http://paper.example/>>>1/1/99>>>>",
       "Sports News>>Scores>http://scores.example/>>>1/1/99>>>>", "Orphan>>Lost>http://lost.example/>>>1/1/99>>>>"});
  const std::string skipped = "Skipped, already in category ";
  struct Case {
    const char* what;
    std::vector<Record> batch;
    std::vector<AddStatus> expected;
  };
  const std::vector<Case> cases = {
      {"the file's record, spelt otherwise",
       {Bookmark("News", "Again", "HTTP://Paper.Example:80")},
       {AddStatus::AlreadyThere}},
      {"the category in another letter case",
       {Bookmark("NEWS", "Again", "http://paper.example/")},
       {AddStatus::AlreadyThere}},
      {"another category holds it", {Bookmark("Travel", "Paper", "http://paper.example/")}, {AddStatus::Added}},
      {"a category whose name ends like it is another",
       {Bookmark("News", "S", "http://scores.example/")},
       {AddStatus::Added}},
      {"a long category name in another letter case",
       {Bookmark("SPORTS NEWS", "Again", "http://scores.example/")},
       {AddStatus::AlreadyThere}},
      {"a path differing in case is another page",
       {Bookmark("News", "P", "http://paper.example/A")},
       {AddStatus::Added}},
      {"records of a category without a line of its own count",
       {Bookmark("Orphan", "Found", "http://lost.example")},
       {AddStatus::AlreadyThere}},
      {"an earlier bookmark of the batch",
       {Bookmark("Travel", "Rail", "http://rail.example/%7Etimes"),
        Bookmark("travel", "Rail 2", "http://RAIL.example/~times")},
       {AddStatus::Added, AddStatus::AlreadyThere}},
      {"an earlier one that was refused or incomplete does not count",
       {Bookmark("Travel", "my links-page", "http://rail.example/"), Bookmark("Travel", "", "http://rail.example/"),
        Bookmark("Travel", "Rail", "http://rail.example/")},
       {AddStatus::Refused, AddStatus::Skipped, AddStatus::Added}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = file;
    const BatchResult result = AddBookmarksToText(bytes, c.batch);
    std::vector<AddStatus> statuses;
    std::size_t already = 0;
    for (std::size_t i = 0; i < result.outcomes.size(); ++i) {
      statuses.push_back(result.outcomes[i].status);
      if (result.outcomes[i].status != AddStatus::AlreadyThere) continue;
      ++already;
      EXPECT_EQ(result.outcomes[i].reason, skipped + c.batch[i].category);
      EXPECT_EQ(bytes.find(c.batch[i].name + ">"), std::string::npos) << "not written";
    }
    EXPECT_EQ(statuses, c.expected);
    EXPECT_EQ(result.alreadyThere, already);
    for (std::size_t i = 0; i < result.outcomes.size(); ++i) {
      if (result.outcomes[i].status != AddStatus::Added) continue;
      EXPECT_NE(bytes.find(FormatRecordLine(c.batch[i])), std::string::npos) << "stored as given";
    }
    // The user's "add it anyway": nothing is skipped for being there.
    std::string kept = file;
    const BatchResult keeping =
        AddBookmarksToText(kept, c.batch, {BatchSource::Own, FileEncoding::Utf8, DuplicateRule::Keep});
    EXPECT_EQ(keeping.alreadyThere, 0u);
    EXPECT_EQ(keeping.added, already + result.added);
  }
}

// Merging a file with itself, or importing the same bookmarks again, leaves
// the file as it was; the summary counts them and names each in its place.
// Enough records of the batch's categories that the table of addresses
// grows several times while the file is read: every one is still found.
TEST(BatchWriter, FindsEveryAddressOfALargeCategory) {
  std::string bytes = "News?>>\r\nTravel?>>\r\nLinks-\r\n";
  std::vector<Record> again;
  for (int i = 0; i < 300; ++i) {
    const std::string n = std::to_string(i);
    bytes += "News>>N" + n + ">http://news.example/" + n + ">>>1/1/99>>>>\r\n";
    bytes += "Travel>>T" + n + ">http://travel.example/" + n + ">>>1/1/99>>>>\r\n";
    again.push_back(Bookmark("NEWS", "N" + n, "HTTP://News.Example/" + n));
    again.push_back(Bookmark("travel", "T" + n, "http://travel.example:80/" + n));
  }
  again.push_back(Bookmark("News", "New", "http://news.example/300"));
  const BatchResult result = AddBookmarksToText(bytes, again);
  EXPECT_EQ(result.alreadyThere, 600u);
  EXPECT_EQ(result.added, 1u);
}

TEST(BatchWriter, TheSameBookmarksAgainChangeNothingAndAreTold) {
  fakes::DataFileFixture f;
  const std::string file = CrLf({"News?>>", "Links-", "News>>Paper>http://paper.example/>>>1/1/99>>>>",
                                 "News>>Radio>http://radio.example/>>>1/1/99>>>>"});
  f.Write(file);
  const BatchResult again = AddBookmarks(f.file, RecordViewsAfterDivider(file), BatchSource::Outside);
  EXPECT_EQ(again.status, BatchStatus::NothingToWrite);
  EXPECT_EQ(f.Content(), file);
  EXPECT_EQ(again.alreadyThere, 2u);

  const BatchResult mixed = AddBookmarks(
      f.file,
      {Bookmark("News", "Paper", "http://paper.example/"), Bookmark("News", "my links-page", "http://l.example/"),
       Bookmark("News", "TV > Radio", "http://tv.example/"), Bookmark("News", "Radio", "http://radio.example")},
      BatchSource::Outside);
  EXPECT_EQ(mixed.added, 1u);
  EXPECT_EQ(mixed.notes,
            (std::vector<BatchNote>{{"Paper <http://paper.example/>", "Skipped, already in category News"},
                                    {"my links-page <http://l.example/>", kDividerTextMessage},
                                    {"TV \xE2\x80\xBA Radio <http://tv.example/>", kChangedReason},
                                    {"Radio <http://radio.example>", "Skipped, already in category News"}}));
  ShowBatchSummary(f.dialogs, mixed, {"Linkshelf", "imported from a.html"});
  ASSERT_EQ(f.dialogs.messages.size(), 1u);
  EXPECT_EQ(f.dialogs.messages[0].text, std::string("1 bookmark was imported from a.html. 1 of them was ") +
                                            kChangedReason +
                                            ". 2 bookmarks were skipped, already in their categories. 1 item was not "
                                            "added. The details list each with the reason.");
  // Only skipped as already there: told, but as nothing gone wrong.
  f.dialogs.messages.clear();
  ShowBatchSummary(f.dialogs, again, {"Linkshelf", "merged from Bookmarks.bkm"});
  ASSERT_EQ(f.dialogs.messages.size(), 1u);
  EXPECT_EQ(f.dialogs.messages[0].text,
            "0 bookmarks were merged from Bookmarks.bkm. 2 bookmarks were skipped, already in their categories. The "
            "details list each with the reason.");
  EXPECT_EQ(f.dialogs.messages[0].icon, MsgIcon::Information);
  // A paste of one: told, though a batch told only for its exceptions says
  // nothing else of one bookmark but a refusal.
  f.dialogs.messages.clear();
  const BatchResult paste = AddBookmarks(f.file, {Bookmark("news", "Paper", "http://paper.example/")});
  ShowBatchSummary(f.dialogs, paste, {"Linkshelf", "pasted into news", true});
  ASSERT_EQ(f.dialogs.messages.size(), 1u);
  EXPECT_EQ(f.dialogs.messages[0].details, "Paper <http://paper.example/>: Skipped, already in category news");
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
    const BatchResult result =
        AddBookmarks(f.file, {Bookmark("Travel", "Rail"), Bookmark("Travel", "Air", "http://air.example/")});
    EXPECT_EQ(result.status, BatchStatus::Written);
    EXPECT_EQ(f.Content(), CrLf({"", "Travel?>>", "Links-", "", "", "Travel>>Rail>http://a.example/>>>12/24/98>>>>", "",
                                 "Travel>>Air>http://air.example/>>>12/24/98>>>>"}));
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

// The rules of one bookmark, by where it comes from and the file's code page.
TEST(BatchWriter, EachBookmarkIsCheckedByTheRulesOfItsSource) {
  const BatchRules own{BatchSource::Own, FileEncoding::Utf8};
  const BatchRules outside{BatchSource::Outside, FileEncoding::Utf8};
  const BatchRules ownCodePage{BatchSource::Own, FileEncoding::Windows1252};
  const BatchRules outsideCodePage{BatchSource::Outside, FileEncoding::Windows1252};
  const std::string gt = "\xE2\x80\xBA";
  struct Case {
    const char* what;
    BatchRules rules;
    Record bookmark;
    AddOutcome outcome;
    Record stored;  // the record line written, when added
  };
  const std::vector<Case> cases = {
      {"typed text keeps its refusal",
       own,
       Bookmark("News", "Settings > Privacy"),
       {AddStatus::Refused, kDisallowedCharacterMessage},
       {}},
      {"another program's \">\" gets its stand-ins",
       outside,
       Bookmark("A > B", "Settings > Privacy", "http://a.example/?x>y", "1 > 0"),
       {AddStatus::Added, {}, true},
       Bookmark("A " + gt + " B", "Settings " + gt + " Privacy", "http://a.example/?x%3Ey", "1 " + gt + " 0")},
      {"a stand-in does not mend a \"?>>\"",
       outside,
       Bookmark("News", "a>b", "http://a.example/?"),
       {AddStatus::Refused, kDisallowedCharacterMessage},
       {}},
      {"the dates are not another program's",
       outside,
       {"News", "N", "http://a.example/", "", "", "1>2"},
       {AddStatus::Refused, kDisallowedCharacterMessage},
       {}},
      {"the divider text stays refused",
       outside,
       Bookmark("News", "my links-page"),
       {AddStatus::Refused, kDividerTextMessage},
       {}},
      {"the code page holds it",
       ownCodePage,
       Bookmark("Caf\xC3\xA9", "\xE2\x82\xAC 5"),
       {AddStatus::Added, {}},
       Bookmark("Caf\xC3\xA9", "\xE2\x82\xAC 5")},
      {"the code page cannot hold it",
       ownCodePage,
       Bookmark("News", "\xCE\xA9mega"),
       {AddStatus::Refused, kCodePageRefusal},
       {}},
      {"the code page cannot hold the address",
       outsideCodePage,
       Bookmark("News", "N", "http://\xCE\xB1.example/"),
       {AddStatus::Refused, kCodePageRefusal},
       {}},
      {"the stand-in is in the code page",
       outsideCodePage,
       Bookmark("News", "a>b"),
       {AddStatus::Added, {}, true},
       Bookmark("News", "a" + gt + "b")},
      {"UTF-8 holds everything",
       own,
       Bookmark("News", "\xCE\xA9mega"),
       {AddStatus::Added, {}},
       Bookmark("News", "\xCE\xA9mega")},
  };
  const std::string start = CrLf({"News?>>", "Links-"});
  for (const Case& c : cases) {
    std::string bytes = start;
    const BatchResult result = AddBookmarksToText(bytes, {c.bookmark}, c.rules);
    EXPECT_EQ(result.outcomes, std::vector<AddOutcome>{c.outcome}) << c.what;
    std::string fromView = start;
    const BatchResult viewResult = AddBookmarksToText(fromView, std::vector<RecordView>{ViewOf(c.bookmark)}, c.rules);
    EXPECT_EQ(viewResult.outcomes, std::vector<AddOutcome>{c.outcome}) << c.what << ", as a view";
    EXPECT_EQ(fromView, bytes) << c.what << ", as a view";
    if (c.outcome.status != AddStatus::Added) {
      EXPECT_EQ(bytes, start) << c.what;
      ASSERT_EQ(result.notes.size(), 1u) << c.what;
      EXPECT_EQ(result.notes[0].reason, c.outcome.reason) << c.what;
      continue;
    }
    EXPECT_NE(bytes.find(FormatRecordLine(c.stored)), std::string::npos) << c.what << ": " << bytes;
    EXPECT_EQ(result.changed, c.outcome.changed ? 1u : 0u) << c.what;
    if (c.outcome.changed) {
      EXPECT_EQ(result.notes, (std::vector<BatchNote>{{c.stored.name + " <" + c.stored.address + ">", kChangedReason}}))
          << c.what;
    }
  }
}

// A batch's new categories keep the order it brings them in, in front of
// the older ones: a file exported and imported again keeps its order. A
// single add of a new category still puts it first.
TEST(BatchWriter, NewCategoriesKeepTheBatchsOrder) {
  const std::vector<Record> batch = {Bookmark("Alpha", "1"), Bookmark("Old", "2"),   Bookmark("Beta", "3"),
                                     Bookmark("alpha", "4"), Bookmark("Gamma", "5"), Bookmark("Beta", "6")};
  const struct {
    const char* what;
    std::string start;
    std::vector<std::string> categories;
  } cases[] = {
      {"a new file", CrLf({"-Links-"}), {"Alpha", "Old", "Beta", "Gamma"}},
      {"a zero-byte file", "", {"Alpha", "Old", "Beta", "Gamma"}},
      {"a file with categories",
       CrLf({"Old?>>", "Zulu?>>", "Links-", "Old>>P>A>>>1/1/99>>>>"}),
       {"Alpha", "Beta", "Gamma", "Old", "Zulu"}},
  };
  for (const auto& c : cases) {
    std::string bytes = c.start;
    AddBookmarksToText(bytes, batch);
    EXPECT_EQ(CategoryNames(bytes), c.categories) << c.what;
    std::vector<RecordView> views;
    for (const Record& r : batch) views.push_back(ViewOf(r));
    std::string fromViews = c.start;
    AddBookmarksToText(fromViews, views);
    EXPECT_EQ(fromViews, bytes) << c.what;
  }
  std::string bytes = CrLf({"Old?>>", "Links-"});
  AddBookmarksToText(bytes, {Bookmark("Alpha", "1")});
  AddBookmarksToText(bytes, {Bookmark("Beta", "2")});
  EXPECT_EQ(CategoryNames(bytes), (std::vector<std::string>{"Beta", "Alpha", "Old"}));
}

// One bookmark a Windows-1252 file cannot hold is refused on its own and
// named; the others are written, in the file's code page.
TEST(BatchWriter, ACodePageFileRefusesOnlyWhatItCannotHold) {
  fakes::DataFileFixture f;
  const std::string file = CrLf({"Caf\xE9?>>", "Links-"});
  f.Write(file);
  const BatchResult result = AddBookmarks(f.file,
                                          {Bookmark("Caf\xC3\xA9", "Cr\xC3\xA8me", "http://c.example/"),
                                           Bookmark("Caf\xC3\xA9", "\xCE\xA9mega", "http://o.example/"),
                                           Bookmark("Caf\xC3\xA9", "Tea > Coffee", "http://t.example/")},
                                          BatchSource::Outside);
  EXPECT_EQ(result.status, BatchStatus::Written);
  EXPECT_EQ(f.Content(), file + CrLf({"Caf\xE9>>Cr\xE8me>http://c.example/>>>12/24/98>>>>",
                                      "Caf\xE9>>Tea \x9B Coffee>http://t.example/>>>12/24/98>>>>"}));
  EXPECT_TRUE(f.dialogs.messages.empty());
  ShowBatchSummary(f.dialogs, result, {"Linkshelf", "added"});
  ASSERT_EQ(f.dialogs.messages.size(), 1u);
  EXPECT_EQ(f.dialogs.messages[0].text, std::string("2 bookmarks were added. 1 of them was ") + kChangedReason +
                                            ". 1 item was not added. The details list each with the reason.");
  EXPECT_EQ(f.dialogs.messages[0].details, std::string("\xCE\xA9mega <http://o.example/>: ") + kCodePageRefusal +
                                               "\nTea \xE2\x80\xBA Coffee <http://t.example/>: " + kChangedReason);
}

// A file the reader would refuse is never written: the write is refused,
// said so, and the file keeps what it held. The limit is on the file's own
// bytes, so a Windows-1252 file may hold more text than its size.
TEST(BatchWriter, NeverWritesAFileLargerThanTheReaderTakes) {
  // A small limit in place of the real one: the files are built and written whole.
  const ReadLimitForTests smallLimit(1 << 20);
  const std::size_t limit = ReadLimit();
  const std::string head = CrLf({"News?>>", "Links-"});
  const Record add = Bookmark("News", "Q", "http://q.example/");
  const std::size_t addition = FormatRecordLine(add).size() + 2;
  const struct {
    const char* what;
    std::string filler;  // one character, repeated to fill the file
    std::size_t size;    // of the file before the add
    BatchStatus status;
  } cases[] = {
      {"just fits", "d", limit - addition, BatchStatus::Written},
      {"one byte too many", "d", limit - addition + 1, BatchStatus::WriteFailed},
      {"a code page file counts its own bytes", "\xE9", limit - addition, BatchStatus::Written},
  };
  for (const auto& c : cases) {
    fakes::DataFileFixture f;
    const std::string record = "News>>P>http://p.example/>";
    const std::string tail = ">>1/1/99>>>>\r\n";
    std::string bytes = head + record;
    bytes.append(c.size - bytes.size() - tail.size(), c.filler[0]);
    bytes += tail;
    f.Write(bytes);
    const BatchResult result = AddBookmarks(f.file, {add});
    EXPECT_EQ(result.status, c.status) << c.what;
    if (c.status == BatchStatus::Written) {
      EXPECT_EQ(std::filesystem::file_size(f.path()), limit) << c.what;
      EXPECT_EQ(ReadWholeFile(f.path()).status, ReadStatus::Ok) << c.what;
      continue;
    }
    EXPECT_EQ(std::filesystem::file_size(f.path()), c.size) << c.what;
    ASSERT_EQ(f.dialogs.messages.size(), 1u) << c.what;
    EXPECT_NE(f.dialogs.messages[0].text.find("larger than " + ReadLimitText()), std::string::npos)
        << f.dialogs.messages[0].text;
    EXPECT_NE(f.dialogs.messages[0].text.find(f.path().string()), std::string::npos) << c.what;
  }
}

}  // namespace
}  // namespace linkshelf
