/*
 * Checks how a step from one text to another is kept as line hunks and applied in either
 * direction. A test diffs a before and an after text with DiffLines, then hands the hunks to
 * ApplyHunks, which changes the text in place: true leads from after back to before, false leads
 * forward again. Later tests apply the hunks to a text that something else has changed since, and
 * expect either that the other change survives or that the text is refused untouched. Texts are
 * compared byte for byte, so line ends count as content.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "store/LineDiff.h"

namespace linkshelf {
namespace {

// Puts CRLF after each line, the last one too, so an empty string in the list becomes a bare line
// end and an empty list gives an empty text.
std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

// The common starting text: two category lines, the divider and three records. Several tests
// search it for a whole record line, so a change here must be repeated in the strings they look
// for.
const std::string kFile = Lines({"News?>>", "Search?>>", "Links-", "Search>>Finder>http://a/>>>1/1/99>>>>",
                                 "News>>Paper>http://b/>>>1/2/99>>>>", "News>>Radio>http://r/>>>1/3/99>>>>"});

// Each kind of change the program makes: the diff keeps only the lines it
// touched, and taking it back and making it again gives both texts exactly.
TEST(LineDiff, EachKindOfChangeIsTakenBackAndMadeAgain) {
  // `hunks` is the number of separate changed places. A category at the top and a record at the
  // end give 2, because the untouched lines between them belong to neither.
  struct Case {
    const char* what;
    std::string before, after;
    std::size_t hunks;
  };
  // The later cases turn on line ends: "a\rb" becoming "a\r\nb" turns one line into two, and
  // "ab\r\n" becoming "ab\n" changes no visible character, yet both must count as one change. In
  // the twin case a third "a" line could stand at any of three places with the same result, so the
  // check is on the texts and not on the place.
  const std::vector<Case> cases = {
      {"append", kFile, kFile + Lines({"News>>Later>http://l/>>>1/4/99>>>>"}), 1},
      {"delete in the middle", kFile,
       Lines({"News?>>", "Search?>>", "Links-", "Search>>Finder>http://a/>>>1/1/99>>>>",
              "News>>Radio>http://r/>>>1/3/99>>>>"}),
       1},
      {"edit in place", kFile,
       Lines({"News?>>", "Search?>>", "Links-", "Search>>Finder>http://a/>Web>>1/1/99>>>>",
              "News>>Paper>http://b/>>>1/2/99>>>>", "News>>Radio>http://r/>>>1/3/99>>>>"}),
       1},
      {"a category at the top and a record at the end", kFile,
       Lines({"Tools?>>", "News?>>", "Search?>>", "Links-", "Search>>Finder>http://a/>>>1/1/99>>>>",
              "News>>Paper>http://b/>>>1/2/99>>>>", "News>>Radio>http://r/>>>1/3/99>>>>",
              "Tools>>Saw>http://s/>>>1/5/99>>>>"}),
       2},
      {"the first category of a new file", Lines({"-Links-"}),
       Lines({"", "Search?>>", "Links-", "", "", "Search>>Finder>http://a/>>>1/1/99>>>>", ""}), 1},
      {"a last line without its end", "Links-\r\nA>>x>y>>>1>>>>", "Links-\r\nA>>x>y>>>1>>>>\r\nA>>z>w>>>2>>>>\r\n", 1},
      {"lone CRs and LF line ends", "a\rb\rc\r", "a\rB\rc\r", 1},
      {"everything", "x\r\n", "y\r\n", 1},
      {"a lone CR that gains its LF", "x\r\na\rb\r\n", "x\r\na\r\nb\r\n", 1},
      {"the end of a line", "x\r\nabc\r\ny\r\n", "x\r\nabd\r\ny\r\n", 1},
      {"a line end only", "x\r\nab\r\ny", "x\r\nab\ny", 1},
      {"lines added in front of a twin", "a\r\na\r\n", "a\r\na\r\na\r\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One set of hunks serves both directions, so it has to hold the removed lines as well as the
    // added ones.
    const std::vector<LineHunk> hunks = DiffLines(c.before, c.after);
    EXPECT_EQ(hunks.size(), c.hunks);
    // The walk starts at `after`; the forward application then starts from what the first one
    // produced, not from a fresh copy of `before`.
    std::string text = c.after;
    // Stops the test on a refusal, since the comparisons below would mean nothing on a text that
    // was not changed.
    ASSERT_TRUE(ApplyHunks(text, hunks, true));
    EXPECT_EQ(text, c.before);
    ASSERT_TRUE(ApplyHunks(text, hunks, false));
    EXPECT_EQ(text, c.after);
  }
  // Equal texts give an empty list, not a hunk without content.
  EXPECT_TRUE(DiffLines(kFile, kFile).empty());
}

// Texts of few distinct pieces, so that cuts fall next to equal lines, lone
// CRs and lines without an end: every pair still goes back and forth exactly.
TEST(LineDiff, RandomPairsGoBackAndForthExactly) {
  // The fixed seed, together with plain remainders in place of library distributions, gives the
  // same texts on each run, so a failing round can be repeated.
  std::mt19937 random(1998);
  // Pieces join across their borders: "a\r" followed by "\n" makes a full CRLF line, and "c" has
  // no end of its own and runs into whatever comes next.
  const std::vector<std::string> pieces = {"a\r\n", "b\r\n", "a\r", "\n", "c", "\r", "ab\r\n"};
  const auto text = [&](std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += pieces[random() % pieces.size()];
    return out;
  };
  for (int round = 0; round < 2000; ++round) {
    const std::string before = text(random() % 12);
    std::string after = before;
    // A byte offset, not a line number, so the edit can fall between a CR and its LF. The + 1
    // allows the position behind the last byte, which makes the edit an append.
    const std::size_t at = after.empty() ? 0 : random() % (after.size() + 1);
    // Takes out up to five bytes, held to what is left: with 10 bytes, `at` 8 and a draw of 5, the
    // cut is 2.
    const std::size_t cut = std::min<std::size_t>(random() % 6, after.size() - at);
    // Puts in up to two pieces. With no cut and no pieces the texts stay equal, so applying an
    // empty list of hunks is covered too.
    after.replace(at, cut, text(random() % 3));
    const std::vector<LineHunk> hunks = DiffLines(before, after);
    std::string back = after;
    ASSERT_TRUE(ApplyHunks(back, hunks, true))
        << testing::PrintToString(before) << " " << testing::PrintToString(after);
    ASSERT_EQ(back, before) << testing::PrintToString(after);
    ASSERT_TRUE(ApplyHunks(back, hunks, false));
    ASSERT_EQ(back, after) << testing::PrintToString(before);
  }
}

// A change made elsewhere after the step stays when the step is taken back.
TEST(LineDiff, TakingBackKeepsWhatWasChangedElsewhere) {
  const std::string other = "Search>>Elsewhere>http://e/>>>2/2/99>>>>\r\n";
  struct Case {
    const char* what;
    std::string before, after;   // the step
    std::string afterElsewhere;  // `after` with another program's change
    std::string expected;        // `before` with that change
  };
  const std::string added = "News>>Later>http://l/>>>1/4/99>>>>\r\n";
  const std::string paper = "News>>Paper>http://b/>>>1/2/99>>>>\r\n";
  std::string deleted = kFile;
  // `paper` must match the line in kFile exactly: erase throws when find returns npos.
  deleted.erase(deleted.find(paper), paper.size());
  std::string deletedThenTop = "Tools?>>\r\n" + deleted;
  // A category line at the top pushes everything below it down by one line and ten bytes, so a
  // place remembered from `after` no longer fits; the lines have to be found where they now stand.
  const std::vector<Case> cases = {
      {"an append, another appended after it", kFile, kFile + added, kFile + added + other, kFile + other},
      {"an append, a category added at the top", kFile, kFile + added, "Tools?>>\r\n" + kFile + added,
       "Tools?>>\r\n" + kFile},
      {"a delete, another appended", kFile, deleted, deleted + other, kFile + other},
      {"a delete, a category added at the top", kFile, deleted, deletedThenTop, "Tools?>>\r\n" + kFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<LineHunk> hunks = DiffLines(c.before, c.after);
    // The hunks come from before and after alone and know nothing of the other program's line in
    // this text.
    std::string text = c.afterElsewhere;
    ASSERT_TRUE(ApplyHunks(text, hunks, true));
    EXPECT_EQ(text, c.expected);
  }
}

// Empty lines the step added and another program dropped are not missed.
TEST(LineDiff, EmptyLinesDroppedElsewhereAreNotMissed) {
  const std::string before = "News?>>\r\nLinks-\r\nNews>>Paper>http://b/>>>1>>>>\r\n";
  const std::string after =
      "\r\nTools?>>\r\nNews?>>\r\nLinks-\r\nNews>>Paper>http://b/>>>1>>>>\r\n\r\n\r\nTools>>Saw>http://s/>>>2>>>>\r\n";
  // The step added three empty lines, one at the top and two before the last record. All three are
  // gone here, while the category and the record it added remain, and taking back must still
  // remove those two.
  std::string text =
      "Tools?>>\r\nNews?>>\r\nLinks-\r\nNews>>Paper>http://b/>>>1>>>>\r\nTools>>Saw>http://s/>>>2>>>>\r\n";
  ASSERT_TRUE(ApplyHunks(text, DiffLines(before, after), true));
  EXPECT_EQ(text, before);
}

// A text that no longer holds what the step left is not touched.
TEST(LineDiff, ATextWithoutWhatTheStepLeftIsRefused) {
  const std::string added = "News>>Later>http://l/>>>1/4/99>>>>\r\n";
  const std::string paper = "News>>Paper>http://b/>>>1/2/99>>>>\r\n";
  std::string deleted = kFile;
  deleted.erase(deleted.find(paper), paper.size());
  struct Case {
    const char* what;
    std::string before, after, now;
  };
  // In the last case nothing needs removing, but the deleted line stood between the Finder and
  // Radio records. With both gone, no place is left to put it back.
  const std::vector<Case> cases = {
      {"the added line was edited elsewhere", kFile, kFile + added,
       kFile + "News>>Later>http://l/>changed>>1/4/99>>>>\r\n"},
      {"the added line was deleted elsewhere", kFile, kFile + added, kFile},
      {"both neighbours of the deleted line are gone", kFile, deleted, Lines({"News?>>", "Search?>>", "Links-"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = c.now;
    EXPECT_FALSE(ApplyHunks(text, DiffLines(c.before, c.after), true));
    // A refusal must leave the text as it was, with no part of the step already taken back.
    EXPECT_EQ(text, c.now);
  }
}

// Of two equal lines, the one that stands where the step left it goes.
TEST(LineDiff, OfEqualLinesTheOneAmongTheStepsNeighboursGoes) {
  const std::string twin = "A>>same>http://s/>>>1>>>>\r\n";
  const std::string before = "Links-\r\n" + twin + "A>>b>http://b/>>>1>>>>\r\n";
  // Taking the first match would remove the twin under the divider and leave the other one last, a
  // text with the right lines in the wrong order.
  const std::string after = "Links-\r\n" + twin + "A>>b>http://b/>>>1>>>>\r\n" + twin;
  std::string text = after;
  ASSERT_TRUE(ApplyHunks(text, DiffLines(before, after), true));
  EXPECT_EQ(text, before);
}

// A one-line change in a long text keeps one line, not the text.
TEST(LineDiff, AStepKeepsOnlyWhatChanged) {
  std::string big = "Links-\r\n";
  for (int i = 0; i < 20000; ++i) big += "A>>n" + std::to_string(i) + ">http://x/" + std::to_string(i) + ">>>1>>>>\r\n";
  std::string after = big;
  // Must be spelt just as the loop builds it for i = 10000, or the erase below finds nothing.
  const std::string line = "A>>n10000>http://x/10000>>>1>>>>\r\n";
  after.erase(after.find(line), line.size());
  const auto hunks = DiffLines(big, after);
  ASSERT_EQ(hunks.size(), 1u);
  // The deleted line is 34 bytes and the whole text over 500,000, so the bound leaves room for
  // some surroundings but not for a copy of the text.
  EXPECT_LT(HunkBytes(hunks), 1000u);
}

}  // namespace
}  // namespace linkshelf
