/*
 * Opens, switches and closes categories in the column, then checks the rows, slot positions,
 * counts and details panel. A test writes a small collection, loads it through the browser
 * fixture, clicks slots by number and compares the state with literal values. Most tests also pass
 * the loaded text to ColumnIsConsistent, which works out the expected shape from it, so that text
 * must be the one last loaded. Clicks build on each other, since the column keeps its open slot,
 * chosen slot and scroll position between them.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "forms/category_fixture.h"

namespace linkshelf {
namespace {

using namespace linkshelf::testing;
using fakes::CrLf;

class OpenCloseTest : public ::testing::Test, protected BrowserFixture {
 protected:
  std::string content;
  void Use(const std::string& c) { Load(content = c); }
  void ExpectConsistent() { EXPECT_TRUE(ColumnIsConsistent(browser, content)); }
  // Gives the five boxes a known text and enables them, so that a later clearing or disabling
  // shows up as a change.
  void FillPanel() {
    for (Control* box : {&details.txtName, &details.txtAddress, &details.txtDescription, &details.txtLstVisit,
                         &details.txtAdditionDate}) {
      box->caption = "text";
      box->enabled = true;
    }
  }
};

// Eleven categories a..k with the given number of records each, interleaved
// the way adds leave them.
std::string Eleven(const std::vector<int>& sizes) {
  std::vector<std::string> names;
  for (char c = 'a'; c <= 'k'; ++c) names.emplace_back(1, c);
  std::vector<Entry> records;
  // Takes the i-th record of each category in turn: sizes {2, 0, 1} give a1, c1, a2, and the pass
  // with i = 2 adds nothing and ends the loop. Sizes may have at most eleven entries, because s
  // also indexes names.
  for (int i = 0;; ++i) {
    bool any = false;
    for (std::size_t s = 0; s < sizes.size(); ++s) {
      if (i >= sizes[s]) continue;
      records.push_back({names[s], names[s] + std::to_string(i + 1)});
      any = true;
    }
    if (!any) break;
  }
  return Collection(names, records);
}

// One opening and the rows it must produce. Rows run from the slot's own number to 10, so listed
// is the smaller of records and 11 - slot: slot 7 with six records has rows 7 to 10 and lists
// four.
struct OpenCase {
  int slot;
  int records;
  int listed;
};

class OpenSlotTest : public ::testing::TestWithParam<OpenCase>, protected BrowserFixture {};

TEST_P(OpenSlotTest, ListsWhatFitsAndPushesTheSlotsBelowDown) {
  const OpenCase c = GetParam();
  std::vector<int> sizes(11, 2);
  sizes[static_cast<std::size_t>(c.slot - 1)] = c.records;
  const std::string content = Eleven(sizes);
  Load(content);
  browser.Cat_Click(c.slot);

  const std::string caption = browser.Slot(c.slot).caption;
  EXPECT_EQ(browser.Slot(c.slot).tag, "Y");
  EXPECT_EQ(browser.ChoosenCatCount, c.slot);
  EXPECT_EQ(browser.CategoryCount, 11 + c.listed);
  for (int k = 1; k <= kRows; ++k) {
    const bool listed = k >= c.slot && k < c.slot + c.listed;
    EXPECT_EQ(browser.Row(k).caption, listed ? caption + std::to_string(k - c.slot + 1) : "") << "row " << k;
    EXPECT_EQ(browser.Row(k).tag, listed ? caption : "") << "row " << k;
    EXPECT_EQ(browser.Row(k).visible, listed) << "row " << k;
  }
  for (int n = 1; n <= kSlots; ++n) {
    // With three rows under slot 1, slot 8 lands at 720 + 2520 + 1080 = 4320 and shows, while slot
    // 9 lands exactly on 4680 and is hidden: the limit itself is already outside.
    const int top = 720 + 360 * (n - 1) + (n > c.slot ? 360 * c.listed : 0);
    EXPECT_EQ(browser.Slot(n).place.top, top) << "slot " << n;
    EXPECT_EQ(browser.Slot(n).visible, top < 4680) << "slot " << n;
  }
  EXPECT_TRUE(ColumnIsConsistent(browser, content));

  // A second click closes it and everything slides back.
  browser.Cat_Click(c.slot);
  EXPECT_EQ(browser.Slot(c.slot).tag, "N");
  EXPECT_EQ(browser.ChoosenCatCount, 0);
  EXPECT_EQ(browser.CategoryCount, 11);
  for (int n = 1; n <= kSlots; ++n) {
    EXPECT_EQ(browser.Slot(n).place.top, CategoryBrowser::HomeTop(n));
    EXPECT_TRUE(browser.Slot(n).visible);
  }
  for (int k = 1; k <= kRows; ++k) EXPECT_FALSE(browser.RowInUse(k));
  EXPECT_TRUE(ColumnIsConsistent(browser, content));
}

INSTANTIATE_TEST_SUITE_P(Slots, OpenSlotTest,
                         ::testing::Values(OpenCase{1, 3, 3}, OpenCase{1, 10, 10}, OpenCase{1, 14, 10},
                                           OpenCase{2, 9, 9}, OpenCase{5, 4, 4}, OpenCase{7, 4, 4}, OpenCase{7, 6, 4},
                                           OpenCase{10, 1, 1}, OpenCase{10, 5, 1}),
                         [](const auto& info) {
                           // Test names must be distinct. Slot and record count together are,
                           // while the slot alone is not, as 1, 7 and 10 recur.
                           return "Slot" + std::to_string(info.param.slot) + "With" +
                                  std::to_string(info.param.records);
                         });

TEST_F(OpenCloseTest, SlotOneWithThreeRecords) {
  Use(Eleven({3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
  browser.Cat_Click(1);
  EXPECT_EQ(browser.Slot(2).place.top, 2160);
  EXPECT_EQ(browser.Slot(11).place.top, 5400);
  EXPECT_FALSE(browser.Slot(9).visible);
  EXPECT_FALSE(browser.Slot(10).visible);
  EXPECT_FALSE(browser.Slot(11).visible);
  EXPECT_TRUE(browser.Slot(8).visible);
  EXPECT_EQ(browser.Slot(9).place.top, 4680);
  EXPECT_EQ(browser.Slot(10).place.top, 5040);
}

TEST_F(OpenCloseTest, SwitchingTheOpenSlot) {
  Use(Eleven({1, 3, 1, 1, 1, 2, 1, 1, 1, 1, 1}));
  browser.Cat_Click(2);
  // Slot 6 belongs at 2520 and stands three rows lower while slot 2 is open. The switch has to
  // take those 1080 back, or the positions below would include both lists.
  ASSERT_EQ(browser.Slot(6).place.top, 3600);
  browser.Cat_Click(6);
  EXPECT_EQ(browser.Slot(2).tag, "N");
  EXPECT_EQ(browser.Slot(6).tag, "Y");
  EXPECT_EQ(browser.ChoosenCatCount, 6);
  EXPECT_EQ(browser.Slot(6).place.top, 2520);
  EXPECT_EQ(browser.Row(6).place.top, 2880);
  EXPECT_EQ(RowCaptions(), (std::vector<std::string>{"", "", "", "", "", "f1", "f2", "", "", ""}));
  EXPECT_EQ(browser.Slot(7).place.top, 2880 + 720);
  EXPECT_EQ(browser.CategoryCount, 13);
  ExpectConsistent();
}

TEST_F(OpenCloseTest, RecordCategoryInAnotherCaseBelongsToTheCategory) {
  // Letter case does not matter when records are matched, but the rows' tags carry the spelling of
  // the category line, which is what ties a row to its slot.
  Use(CrLf({"Search?>>", "Links-", "Search>>Finder>A1>Web search>>12/24/98>>>>", "search>>Second>A3>More>>12/27/98>>>>",
            "SEARCH>>Third>A4>>>12/28/98>>>>"}));
  browser.Cat_Click(1);
  EXPECT_EQ(RowCaptions(), (std::vector<std::string>{"Finder", "Second", "Third", "", "", "", "", "", "", ""}));
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(browser.Row(k).tag, "Search");
  ExpectConsistent();
}

TEST_F(OpenCloseTest, ACategoryNameInsideAnotherDoesNotTakeItsRecords) {
  // The category text has to match whole, up to the ">>". "Sports News" ends with the other name
  // and "news sports" starts with it, yet neither belongs to News.
  Use(CrLf({"News?>>", "Sports News?>>", "Links-", "Sports News>>Scores>A1>>>1/1/99>>>>", "News>>Daily>A2>>>1/1/99>>>>",
            "news sports>>Odd>A3>>>1/1/99>>>>", "Sports News>>Results>A4>>>1/1/99>>>>"}));
  browser.Cat_Click(1);
  EXPECT_EQ(RowCaptions(), (std::vector<std::string>{"Daily", "", "", "", "", "", "", "", "", ""}));
  browser.Cat_Click(2);
  EXPECT_EQ(RowCaptions(), (std::vector<std::string>{"", "Scores", "Results", "", "", "", "", "", "", ""}));
  ExpectConsistent();
}

TEST_F(OpenCloseTest, LinesThatAreNoRecordsOfTheCategoryAreSkipped) {
  // The first record has no ">" to close its name, "Mail?>>" is a category line below the divider,
  // "Mailbox" merely starts with the name and "xMail" merely contains it. Real comes after three
  // of these, so a skipped line must not end the search.
  Use(CrLf({"Mail?>>", "Links-", "Mail>>NoAddressField", "", "Mail?>>", "Mailbox>>Other>A>>>1/1/99>>>>",
            "Mail>>Real>A>>>1/1/99>>>>", "xMail>>Not>A>>>1/1/99>>>>"}));
  browser.Cat_Click(1);
  EXPECT_EQ(RowCaptions(), (std::vector<std::string>{"Real", "", "", "", "", "", "", "", "", ""}));
  ExpectConsistent();
}

TEST_F(OpenCloseTest, RecordWithoutANameTakesItsOwnRow) {
  // An empty caption does not mean a free row; the tag marks it as used. The nameless record
  // therefore pushes slot 2 down and counts: two categories plus two rows make 4.
  Use(CrLf({"Mail?>>", "Other?>>", "Links-", "Mail>>>A1>>>1/1/99>>>>", "Mail>>Second>A2>>>1/1/99>>>>"}));
  browser.Cat_Click(1);
  EXPECT_EQ(RowCaptions(), (std::vector<std::string>{"", "Second", "", "", "", "", "", "", "", ""}));
  EXPECT_TRUE(browser.Row(1).visible);
  EXPECT_EQ(browser.Slot(2).place.top, 1080 + 720);
  EXPECT_EQ(browser.CategoryCount, 4);
  ExpectConsistent();
  browser.Cat_Click(1);
  EXPECT_EQ(browser.Slot(2).place.top, 1080);
  EXPECT_EQ(browser.CategoryCount, 2);
  ExpectConsistent();
}

TEST_F(OpenCloseTest, ACategoryWithoutRecordsLeavesTheOpenOneOpen) {
  Use(Eleven({2, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
  browser.Cat_Click(1);
  browser.Cat_Click(2);  // slot 2 has no records
  // The chosen slot and the open slot differ here: the click moves the one to 2 while slot 1 keeps
  // its rows.
  EXPECT_EQ(browser.ChoosenCatCount, 2);
  EXPECT_EQ(browser.Slot(1).tag, "Y");
  EXPECT_EQ(browser.Slot(2).tag, "N");  // as the open of slot 1 left it
  EXPECT_EQ(RowCaptions()[0], "a1");
  ExpectConsistent();
}

TEST_F(OpenCloseTest, OpeningDisablesThePanelAndFreeingARowEmptiesIt) {
  Use(Eleven({2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
  FillPanel();
  browser.Cat_Click(3);  // nothing was open: no row is freed
  EXPECT_FALSE(details.txtName.enabled);
  EXPECT_FALSE(details.txtAddress.enabled);
  EXPECT_FALSE(details.txtDescription.enabled);
  EXPECT_EQ(details.txtName.caption, "text");
  EXPECT_EQ(details.txtAdditionDate.caption, "text");

  // Filled again because the first click left boxes disabled; otherwise the last check on enabled
  // would say nothing about the second click.
  FillPanel();
  browser.Cat_Click(1);  // closes slot 3, which frees its row
  for (const Control* box :
       {&details.txtName, &details.txtAddress, &details.txtDescription, &details.txtLstVisit, &details.txtAdditionDate})
    EXPECT_EQ(box->caption, "") << box->name;
  EXPECT_FALSE(details.txtName.enabled);
  ExpectConsistent();
}

TEST_F(OpenCloseTest, BottomSlotOpensWithoutListingOrCounting) {
  Use(Eleven({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 6}));
  browser.Cat_Click(2);
  // Rows end at 10, so slot 11 has none to offer. It is marked open and slot 2 closes, but its six
  // records add no rows and the count stays 11.
  browser.Cat_Click(11);
  EXPECT_EQ(browser.Slot(11).tag, "Y");
  EXPECT_EQ(browser.Slot(2).tag, "N");
  EXPECT_EQ(browser.ChoosenCatCount, 11);
  EXPECT_EQ(RowCaptions(), std::vector<std::string>(kRows, ""));
  EXPECT_EQ(browser.CategoryCount, 11);
  EXPECT_TRUE(browser.Slot(11).visible);
  ExpectConsistent();

  browser.Cat_Click(11);
  EXPECT_EQ(browser.Slot(11).tag, "N");
  EXPECT_EQ(browser.ChoosenCatCount, 0);
  EXPECT_EQ(browser.CategoryCount, 11);
  // Eleven categories in eleven slots give 11 - 11 = 0, and the maximum does not go below 1.
  EXPECT_EQ(browser.VScroll1.max, 1);
  ExpectConsistent();
}

TEST_F(OpenCloseTest, BottomSlotWithoutRecordsOnlyBecomesTheChosenSlot) {
  Use(Eleven({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}));
  browser.Cat_Click(3);
  browser.Cat_Click(11);
  EXPECT_EQ(browser.ChoosenCatCount, 11);
  EXPECT_EQ(browser.Slot(3).tag, "Y");
  EXPECT_EQ(browser.Slot(11).tag, "N");  // as the open of slot 3 left it
  ExpectConsistent();
}

TEST_F(OpenCloseTest, CloseAllKeepsTheChosenSlot) {
  Use(Eleven({1, 1, 1, 3, 1, 1, 1, 1, 1, 1, 1}));
  browser.Cat_Click(4);
  browser.CloseAllCat();
  // A second click on slot 4 would have set this to 0; CloseAllCat leaves it alone.
  EXPECT_EQ(browser.ChoosenCatCount, 4);
  for (int n = 1; n <= kSlots; ++n) EXPECT_EQ(browser.Slot(n).tag, "N");
  EXPECT_EQ(browser.CategoryCount, 11);
  ExpectConsistent();
}

TEST_F(OpenCloseTest, ResetAfterScrollingShowsTheFirstCategoriesAndKeepsTheThumb) {
  Use(Collection(Numbered("c", 15), RecordsOf("c3", 2)));
  // Two steps of one move the list on by two categories, which brings c3 to slot 1.
  browser.SetScrollValue(1);
  browser.SetScrollValue(2);
  browser.Cat_Click(1);  // c3, now in slot 1
  ASSERT_EQ(browser.Slot(1).caption, "c3");
  browser.ResetCategories();
  EXPECT_EQ(Captions(), (std::vector<std::string>{"c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9", "c10", "c11"}));
  // The captions return to c1 while the thumb stays at 2, so after a reset the scroll value does
  // not tell which category is shown first.
  EXPECT_EQ(browser.VScroll1.value, 2);
  EXPECT_EQ(browser.VScroll1.tag, "2");
  EXPECT_EQ(browser.ChoosenCatCount, 0);
  EXPECT_EQ(browser.CategoryCount, 15);
  ExpectConsistent();
}

TEST_F(OpenCloseTest, UnreadableFileListsNothing) {
  Use(Eleven({3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
  std::filesystem::remove(path());
  // A directory in the file's place makes the read fail although the path exists, which gives a
  // different reason from a missing file.
  std::filesystem::create_directory(path());
  browser.Cat_Click(1);
  EXPECT_EQ(browser.ChoosenCatCount, 1);
  // The opening stops before a tag is written; a successful one would have left "Y" here.
  EXPECT_EQ(browser.Slot(1).tag, "");
  EXPECT_EQ(RowCaptions(), std::vector<std::string>(kRows, ""));
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, "Linkshelf could not read the bookmark file " + path().string() +
                                          ": it is a directory. The category cannot be opened.");
  // The file that has gone is said to be gone.
  std::filesystem::remove(path());
  file.NewAction();
  browser.Cat_Click(2);
  ASSERT_EQ(dialogs.messages.size(), 2u);
  EXPECT_NE(dialogs.messages[1].text.find("it does not exist"), std::string::npos);
}

TEST_F(OpenCloseTest, EmptySlotOwnsNothing) {
  // A record with an empty category text must not be taken by an empty slot.
  Use(CrLf({"Mail?>>", "Links-", ">>Stray>A>>>1/1/99>>>>", "Mail>>Real>A>>>1/1/99>>>>"}));
  // Slot 5 has no caption. Used as a prefix, an empty name would give ">>", which is how the stray
  // record starts, so an empty slot must not be matched against records at all.
  browser.Cat_Click(5);
  EXPECT_EQ(browser.ChoosenCatCount, 5);
  EXPECT_EQ(RowCaptions(), std::vector<std::string>(kRows, ""));
  ExpectConsistent();
}

}  // namespace
}  // namespace linkshelf
