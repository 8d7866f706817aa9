/*
 * Checks the column of category buttons and bookmark rows, together with its scroll bar, against
 * bookmark files of many shapes. Loading reads the category lines in file order, fills the slots
 * with the first ones and counts them all; the scroll range follows from that count. The tests
 * also hold down what must not change when the file is missing, unreadable or has no categories.
 * Controls are read through the browser and changed through ColumnTestAccess where a test needs a
 * state that loading would not give.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "forms/category_fixture.h"

namespace linkshelf {
namespace {

using namespace linkshelf::testing;
using fakes::CrLf;

class CategoryColumnTest : public ::testing::Test, protected BrowserFixture {};

// The positions are spelled out so that a change of layout is noticed. Row k has the top of slot k
// + 1: row 1 stands at 1080, where slot 2 has its home. Rows begin 360 further right but end at
// the same edge, as 240 + 2895 and 600 + 2535 are both 3135.
TEST_F(CategoryColumnTest, StartsEmptyAtTheFixedGeometry) {
  for (int n = 1; n <= kSlots; ++n) {
    const Control& slot = browser.Slot(n);
    EXPECT_EQ(slot.name, "Cat" + std::to_string(n));
    EXPECT_EQ(slot.place.left, 240);
    EXPECT_EQ(slot.place.width, 2895);
    EXPECT_EQ(slot.place.height, 255);
    EXPECT_EQ(slot.place.top, 720 + 360 * (n - 1));
    EXPECT_FALSE(slot.visible);
    EXPECT_EQ(slot.caption, "");
    EXPECT_EQ(slot.tag, "");
  }
  // The last slot as a plain number, 720 + 360 * 10, so that a slip in the formula above would
  // show.
  EXPECT_EQ(browser.Slot(11).place.top, 4320);
  for (int k = 1; k <= kRows; ++k) {
    const Control& row = browser.Row(k);
    EXPECT_EQ(row.name, "bookmark" + std::to_string(k));
    EXPECT_EQ(row.place.left, 600);
    EXPECT_EQ(row.place.width, 2535);
    EXPECT_EQ(row.place.height, 255);
    EXPECT_EQ(row.place.top, 720 + 360 * k);
    EXPECT_FALSE(row.visible);
    EXPECT_EQ(row.caption, "");
    EXPECT_EQ(row.tag, "");
  }
  const auto& bar = browser.VScroll1;
  EXPECT_EQ(bar.name, "VScroll1");
  EXPECT_EQ(bar.place.left, 3240);
  EXPECT_EQ(bar.place.top, 610);
  EXPECT_EQ(bar.place.width, 255);
  EXPECT_EQ(bar.place.height, 4075);
  EXPECT_EQ(bar.min, 0);
  EXPECT_EQ(bar.max, 1);
  EXPECT_EQ(bar.value, 0);
  // The tag holds the scroll value as text, and later tests expect the two to agree after every
  // reload.
  EXPECT_EQ(bar.tag, "0");
  EXPECT_EQ(browser.CategoryCount, 0);
  EXPECT_EQ(browser.ChoosenCatCount, 0);
}

// count covers all categories of the file, shown just those that fit the column, so with 14
// categories shown has 11 names and count is 14.
struct LoadCase {
  const char* name;
  std::string content;
  std::vector<std::string> shown;  // captions of slots 1.. in order
  int count;
  int max;
};

class LoadCategoryTest : public ::testing::TestWithParam<LoadCase>, protected BrowserFixture {};

// The expected max is the number of categories beyond the 11 slots, but at least 1: 15 categories
// give 4, 14 give 3, and both 2 and 11 give 1.
TEST_P(LoadCategoryTest, FillsSlotsInFileOrderAndCountsEveryCategory) {
  const LoadCase& c = GetParam();
  browser.VScroll1.max = 7;  // a collection without categories leaves the range as it was
  Load(c.content);
  for (int n = 1; n <= kSlots; ++n) {
    // Slots past the end of shown are expected to be empty, and an empty slot must be hidden as
    // well, so leftovers would be caught.
    const std::string expected = n <= static_cast<int>(c.shown.size()) ? c.shown[n - 1] : "";
    EXPECT_EQ(browser.Slot(n).caption, expected) << "slot " << n;
    EXPECT_EQ(browser.Slot(n).visible, !expected.empty()) << "slot " << n;
    EXPECT_EQ(browser.Slot(n).place.top, CategoryBrowser::HomeTop(n));
  }
  EXPECT_EQ(browser.CategoryCount, c.count);
  EXPECT_EQ(browser.VScroll1.max, c.max);
  EXPECT_EQ(browser.VScroll1.value, 0);
  EXPECT_EQ(browser.VScroll1.tag, "0");
  EXPECT_TRUE(ColumnIsConsistent(browser, c.content));
}

// count must not exceed the number of names, as the range is not checked.
std::vector<std::string> Take(const std::vector<std::string>& names, int count) {
  return {names.begin(), names.begin() + count};
}

// The file at the end of the worked example of the file format.
const std::string kWorkedExample =
    CrLf({"News?>>", "Search?>>", "Links-", "Search>>Finder>A1>Web search>>12/24/98>>>>",
          "News>>Daily Paper>A2>>1/3/99>12/26/98>>>>", "search>>Second>A3>More>>12/27/98>>>>", ""});

// The function at the end turns each case's name into the test's name, so names must be unique and
// made of letters, digits or underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(
    Files, LoadCategoryTest,
    ::testing::Values(
        LoadCase{"WorkedExample", kWorkedExample, {"News", "Search"}, 2, 1},
        LoadCase{"WorkedExampleBeforeNormalising",
                 CrLf({"", "News?>>", "Search?>>", "Links-", "Search>>Finder>A1>Web search>>12/24/98>>>>", "", "",
                       "News>>Daily Paper>A2>>>12/26/98>>>>", ""}),
                 {"News", "Search"},
                 2,
                 1},
        LoadCase{"ElevenCategories", Collection(Numbered("c", 11), {}), Numbered("c", 11), 11, 1},
        LoadCase{"FourteenCategories", Collection(Numbered("c", 14), {}), Take(Numbered("c", 14), 11), 14, 3},
        LoadCase{"FifteenCategories", Collection(Numbered("c", 15), RecordsOf("c15", 3)), Take(Numbered("c", 15), 11),
                 15, 4},
        LoadCase{"EmptyFile", "", {}, 0, 7}, LoadCase{"EmptyFileLineOnly", CrLf({"-Links-"}), {}, 0, 7},
        LoadCase{"NoDivider", CrLf({"Mail?>>", "Tools?>>", "Mail>>Inbox>A1>>>1/1/99>>>>"}), {"Mail", "Tools"}, 2, 1},
        LoadCase{"LastLineWithoutItsEnd", "Mail?>>\r\nTools?>>", {"Mail", "Tools"}, 2, 1},
        LoadCase{"LoneCrEndsALineLoneLfDoesNot", "Mail?>>\rTo\nols?>>\r\n", {"Mail", "To\nols"}, 2, 1},
        LoadCase{"TextAfterTheMarkIsIgnored", CrLf({"Mail?>>junk", "Tools?>>"}), {"Mail", "Tools"}, 2, 1},
        LoadCase{"CategoryLinesBelowTheDividerAreNotRead", CrLf({"Mail?>>", "Links-", "Late?>>"}), {"Mail"}, 1, 1},
        LoadCase{"DividerIsCaseSensitive", CrLf({"Mail?>>", "links-", "Late?>>"}), {"Mail", "Late"}, 2, 1},
        // A line with no name and a second line naming a shown category add
        // neither a slot nor a count.
        LoadCase{"EmptyNameAndRepeatedName",
                 CrLf({"Mail?>>", "?>>", "Tools?>>", "Mail?>>", "Links-"}),
                 {"Mail", "Tools"},
                 2,
                 1},
        LoadCase{
            "NamesDifferingInCaseAreTwoCategories", CrLf({"Mail?>>", "mail?>>", "Links-"}), {"Mail", "mail"}, 2, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// c5 is in a slot but c12 is not, so comparing with the captions of the slots would miss the
// second c12. 15 lines thus give 13 categories and a range of 13 - 11 = 2.
TEST_F(CategoryColumnTest, RepeatedNamesBeyondTheColumnAreCountedOnce) {
  auto categories = Numbered("c", 13);
  categories.push_back("c12");
  categories.push_back("c5");
  const std::string content = Collection(categories, {});
  Load(content);
  EXPECT_EQ(browser.CategoryCount, 13);
  EXPECT_EQ(browser.VScroll1.max, 2);
  EXPECT_TRUE(ColumnIsConsistent(browser, content));
}

TEST_F(CategoryColumnTest, MissingFileIsCreatedWithTheEmptyFileLine) {
  // Moved tops show that the layout reset is not run either.
  ColumnTestAccess::Slot(browser, 3).place.top = 9999;
  // Neither 5 nor the top 9999 is a value that a load of this file would set, so finding them
  // again proves that they were left alone.
  browser.VScroll1.max = 5;
  browser.LoadCategory();
  EXPECT_EQ(Content(), "-Links-\r\n");
  EXPECT_EQ(Captions(), std::vector<std::string>(kSlots, ""));
  EXPECT_EQ(browser.Slot(3).place.top, 9999);
  EXPECT_EQ(browser.VScroll1.max, 5);
  EXPECT_EQ(browser.CategoryCount, 0);
  EXPECT_TRUE(dialogs.messages.empty());
}

// A missing file is created, but a missing folder is not: the load ends quietly with an empty
// column.
TEST_F(CategoryColumnTest, MissingDirectoryCreatesNothing) {
  const auto missing = dir.path() / "gone";
  file.SetPath(missing / "Bookmarks.bkm");
  browser.LoadCategory();
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_EQ(Captions(), std::vector<std::string>(kSlots, ""));
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(CategoryColumnTest, NoDirectoryChosenReadsAndCreatesNothing) {
  // With no path at all, a careless write would land in the working folder. The test therefore
  // moves into the empty temporary folder, where such a file would be seen.
  file.SetPath(std::nullopt);
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  browser.LoadCategory();
  // Put back before anything is checked, so that later tests do not run inside a folder that
  // belongs to this one.
  std::filesystem::current_path(cwd);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  EXPECT_FALSE(std::filesystem::exists(cwd / "Empty"));
  EXPECT_EQ(Captions(), std::vector<std::string>(kSlots, ""));
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(CategoryColumnTest, UnreadableFileKeepsWhatIsPlaced) {
  std::filesystem::create_directory(path());  // a folder where the file should be
  // Set by hand to stand for an earlier load. A failed read must keep this view and its count
  // rather than show an empty column.
  ColumnTestAccess::Slot(browser, 1).caption = "Kept";
  ColumnTestAccess::Slot(browser, 1).visible = true;
  browser.CategoryCount = 1;
  browser.LoadCategory();
  EXPECT_EQ(browser.Slot(1).caption, "Kept");
  EXPECT_EQ(browser.CategoryCount, 1);
  EXPECT_TRUE(std::filesystem::is_directory(path()));
  // Said once, naming the file and why, and never rewritten.
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, "Linkshelf could not read the bookmark file " + path().string() +
                                          ": it is a directory. The categories cannot be shown.");
}

// Loading twice in a row must start the count again: adding to it would give 28 instead of 14 and
// a scroll range far too long.
TEST_F(CategoryColumnTest, LoadingAgainAfterARebuildKeepsTheWholeCount) {
  // Deleting a category rebuilds the column and then loads it once more.
  const std::string content = Collection(Numbered("c", 15), {});
  Load(content);
  Write(Collection(Numbered("c", 14), {}));
  browser.ResetCategories();
  browser.LoadCategory();
  EXPECT_EQ(Captions(), Take(Numbered("c", 14), 11));
  EXPECT_EQ(browser.CategoryCount, 14);
  EXPECT_EQ(browser.VScroll1.max, 3);
  EXPECT_TRUE(ColumnIsConsistent(browser, Collection(Numbered("c", 14), {})));
}

// The thumb stands at 4, the end of the range for 15 categories. With 13 the range ends at 2, so
// value and tag both have to come down with it.
TEST_F(CategoryColumnTest, ShrinkingRangePullsValueAndTagIn) {
  const std::string content = Collection(Numbered("c", 15), {});
  Load(content);
  browser.SetScrollValue(1);
  browser.SetScrollValue(4);  // a drag: one step, Tag follows the thumb
  ASSERT_EQ(browser.VScroll1.tag, "4");
  const std::string fewer = Collection(Numbered("c", 13), {});
  Write(fewer);
  browser.ResetCategories();
  EXPECT_EQ(browser.VScroll1.max, 2);
  EXPECT_EQ(browser.VScroll1.value, 2);
  EXPECT_EQ(browser.VScroll1.tag, "2");
  EXPECT_EQ(Captions(), Take(Numbered("c", 13), 11));
  EXPECT_TRUE(ColumnIsConsistent(browser, fewer));
}

TEST_F(CategoryColumnTest, HidingAndShowingSlotsFollowsTopsAndCaptions) {
  // Ten records fill rows 1 to 10, the last of them at 4320. The other slots move below them, by
  // 3600, so slot 2 goes from 1080 to 4680 and none of slots 2 to 11 fits the visible list any
  // more.
  Load(Collection(Numbered("c", 11), RecordsOf("c1", 10)));
  browser.Cat_Click(1);
  for (int n = 2; n <= kSlots; ++n) {
    EXPECT_EQ(browser.Slot(n).place.top, 4680 + 360 * (n - 2));
    EXPECT_FALSE(browser.Slot(n).visible);
  }
  // Shows the slots that have a caption wherever they stand; CheckCatTop then hides those below
  // the list again. Neither moves a slot, which is why the pair can be called in turn.
  browser.UndoCheckCatTop();
  for (int n = 1; n <= kSlots; ++n) EXPECT_TRUE(browser.Slot(n).visible) << n;
  browser.CheckCatTop();
  EXPECT_TRUE(browser.Slot(1).visible);
  for (int n = 2; n <= kSlots; ++n) EXPECT_FALSE(browser.Slot(n).visible) << n;

  // Neither shows an empty slot nor hides one above the list bottom.
  ColumnTestAccess::Slot(browser, 5).caption.clear();
  ColumnTestAccess::Slot(browser, 5).visible = false;
  browser.UndoCheckCatTop();
  EXPECT_FALSE(browser.Slot(5).visible);
  // The tops have to go home first: after that slot 11 stands at 4320, inside the list, and
  // CheckCatTop has nothing to hide.
  browser.ResetCatTops();
  browser.CheckCatTop();
  EXPECT_TRUE(browser.Slot(4).visible);
  EXPECT_EQ(browser.Slot(11).place.top, 4320);
}

// Row 10 in use raises the smallest range from 1 to 2. Larger counts are not affected: 14
// categories give 14 - 11 = 3 either way. A count of zero or less leaves the range untouched.
TEST_F(CategoryColumnTest, ScrollRangeTable) {
  struct Case {
    int count;
    bool row10InUse;
    int max;
  };
  for (const Case& c :
       {Case{0, false, 9}, Case{-1, false, 9}, Case{1, false, 1}, Case{11, false, 1}, Case{12, false, 1},
        Case{13, false, 2}, Case{30, false, 19}, Case{11, true, 2}, Case{12, true, 2}, Case{14, true, 3}}) {
    // A value that no computed row expects, so a call that leaves max alone can be told from one
    // that sets it.
    browser.VScroll1.max = 9;
    // A row counts as in use by its tag, so the test needs no records to fill ten rows.
    ColumnTestAccess::Row(browser, 10).tag = c.row10InUse ? "x" : "";
    browser.CategoryCount = c.count;
    browser.ResetScrollBar();
    EXPECT_EQ(browser.VScroll1.max, c.max) << c.count << (c.row10InUse ? " with row 10" : "");
  }
}

}  // namespace
}  // namespace linkshelf

namespace linkshelf {
namespace {

// Slot and row numbers from outside are checked: one out of range reads as
// an empty, hidden control and changes nothing.
TEST(CategoryColumnAccess, NumbersOutOfRangeReadAsNothing) {
  testing::BrowserFixture f;
  f.Write(fakes::CrLf({"News?>>", "Links-", "News>>P>A>>>1>>>>"}));
  f.browser.LoadCategory();
  // Covers zero, a negative number, the first number past the end and one far beyond. For rows,
  // the positive ones are shifted by kRows - 1 so that they are past the last row too.
  for (const int n : {0, -1, kSlots + 1, 1000}) {
    EXPECT_TRUE(f.browser.Slot(n).caption.empty()) << n;
    EXPECT_FALSE(f.browser.Slot(n).visible) << n;
    EXPECT_FALSE(f.browser.Row(n > 0 ? n - 1 + kRows : n).visible) << n;
  }
  // Both calls come before anything is open or selected. The ordinary click and highlight after
  // them show that the stray numbers left no trace.
  f.browser.Cat_Click(kSlots + 1);
  f.browser.HighlightRow(kRows + 5);
  f.browser.Cat_Click(1);
  f.browser.HighlightRow(1);
  EXPECT_EQ(f.browser.Row(1).foreColor, ForeColor::Red);
  f.browser.RenameSelectedRow("News", "P", "Paper");
  EXPECT_EQ(f.browser.Row(1).caption, "Paper");
  // The row now reads Paper, but the open category is News, not Other, so the caption must stay. A
  // rename meant for another category cannot touch a row of the same name.
  f.browser.RenameSelectedRow("Other", "Paper", "X");
  EXPECT_EQ(f.browser.Row(1).caption, "Paper");
}

}  // namespace
}  // namespace linkshelf
