/*
 * Steps the category column with its scroll bar and checks which captions the slots and rows show,
 * where the thumb rests and what the column's counters hold. A typical test writes and loads a
 * collection, opens a category with Cat_Click and then uses the arrows or SetScrollValue. A step
 * moves either the open category's bookmarks or the category list, depending on which slot is open
 * and whether its records fill the rows. The scroll bar's tag, ScrollDownBook and ChoosenCatCount
 * carry state between steps, so the order of clicks and steps matters.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "forms/category_fixture.h"

namespace linkshelf {
namespace {

using namespace linkshelf::testing;
using fakes::CrLf;

class ScrollTest : public ::testing::Test, protected BrowserFixture {
 protected:
  // The text last written to the file, which ColumnIsConsistent compares with the column. A test
  // that rewrites the file must update this too.
  std::string content;
  void Use(const std::string& c) { Load(content = c); }
  void ExpectConsistent() { EXPECT_TRUE(ColumnIsConsistent(browser, content)); }
  std::vector<std::string> Window(int first) const {  // c<first> .. c<first+10>
    std::vector<std::string> out;
    for (int i = first; i < first + kSlots; ++i) out.push_back("c" + std::to_string(i));
    return out;
  }
  // Captions of rows from..10, then the rows above must be free.
  void ExpectRows(int from, const std::vector<std::string>& names) {
    for (int k = 1; k <= kRows; ++k) {
      // For k below from the cast wraps to a huge number, so k >= from has to be tested first.
      // ExpectRows(4, {"b1", "b2", "b3"}) wants rows 4 to 6 filled and rows 1 to 3 and 7 to 10
      // empty.
      const auto i = static_cast<std::size_t>(k - from);
      const std::string expected = k >= from && i < names.size() ? names[i] : "";
      EXPECT_EQ(browser.Row(k).caption, expected) << "row " << k;
    }
  }
};

std::vector<std::string> Range(const std::string& stem, int first, int last) {
  std::vector<std::string> out;
  for (int i = first; i <= last; ++i) out.push_back(stem + std::to_string(i));
  return out;
}

TEST_F(ScrollTest, FifteenCategoriesScrollDownAndBack) {
  Use(Collection(Numbered("c", 15), {}));
  ASSERT_TRUE(ArrowDown());
  EXPECT_EQ(Captions(), Window(2));
  EXPECT_EQ(browser.VScroll1.tag, "1");
  ExpectConsistent();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(ArrowDown());
  // Fifteen categories less eleven slots leaves four steps, the last showing c5 to c15.
  EXPECT_EQ(Captions(), Window(5));
  EXPECT_FALSE(ArrowDown()) << "the last category is in slot 11 at the end of the range";
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(ArrowUp());
  EXPECT_EQ(Captions(), Window(1));
  EXPECT_EQ(browser.VScroll1.tag, "0");
  ExpectConsistent();
}

TEST_F(ScrollTest, ADragTakesOneStep) {
  Use(Collection(Numbered("c", 15), {}));
  // The jump from 0 to 4 moves the column by one category, yet the tag takes the thumb's full
  // position. The direction counts, not the distance.
  browser.SetScrollValue(4);
  EXPECT_EQ(Captions(), Window(2));
  EXPECT_EQ(browser.VScroll1.tag, "4");
  ExpectConsistent();
}

TEST_F(ScrollTest, OpenCategoryMovesWithTheStepAndOpensAgain) {
  std::vector<Entry> records = RecordsOf("c5", 3);
  Use(Collection(Numbered("c", 15), records));
  browser.Cat_Click(5);
  ASSERT_TRUE(ArrowDown());
  // c5 moves up from slot 5 to slot 4, and its rows move along from 5..7 to 4..6. ChoosenCatCount
  // follows the slot, not the category's place in the file.
  EXPECT_EQ(browser.Slot(4).caption, "c5");
  EXPECT_EQ(browser.Slot(4).tag, "Y");
  EXPECT_EQ(browser.ChoosenCatCount, 4);
  ExpectRows(4, {"b1", "b2", "b3"});
  ExpectConsistent();
  ASSERT_TRUE(ArrowUp());
  EXPECT_EQ(browser.Slot(5).caption, "c5");
  EXPECT_EQ(browser.ChoosenCatCount, 5);
  ExpectRows(5, {"b1", "b2", "b3"});
  ExpectConsistent();
}

TEST_F(ScrollTest, CategoryOpenInSlotOneLeavesTheColumnAndComesBack) {
  std::vector<Entry> records = RecordsOf("c1", 4);
  records.push_back({"c2", "other"});
  Use(Collection(Numbered("c", 15), records));
  browser.Cat_Click(1);
  ASSERT_TRUE(ArrowDown());
  EXPECT_EQ(Captions(), Window(2));
  EXPECT_EQ(browser.OpenSlot(), 0);
  // ChoosenCatCount stays 1 although no slot is open. The step up then opens slot 2, where c2 has
  // moved, one below the remembered slot.
  EXPECT_EQ(browser.ChoosenCatCount, 1);
  ExpectConsistent();
  ASSERT_TRUE(ArrowUp());
  EXPECT_EQ(Captions(), Window(1));
  // Not the category that left the column, but the one that had been in
  // slot 1 before the step up.
  EXPECT_EQ(browser.Slot(1).tag, "N");
  EXPECT_EQ(browser.Slot(2).tag, "Y");
  ExpectRows(2, {"other"});
  EXPECT_EQ(browser.ChoosenCatCount, 2);
  ExpectConsistent();
}

TEST_F(ScrollTest, BottomCategoryScrollsUpIntoView) {
  std::vector<Entry> records = RecordsOf("c11", 3);
  Use(Collection(Numbered("c", 12), records));
  // Rows end at 10, so a category open in slot 11 has no row for its records. Once it moves up to
  // slot 10, just b1 of its three records fits.
  browser.Cat_Click(11);
  ASSERT_TRUE(ArrowDown());
  EXPECT_EQ(browser.Slot(10).caption, "c11");
  EXPECT_EQ(browser.Slot(10).tag, "Y");
  ExpectRows(10, {"b1"});
  ExpectConsistent();
}

// stepsFirst + slot must not exceed categories, and records must be more than the 11 - slot rows
// that fit, or the loops over first would have nothing to scroll.
struct LongListCase {
  const char* name;
  int categories;  // c1..cN
  int stepsFirst;  // category steps down before opening
  int slot;        // slot the long category is opened in
  int records;
};

class LongListTest : public ::testing::TestWithParam<LongListCase>, protected BrowserFixture {};

// A long category scrolled to its end with the arrows and back to its start;
// the rows stay under the open slot and the slots never move.
TEST_P(LongListTest, ScrollsDownToTheEndAndBackUp) {
  const LongListCase c = GetParam();
  // After stepsFirst steps slot 1 shows c(stepsFirst + 1), so two steps and slot 1 make it c3.
  const std::string category = "c" + std::to_string(c.stepsFirst + c.slot);
  std::vector<Entry> records;
  for (int i = 1; i <= c.records; ++i) {
    records.push_back({category, "b" + std::to_string(i)});
    // A record of another category follows each wanted one, so a step has to skip over it. The
    // name c1x begins with c1, so matching by prefix would show it.
    records.push_back({"c1x", "noise" + std::to_string(i)});
  }
  auto names = Numbered("c", c.categories);
  names.push_back("c1x");
  const std::string content = Collection(names, records);
  Load(content);
  for (int i = 0; i < c.stepsFirst; ++i) ASSERT_TRUE(ArrowDown());
  browser.Cat_Click(c.slot);
  ASSERT_EQ(browser.Slot(c.slot).caption, category);
  // Rows are counted from the open slot's own number: slot 1 has 10 rows, slot 3 has 8 and slot 10
  // has one.
  const int fit = kRows + 1 - c.slot;
  const int countOpen = browser.CategoryCount;
  std::vector<int> tops;
  for (int n = 1; n <= kSlots; ++n) tops.push_back(browser.Slot(n).place.top);

  auto expectShowing = [&](int first) {
    for (int k = 1; k <= kRows; ++k) {
      // With slot 3 open and b2 first, row 3 holds b2 and row 10 holds b9.
      const int index = first + k - c.slot;
      const std::string expected = k >= c.slot ? "b" + std::to_string(index) : "";
      EXPECT_EQ(browser.Row(k).caption, expected) << "row " << k << " from b" << first;
      EXPECT_EQ(browser.Row(k).tag, k >= c.slot ? category : "") << "row " << k;
    }
    for (int n = 1; n <= kSlots; ++n) EXPECT_EQ(browser.Slot(n).place.top, tops[n - 1]) << "slot " << n;
    EXPECT_EQ(browser.CategoryCount, countOpen);
    EXPECT_TRUE(ColumnIsConsistent(browser, content));
  };

  for (int first = 2; first <= c.records - fit + 1; ++first) {
    ASSERT_TRUE(ArrowDown()) << "down to b" << first;
    expectShowing(first);
    EXPECT_EQ(browser.Row(kRows).foreColor, ForeColor::ButtonText);
  }
  ASSERT_TRUE(ArrowDown());  // past the end: no further record
  expectShowing(c.records - fit + 1);
  // The press past the end must not be counted, or the first step up would leave the rows where
  // they are.
  for (int first = c.records - fit; first >= 1; --first) {
    ASSERT_TRUE(ArrowUp()) << "up to b" << first;
    expectShowing(first);
    EXPECT_EQ(browser.Row(c.slot).foreColor, ForeColor::ButtonText);
  }
  EXPECT_EQ(browser.ScrollDownBook, 0);

  browser.Cat_Click(c.slot);
  for (int n = 1; n <= kSlots; ++n) EXPECT_EQ(browser.Slot(n).place.top, CategoryBrowser::HomeTop(n));
  EXPECT_EQ(browser.CategoryCount, c.categories + 1);
  EXPECT_TRUE(ColumnIsConsistent(browser, content));
}

// Slot 1 with 12 records takes two steps to the end; slot 3 with 11 and slot 10 with 4 take three
// each. The scrolled case opens c3, so the category list is not at its start.
INSTANTIATE_TEST_SUITE_P(Lists, LongListTest,
                         ::testing::Values(LongListCase{"OneOtherCategorySlot1", 1, 0, 1, 12},
                                           LongListCase{"FifteenCategoriesSlot1", 15, 0, 1, 12},
                                           LongListCase{"FifteenCategoriesScrolledSlot1", 15, 2, 1, 12},
                                           LongListCase{"SlotThree", 4, 0, 3, 11},
                                           LongListCase{"SlotTen", 12, 0, 10, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScrollTest, TwelveRecordsInSlotOne) {
  Use(Collection({"Long", "Other"}, RecordsOf("Long", 12)));
  browser.Cat_Click(1);
  ASSERT_TRUE(ArrowDown());
  ExpectRows(1, Range("b", 2, 11));
  EXPECT_EQ(browser.Row(10).foreColor, ForeColor::ButtonText);
  EXPECT_EQ(browser.Row(9).foreColor, ForeColor::Black);
  EXPECT_EQ(browser.ScrollDownBook, 1);
  // The thumb rests one value in from the top so that the up arrow works.
  EXPECT_EQ(browser.VScroll1.value, 1);
  EXPECT_EQ(browser.VScroll1.tag, "1");
  ASSERT_TRUE(ArrowDown());
  ExpectRows(1, Range("b", 3, 12));
  EXPECT_EQ(browser.VScroll1.value, 1) << "the thumb is put back after a bookmark step";
  ASSERT_TRUE(ArrowDown());
  ExpectRows(1, Range("b", 3, 12));
  // Twelve records less ten rows gives 2: the third press found nothing more and is not counted.
  EXPECT_EQ(browser.ScrollDownBook, 2);
  EXPECT_EQ(browser.VScroll1.value, 1);
  ExpectConsistent();
}

TEST_F(ScrollTest, ExactlyTenRecordsInSlotOne) {
  Use(Collection(Numbered("c", 15), RecordsOf("c1", 10)));
  browser.Cat_Click(1);
  // Ten records fill the ten rows, so the press belongs to the list even though it has nothing
  // more to show. In CategoryOpenInSlotOneLeavesTheColumnAndComesBack four records leave rows
  // free, and the categories move instead.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(ArrowDown());
    ExpectRows(1, Range("b", 1, 10));
    EXPECT_EQ(Captions(), Window(1)) << "the category list does not scroll while slot 1 is open";
    EXPECT_EQ(browser.VScroll1.value, 0) << "the thumb returns";
    EXPECT_EQ(browser.ScrollDownBook, 0);
  }
  ExpectConsistent();
}

TEST_F(ScrollTest, UpAtTheFirstBookmarkOfSlotOneChangesNothing) {
  Use(Collection(Numbered("c", 15), RecordsOf("c2", 12)));
  // This step puts c1 above the column, so there is a category to scroll back to, and the press up
  // still must not do so.
  ASSERT_TRUE(ArrowDown());
  browser.Cat_Click(1);  // c2, now in slot 1, lists b1..b10
  ASSERT_TRUE(ArrowUp());
  ExpectRows(1, Range("b", 1, 10));
  EXPECT_EQ(Captions(), Window(2));
  EXPECT_EQ(browser.VScroll1.value, 1);
  EXPECT_EQ(browser.VScroll1.tag, "1");
  ExpectConsistent();
}

TEST_F(ScrollTest, TopOfALowerSlotsListScrollsTheCategoriesUp) {
  Use(Collection(Numbered("c", 15), RecordsOf("c3", 12)));
  ASSERT_TRUE(ArrowDown());
  browser.Cat_Click(2);  // c3, rows 2..10
  ASSERT_TRUE(ArrowUp());
  EXPECT_EQ(Captions(), Window(1));
  EXPECT_EQ(browser.Slot(3).tag, "Y");
  // One slot lower leaves one row less: c3 showed b1 to b9 in rows 2 to 10 and now shows b1 to b8.
  ExpectRows(3, Range("b", 1, 8));
  ExpectConsistent();
}

TEST_F(ScrollTest, ClosingAScrolledListPutsTheThumbBackAndTheLastCategoryStaysReachable) {
  Use(Collection(Numbered("c", 15), RecordsOf("c1", 12)));
  browser.Cat_Click(1);
  ASSERT_TRUE(ArrowDown());
  ASSERT_TRUE(ArrowDown());
  browser.Cat_Click(1);  // closed while scrolled
  EXPECT_EQ(browser.ScrollDownBook, 0);
  EXPECT_EQ(browser.VScroll1.value, 0);
  EXPECT_EQ(browser.VScroll1.tag, "0");
  for (int n = 1; n <= kSlots; ++n) EXPECT_EQ(browser.Slot(n).place.top, CategoryBrowser::HomeTop(n));
  ExpectConsistent();
  // The thumb has to restart at 0. The range ends at 4, so from 1 three presses would stop at c4
  // to c14, with c15 out of reach.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(ArrowDown());
  EXPECT_EQ(Captions(), Window(5));
  ExpectConsistent();
}

TEST_F(ScrollTest, OpeningAnotherCategoryEndsTheScrolledList) {
  Use(Collection({"Long", "Short"}, RecordsOf("Long", 12)));
  browser.Cat_Click(1);
  ASSERT_TRUE(ArrowDown());
  // Cat_Click reads the file again, so the new record is shown without a reload. content changes
  // with the file for the consistency check.
  Write(content += EntryLine({"Short", "s1"}) + "\r\n");
  browser.Cat_Click(2);  // Short, pushed below the list bottom: clicked from code, not by a user
  ExpectRows(2, {"s1"});
  EXPECT_EQ(browser.ScrollDownBook, 0);
  EXPECT_EQ(browser.VScroll1.value, 0);
  ExpectConsistent();
}

TEST(ScrollStepTest, StepDownWithoutMoreCategoriesClosesTheOpenOne) {
  struct Case {
    const char* name;
    int categories;
    int stepsFirst;
  };
  // Ten categories do not fill the eleven slots; with twelve, one step already has c12 in slot 11.
  // Either way nothing is left to bring in from below.
  for (const Case& c : {Case{"TenCategories", 10, 0}, Case{"LastCategoryInSlot11", 12, 1}}) {
    SCOPED_TRACE(c.name);
    BrowserFixture f;
    const std::string content =
        Collection(Numbered("c", c.categories), RecordsOf("c" + std::to_string(c.stepsFirst + 2), 2));
    f.Load(content);
    for (int i = 0; i < c.stepsFirst; ++i) ASSERT_TRUE(f.ArrowDown());
    f.browser.Cat_Click(2);
    const auto captions = f.Captions();
    const std::string tag = f.browser.VScroll1.tag;
    ASSERT_TRUE(f.ArrowDown());
    EXPECT_EQ(f.Captions(), captions);
    EXPECT_EQ(f.browser.OpenSlot(), 0);
    EXPECT_EQ(f.browser.ChoosenCatCount, 2);
    EXPECT_EQ(f.browser.VScroll1.tag, tag);
    EXPECT_TRUE(ColumnIsConsistent(f.browser, content));
  }
}

TEST_F(ScrollTest, UpWithNoEarlierCategoryOnlyTakesTheThumbPosition) {
  Use(Collection(Numbered("c", 15), RecordsOf("c3", 2)));
  browser.SetScrollValue(4);  // one step: c2 in slot 1, Tag 4
  browser.SetScrollValue(3);  // one step back: c1 in slot 1, Tag 3
  ASSERT_EQ(Captions(), Window(1));
  browser.Cat_Click(3);
  // The thumb stands at 3 while c1 is in slot 1, so the arrow can still move it to 2 with no
  // category above to show. c3 must stay open.
  ASSERT_TRUE(ArrowUp());
  EXPECT_EQ(Captions(), Window(1));
  EXPECT_EQ(browser.Slot(3).tag, "Y");
  EXPECT_EQ(browser.VScroll1.tag, "2");
  ExpectConsistent();
}

TEST_F(ScrollTest, UpWithFewerCategoriesThanSlotsOnlyTakesTheThumbPosition) {
  // Slot 1 shows the first category; a thumb kept from a larger collection
  // must not open the category below.
  Use(Collection(Numbered("c", 4), RecordsOf("c2", 2)));
  browser.VScroll1.value = 1;
  browser.VScroll1.tag = "1";
  browser.Cat_Click(2);
  ASSERT_TRUE(ArrowUp());
  EXPECT_EQ(browser.Slot(2).tag, "Y");
  EXPECT_EQ(browser.Slot(3).tag, "N");
  EXPECT_EQ(browser.VScroll1.tag, "0");
  ExpectConsistent();
}

TEST_F(ScrollTest, NextRecordMatchesTheCategoryInAnyCaseButNoLongerName) {
  std::vector<Entry> records = RecordsOf("News", 10);
  // The next two records have News as a mere part of a longer name and must be passed over. The
  // eleventh record of the list is the one under NEWS.
  records.push_back({"Sports News", "score"});
  records.push_back({"news sports", "odd"});
  records.push_back({"NEWS", "late"});
  Use(Collection({"News", "Sports News"}, records));
  browser.Cat_Click(1);
  ASSERT_TRUE(ArrowDown());
  EXPECT_EQ(browser.Row(10).caption, "late");
  EXPECT_EQ(browser.Row(10).tag, "News");
  ASSERT_TRUE(ArrowDown());
  EXPECT_EQ(browser.Row(10).caption, "late");
  ExpectConsistent();
}

TEST_F(ScrollTest, RepeatedNamesScrollByPosition) {
  std::vector<Entry> records = RecordsOf("Dup", 10);
  // This second b3 is record 11. Going on from a name would find record 3 and repeat b4; by
  // position, two steps show records 3 to 12.
  records.push_back({"Dup", "b3"});
  records.push_back({"Dup", "b11"});
  Use(Collection({"Dup"}, records));
  browser.Cat_Click(1);
  ASSERT_TRUE(ArrowDown());
  ASSERT_TRUE(ArrowDown());
  ExpectRows(1, {"b3", "b4", "b5", "b6", "b7", "b8", "b9", "b10", "b3", "b11"});
  ASSERT_TRUE(ArrowUp());
  ASSERT_TRUE(ArrowUp());
  ExpectRows(1, Range("b", 1, 10));
  ExpectConsistent();
}

TEST_F(ScrollTest, ChangeHandlingTable) {
  Use(Collection(Numbered("c", 15), {}));
  // The same value again is no change.
  browser.SetScrollValue(0);
  EXPECT_EQ(Captions(), Window(1));
  // A value outside the range is held at its end.
  browser.SetScrollValue(-3);
  EXPECT_EQ(browser.VScroll1.value, 0);
  browser.SetScrollValue(99);
  EXPECT_EQ(browser.VScroll1.value, 4);
  EXPECT_EQ(Captions(), Window(2));
  // A change marked not to be acted on is passed over once.
  browser.DoNotScroll = true;
  browser.SetScrollValue(3);
  // The column stays put and the flag clears itself, so the next change, to 2, steps the
  // categories up.
  EXPECT_EQ(Captions(), Window(2));
  EXPECT_FALSE(browser.DoNotScroll);
  browser.SetScrollValue(2);
  EXPECT_EQ(Captions(), Window(1));
  EXPECT_EQ(browser.VScroll1.tag, "2");
}

TEST_F(ScrollTest, UnreadableFileStepsChangeNothing) {
  Use(Collection(Numbered("c", 15), RecordsOf("c2", 2)));
  browser.Cat_Click(2);
  std::filesystem::remove(path());
  // A folder in the file's place makes reading fail whatever the user's permissions.
  std::filesystem::create_directory(path());
  ASSERT_TRUE(ArrowDown());
  EXPECT_EQ(Captions(), Window(1));
  EXPECT_EQ(browser.Slot(2).tag, "Y");
  // A failed step leaves the tag alone, so it does not count as taken.
  EXPECT_EQ(browser.VScroll1.tag, "0");
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_NE(dialogs.messages[0].text.find("The list cannot be scrolled."), std::string::npos);
}

// The column as a text: every slot, row and the scroll bar, all that the
// window mirrors.
std::string ColumnState(const CategoryBrowser& b) {
  std::ostringstream out;
  for (int n = 1; n <= kSlots; ++n)
    out << "slot " << n << " " << b.Slot(n).caption << "|" << b.Slot(n).tag << "|" << b.Slot(n).place.top << "|"
        << b.Slot(n).visible << "\n";
  for (int k = 1; k <= kRows; ++k)
    out << "row " << k << " " << b.Row(k).caption << "|" << b.Row(k).tag << "|" << static_cast<int>(b.Row(k).foreColor)
        << "|" << b.Row(k).visible << "\n";
  // The thumb, tag and counters are included because a column can look right and still take a
  // wrong next step.
  out << "bar " << b.VScroll1.min << ".." << b.VScroll1.max << " value " << b.VScroll1.value << " tag "
      << b.VScroll1.tag << " scrolled " << b.ScrollDownBook << " count " << b.CategoryCount << " chosen "
      << b.ChoosenCatCount;
  return out.str();
}

// Bringing a bookmark below the rows into view leaves the column as the
// scroll bar's down arrow pressed until it shows would.
TEST_F(ScrollTest, ARecordBelowTheRowsIsScrolledIntoViewAsTheArrowWould) {
  struct Case {
    const char* what;
    int slot;          // the open category's slot
    std::string name;  // the bookmark wanted
    // Slot 1 has 10 rows, so b25 takes 25 - 10 = 15 steps and b13 takes 3. Slot 3 has 8 rows, so
    // xb14 takes 14 - 8 = 6.
    int steps;         // the arrow presses that bring it to a row; -1: it is not in the list
    int row;           // where it then stands
  };
  std::vector<Entry> records = RecordsOf("c1", 25);
  records.insert(records.begin() + 12, {"c2", "b13"});  // another category's bookmark of the same name
  // The x keeps these names out of c1, so xb2 exists in the collection but not in the open list of
  // c1.
  for (Entry& e : RecordsOf("c3", 14)) records.push_back({e.category, "x" + e.name});
  // clang-format off
  const std::vector<Case> cases = {
      {"on a row already", 1, "b4", 0, 4},
      {"one below the last row", 1, "b11", 1, 10},
      {"the last of many", 1, "b25", 15, 10},
      {"past another category's record", 1, "b13", 3, 10},
      {"in a list that starts lower", 3, "xb14", 6, 10},
      {"not in the list", 1, "xb2", -1, 0},
  };
  // clang-format on
  content = Collection(Numbered("c", 15), records);
  Write(content);
  for (const auto& c : cases) {
    DetailsPanel shownDetails{file, dialogs, clock, shell};
    CategoryBrowser shown{file, shownDetails};
    DetailsPanel arrowDetails{file, dialogs, clock, shell};
    CategoryBrowser byArrow{file, arrowDetails};
    for (CategoryBrowser* column : {&shown, &byArrow}) {
      column->LoadCategory();
      column->Cat_Click(c.slot);
    }
    const std::string before = ColumnState(shown);
    EXPECT_EQ(shown.ShowRecordRow(c.name, content), c.row) << c.what;
    if (c.steps < 0) {
      EXPECT_EQ(ColumnState(shown), before) << c.what;
      continue;
    }
    // VScroll1.value is read again for each press, as a bookmark step puts the thumb back.
    for (int i = 0; i < c.steps; ++i) byArrow.SetScrollValue(byArrow.VScroll1.value + 1);
    EXPECT_EQ(ColumnState(shown), ColumnState(byArrow)) << c.what;
    EXPECT_EQ(shown.Row(c.row).caption, c.name) << c.what;
    EXPECT_TRUE(ColumnIsConsistent(shown, content)) << c.what;
  }
}

}  // namespace
}  // namespace linkshelf
