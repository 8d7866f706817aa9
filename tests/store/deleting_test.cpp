/*
 * Checks the removal of one bookmark record or one category line from the data file, first as a
 * search in memory and then as a change on disk. The Find tests work on joined text, which has no
 * line breaks, and expect the span of the entry to cut out. The Delete tests run a whole deletion
 * through a data file in a temporary folder and compare the outcome, the exact content left behind
 * and the messages shown.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fakes/DataFileFixture.h"
#include "store/Deleting.h"
#include "store/Readers.h"

namespace linkshelf {
namespace {

using fakes::CrLf;

// The key is a record's text from the category up to its description for FindRecord, and a bare
// category name for FindCategoryLine. An empty record means that no span may be found.
struct FindCase {
  const char* what;
  std::string joined;
  std::string key;
  std::optional<std::string> record;  // the text of the span found
};

// Without line breaks, a line start shows only in what stands before it: the beginning of the
// text, the divider, a category line or the end of another record. The description must also end
// where the key ends. Empty dates are the hard case: in "D>>>>>>" two of the six ">" separate the
// empty visit and addition dates and four end the record, so stopping at the first ">>>>" would
// leave two behind.
TEST(FindRecord, TakesOnlyAWholeRecordThatStartsALine) {
  // clang-format off
  const std::vector<FindCase> cases = {
      {"at the start of the text", "News>>Paper>A>D>>1/1/99>>>>", "News>>Paper>A>D", "News>>Paper>A>D>>1/1/99>>>>"},
      {"after the divider", "News?>>Links-News>>Paper>A>D>V>1>>>>", "news>>PAPER>a>d", "News>>Paper>A>D>V>1>>>>"},
      {"after a category line (no divider)", "News?>>News>>Paper>A>>>1>>>>", "News>>Paper>A>", "News>>Paper>A>>>1>>>>"},
      {"Sports News is not News",
       "Links-Sports News>>Paper>A>D>>1>>>>News>>Paper>A>D>>2>>>>", "News>>Paper>A>D", "News>>Paper>A>D>>2>>>>"},
      {"only Sports News holds it", "Links-Sports News>>Paper>A>D>>1>>>>", "News>>Paper>A>D", std::nullopt},
      {"desc is not the start of description",
       "Links-C>>N>A>description>>1>>>>C>>N>A>desc>>2>>>>", "C>>N>A>desc", "C>>N>A>desc>>2>>>>"},
      {"a longer description, the record without an addition date",
       "Links-C>>N>A>dX>V>>>>>C>>N>A>d>>1>>>>", "C>>N>A>d", "C>>N>A>d>>1>>>>"},
      {"empty description is not the start of one", "Links-C>>N>A>D>>1>>>>", "C>>N>A>", std::nullopt},
      {"the first of two identical records", "Links-C>>N>A>D>>1>>>>C>>N>A>D>>2>>>>", "C>>N>A>D", "C>>N>A>D>>1>>>>"},
      {"empty dates do not end the record early", "Links-C>>N>A>D>>>>>>C>>M>B>>>2>>>>", "C>>N>A>D", "C>>N>A>D>>>>>>"},
      {"a visit and no addition date", "Links-C>>N>A>D>1/3/99>>>>>X>>Y>Z>>>2>>>>", "C>>N>A>D", "C>>N>A>D>1/3/99>>>>>"},
      {"a key with no terminator after it", "Links-C>>N>A>D>>1", "C>>N>A>D", std::nullopt},
      {"empty key", "Links-C>>N>A>D>>1>>>>", "", std::nullopt},
  };
  // clang-format on
  for (const auto& c : cases) {
    const auto span = FindRecord(c.joined, c.key);
    // Stops the test on a mismatch, so that below a found span always has an expected text to
    // compare with.
    ASSERT_EQ(span.has_value(), c.record.has_value()) << c.what;
    if (span) {
      EXPECT_EQ(c.joined.substr(span->begin, span->end - span->begin), *c.record) << c.what;
    }
  }
}

// In "Sports News?>>News?>>Links-" a plain search for "News?>>" would hit offset 7, inside the
// first name. The right span is 14 to 21, just after the first line's 14 characters.
TEST(FindCategoryLine, MatchesTheWholeName) {
  // clang-format off
  const std::vector<FindCase> cases = {
      {"first line", "News?>>Search?>>Links-", "news", "News?>>"},
      {"Sports News is not News", "Sports News?>>News?>>Links-", "News", "News?>>"},
      {"only Sports News", "Sports News?>>Links-", "News", std::nullopt},
      {"a record's category prefix is no category line", "Links-News>>Paper>A>>>1>>>>", "News", std::nullopt},
      {"empty name", "?>>Links-", "", std::nullopt},
  };
  // clang-format on
  for (const auto& c : cases) {
    const auto span = FindCategoryLine(c.joined, c.key);
    ASSERT_EQ(span.has_value(), c.record.has_value()) << c.what;
    if (span) {
      // The end of a span is one past its last character, so end minus begin is the length.
      EXPECT_EQ(c.joined.substr(span->begin, span->end - span->begin), *c.record) << c.what;
    }
  }
}

struct DeleteCase {
  const char* what;
  std::string before;
  std::vector<std::string> args;  // category, name, address, description; or just the category
  DeleteOutcome outcome;
  std::string after;
};

// The number of arguments picks the function: one means a category line, otherwise four are read,
// so a case with two or three would index past the end. No message may appear, not even when
// nothing was found.
void Check(const DeleteCase& c) {
  fakes::DataFileFixture f;
  f.Write(c.before);
  const DeleteOutcome got = c.args.size() == 1 ? DeleteCategoryLine(f.file, c.args[0])
                                               : DelBookmark(f.file, c.args[0], c.args[1], c.args[2], c.args[3]);
  EXPECT_EQ(got, c.outcome) << c.what;
  EXPECT_EQ(f.Content(), c.after) << c.what;
  EXPECT_TRUE(f.dialogs.messages.empty()) << c.what;
}

// The two News records differ only in their dates, which are not part of what DelBookmark is
// given, so both match and the order in the file decides.
const std::string kTwoCategories =
    CrLf({"Sports News?>>", "News?>>", "Links-", "Sports News>>Paper>A1>Scores>>1/1/99>>>>",
          "News>>Paper>A2>Daily>>1/2/99>>>>", "News>>Paper>A2>Daily>3/3/99>1/3/99>>>>"});

// A deletion also drops blank lines elsewhere in the file, as the first case shows, while a search
// that finds nothing must not rewrite the file, so its blank lines stay. The expected lines close
// with an empty entry when an earlier record goes, but not when the removed one stood last.
TEST(DelBookmark, RemovesTheFirstMatchingRecordAndNormalises) {
  // clang-format off
  const std::vector<DeleteCase> cases = {
      {"the only bookmark of a category: its category line stays",
       CrLf({"News?>>", "Search?>>", "Links-", "Search>>Finder>A1>Web>>1>>>>", "", "News>>Paper>A2>>>2>>>>", ""}),
       {"News", "Paper", "A2", ""}, DeleteOutcome::Deleted,
       CrLf({"News?>>", "Search?>>", "Links-", "Search>>Finder>A1>Web>>1>>>>"})},
      {"one of two identical records: the first goes", kTwoCategories, {"News", "Paper", "A2", "Daily"},
       DeleteOutcome::Deleted,
       CrLf({"Sports News?>>", "News?>>", "Links-", "Sports News>>Paper>A1>Scores>>1/1/99>>>>",
             "News>>Paper>A2>Daily>3/3/99>1/3/99>>>>", ""})},
      {"News never removes the Sports News record that stands first",
       CrLf({"Sports News?>>", "News?>>", "Links-", "Sports News>>Paper>A>D>>1>>>>", "News>>Paper>A>D>>2>>>>"}),
       {"news", "PAPER", "a", "d"}, DeleteOutcome::Deleted,
       CrLf({"Sports News?>>", "News?>>", "Links-", "Sports News>>Paper>A>D>>1>>>>"})},
      {"not found: the file stays byte for byte, unnormalised", CrLf({"", "News?>>", "Links-", "", "News>>P>A>>>1>>>>"}),
       {"News", "P", "A", "other"}, DeleteOutcome::NotFound, CrLf({"", "News?>>", "Links-", "", "News>>P>A>>>1>>>>"})},
      {"zero-byte file", "", {"News", "P", "A", ""}, DeleteOutcome::NotFound, ""},
  };
  // clang-format on
  for (const auto& c : cases) Check(c);
}

// Records keep naming their category after its line is gone. The divider has to survive even when
// no category line is left before it, and must not run together with the first record.
TEST(DeleteCategoryLine, RemovesOnlyTheLine) {
  // clang-format off
  const std::vector<DeleteCase> cases = {
      {"records of the category stay", kTwoCategories, {"news"}, DeleteOutcome::Deleted,
       CrLf({"Sports News?>>", "Links-", "Sports News>>Paper>A1>Scores>>1/1/99>>>>", "News>>Paper>A2>Daily>>1/2/99>>>>",
             "News>>Paper>A2>Daily>3/3/99>1/3/99>>>>", ""})},
      {"News never removes Sports News", CrLf({"Sports News?>>", "News?>>", "Links-"}), {"News"},
       DeleteOutcome::Deleted, CrLf({"Sports News?>>", "Links-"})},
      {"the last category: the divider stays on its own line",
       CrLf({"Search?>>", "Links-", "Search>>Finder>A1>Web>>1>>>>", "Search>>Second>A3>More>>2>>>>", ""}),
       {"Search"}, DeleteOutcome::Deleted,
       CrLf({"Links-", "Search>>Finder>A1>Web>>1>>>>", "Search>>Second>A3>More>>2>>>>", ""})},
      {"a button that is no category (\"Go!\"): unchanged", CrLf({"News?>>", "", "Links-"}), {"Go!"},
       DeleteOutcome::NotFound, CrLf({"News?>>", "", "Links-"})},
      {"empty caption: unchanged", CrLf({"News?>>", "Links-"}), {""}, DeleteOutcome::NotFound,
       CrLf({"News?>>", "Links-"})},
  };
  // clang-format on
  for (const auto& c : cases) Check(c);
}

// Both deletions name an entry that exists, since otherwise they would end as NotFound without
// trying to write. The content is written before the permissions change, because afterwards the
// file is read-only for the fixture too.
TEST(Deleting, AFileThatCannotBeWrittenKeepsItsContent) {
  for (bool category : {false, true}) {
    fakes::DataFileFixture f;
    const std::string before = CrLf({"News?>>", "Links-", "News>>P>A>>>1>>>>"});
    f.Write(before);
    std::filesystem::permissions(f.path(), std::filesystem::perms::owner_read);
    const DeleteOutcome got = category ? DeleteCategoryLine(f.file, "News") : DelBookmark(f.file, "News", "P", "A", "");
    EXPECT_EQ(got, DeleteOutcome::WriteFailed);
    EXPECT_EQ(f.Content(), before);
    EXPECT_EQ(f.dialogs.messages.size(), 1u);  // told by the data file's writer
  }
}

}  // namespace
}  // namespace linkshelf
