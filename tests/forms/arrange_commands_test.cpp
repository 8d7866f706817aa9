/*
 * Runs the sorting and moving commands of the main window, and its drag and drop, over a bookmark
 * file in a temporary folder. A test loads a file, opens a category or sets the focus, runs a
 * command by its menu name or calls a drop method, and then compares the file with what the window
 * shows. Besides the new order, the tests check that the open category, the selected bookmark and
 * the focus follow what was moved, because the next command acts on them.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "fakes/DataFileFixture.h"
#include "fakes/FakeProgramPorts.h"
#include "forms/main/ArrangeCommands.h"
#include "forms/main/frmMain.h"
#include "support/Files.h"

namespace linkshelf {
namespace {

using fakes::CrLf;
using testing_support::ReadFile;

std::string R(const std::string& category, const std::string& name) {
  return category + ">>" + name + ">http://" + name + ".example/>>>1/1/99>>>>";
}

struct ArrangeFixture : fakes::FakeProgramPorts, ::testing::Test {
  fakes::TempDir dir;
  frmMain main{Ports()};
  ArrangeCommands arrange{main};

  std::filesystem::path DataPath() const { return dir.path() / "Bookmarks.bkm"; }
  // May be called several times in a test: the first call loads the form, later ones replace the
  // file and rebuild the categories of the same window. The folder setting is written first, since
  // it is what leads the window to the file.
  void Load(const std::string& bytes) {
    settings.Set("Settings", "Directory", dir.path().string());
    // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
    // before the window reads them.
    std::ofstream(DataPath(), std::ios::binary) << bytes;
    if (loaded_) {
      main.ResetCategories();
    } else {
      main.Form_Load({});
      loaded_ = true;
    }
  }
  // Captions of the rows in use from top to bottom; rows count from 1.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int k = 1; k <= kRows; ++k)
      if (main.browser.RowInUse(k)) rows.push_back(main.browser.Row(k).caption);
    return rows;
  }
  // The selection is read from the red text colour. 0 means that no row is selected, which cannot
  // be mistaken for a row number.
  int SelectedRow() const {
    for (int k = 1; k <= kRows; ++k)
      if (main.browser.Row(k).foreColor == ForeColor::Red) return k;
    return 0;
  }
  bool loaded_ = false;
};

TEST_F(ArrangeFixture, SortCategorySortsTheOpenOneAndKeepsItOpen) {
  Load(CrLf(
      {"News?>>", "Sport?>>", "Links-", R("News", "zeta"), R("Sport", "b"), R("News", "Alpha"), R("News", "mid")}));
  main.Cat_Click(1);
  ASSERT_TRUE(main.menus.Run("mnuSortCategory"));
  // The sorted records share out the places News had, the first, third and fourth, so the record
  // of Sport between them does not move.
  EXPECT_EQ(ReadFile(DataPath()), CrLf({"News?>>", "Sport?>>", "Links-", R("News", "Alpha"), R("Sport", "b"),
                                        R("News", "mid"), R("News", "zeta"), ""}));
  EXPECT_EQ(main.browser.OpenSlot(), 1);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Alpha", "mid", "zeta"}));
}

// Without an open category there is nothing to sort by, so the user gets a message and the file is
// not even rewritten in the same order.
TEST_F(ArrangeFixture, SortCategoryWithNoneOpenSaysSoAndWritesNothing) {
  const std::string start = CrLf({"News?>>", "Links-", R("News", "b"), R("News", "a")});
  Load(start);
  ASSERT_TRUE(main.menus.Run("mnuSortCategory"));
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, "Please open the category to sort.");
  EXPECT_EQ(ReadFile(DataPath()), start);
}

TEST_F(ArrangeFixture, SortCategoriesKeepsTheOpenCategoryOpen) {
  // The mixed case matters: ignoring case gives Art, news, Sport, whereas comparing bytes would
  // put news last.
  Load(CrLf({"Sport?>>", "news?>>", "Art?>>", "Links-", R("news", "a")}));
  main.Cat_Click(2);
  ASSERT_TRUE(main.menus.Run("mnuSortCategories"));
  EXPECT_EQ(ReadFile(DataPath()), CrLf({"Art?>>", "news?>>", "Sport?>>", "Links-", R("news", "a")}));
  EXPECT_EQ(main.browser.Slot(2).caption, "news");
  EXPECT_EQ(main.browser.OpenSlot(), 2);
}

// Alt+Up and Alt+Down again and again: the bookmark stays selected where it
// went, so the next press moves it further.
TEST_F(ArrangeFixture, MoveUpAndDownCarryTheSelectedBookmark) {
  // The order goes from a b c to a c b and c a b. A third move up changes nothing, and the move
  // down then gives a c b.
  Load(CrLf({"News?>>", "Links-", R("News", "a"), R("News", "b"), R("News", "c")}));
  main.Cat_Click(1);
  main.bookmark_Click(3);  // c
  ASSERT_TRUE(main.menus.Run("mnuMoveUp"));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"a", "c", "b"}));
  EXPECT_EQ(SelectedRow(), 2);
  ASSERT_TRUE(main.menus.Run("mnuMoveUp"));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"c", "a", "b"}));
  EXPECT_EQ(SelectedRow(), 1);
  EXPECT_EQ(main.details.txtName.caption, "c");
  ASSERT_TRUE(main.menus.Run("mnuMoveUp"));  // the first stays first
  ASSERT_TRUE(main.menus.Run("mnuMoveDown"));
  EXPECT_EQ(ReadFile(DataPath()), CrLf({"News?>>", "Links-", R("News", "a"), R("News", "c"), R("News", "b"), ""}));
  EXPECT_EQ(SelectedRow(), 2);
}

TEST_F(ArrangeFixture, MoveUpWithNoBookmarkSelectedMovesTheFocusedButton) {
  Load(CrLf({"A?>>", "B?>>", "C?>>", "Links-", R("C", "x")}));
  // Stands for the keyboard focus reaching the third button. No bookmark is selected, so the
  // command moves that category.
  main.FocusChanged("Cat3");
  ASSERT_TRUE(main.menus.Run("mnuMoveUp"));
  EXPECT_EQ(ReadFile(DataPath()), CrLf({"A?>>", "C?>>", "B?>>", "Links-", R("C", "x")}));
  EXPECT_EQ(main.browser.Slot(2).caption, "C");
  // The focus has to go along to Cat2. Otherwise the second press would move B, which now has the
  // third button.
  EXPECT_EQ(main.focusRequest, "Cat2");
  EXPECT_EQ(main.FocusedCategory(), "C");
  ASSERT_TRUE(main.menus.Run("mnuMoveUp"));
  EXPECT_EQ(main.browser.Slot(1).caption, "C");
}

// Unlike sorting with no category open, this stays silent: no message and no write.
TEST_F(ArrangeFixture, MoveWithNothingSelectedOrFocusedWritesNothing) {
  const std::string start = CrLf({"A?>>", "B?>>", "Links-", R("A", "x")});
  Load(start);
  ASSERT_TRUE(main.menus.Run("mnuMoveDown"));
  EXPECT_EQ(ReadFile(DataPath()), start);
  EXPECT_TRUE(dialogs.messages.empty());
}

// slot and before are alternatives: before counts only when slot is 0. An empty file text means
// that the file must stay as it was, not that it ends up empty.
struct DragCase {
  const char* what;
  int row;   // dragged from News, open in slot 1
  int slot;  // dropped on this button (0: between rows, before `before`)
  int before;
  bool copy;
  std::string file;  // afterwards; empty: as it was
};

TEST_F(ArrangeFixture, RowsDraggedOntoButtonsAndBetweenRows) {
  // The record of Sport stands between those of News, so row numbers and file positions differ:
  // row 2 is b, the third record.
  const std::string start =
      CrLf({"News?>>", "Sport?>>", "Links-", R("News", "a"), R("Sport", "x"), R("News", "b"), R("News", "c")});
  // The pasted record differs from the original in its category alone; name, address and date are
  // carried over.
  const std::string aPasted = "Sport>>a>http://a.example/>>>1/1/99>>>>";
  // clang-format off
  const std::vector<DragCase> cases = {
      {"onto another button: moved to its end", 1, 2, 0, false,
       CrLf({"News?>>", "Sport?>>", "Links-", R("Sport", "x"), R("News", "b"), R("News", "c"), aPasted, ""})},
      {"with Ctrl: copied", 1, 2, 0, true, start + aPasted + "\r\n"},
      {"onto its own button: nothing", 1, 1, 0, false, ""},
      {"between rows: before row 3", 3, 0, 1, false,
       CrLf({"News?>>", "Sport?>>", "Links-", R("News", "c"), R("News", "a"), R("Sport", "x"), R("News", "b"), ""})},
      {"below the last row: after it", 1, 0, 4, false,
       CrLf({"News?>>", "Sport?>>", "Links-", R("Sport", "x"), R("News", "b"), R("News", "c"), R("News", "a"), ""})},
      {"onto the place it has: nothing", 1, 0, 2, false, ""},
  };
  // clang-format on
  for (const auto& c : cases) {
    Load(start);
    // News has to be open, because the row numbers in the table count its bookmarks.
    main.Cat_Click(1);
    const auto dragged = main.RowBookmark(c.row);
    ASSERT_TRUE(dragged) << c.what;
    EXPECT_EQ(dragged->address, "http://" + main.browser.Row(c.row).caption + ".example/") << c.what;
    // Read before the drop, after which the same row number may belong to another bookmark.
    const std::string name = main.browser.Row(c.row).caption;
    // Row 3 with before 1 puts c ahead of a. Before 4 is one past the last of three rows and means
    // the end. Row 1 with before 2 is the place a has already, so nothing is written.
    if (c.slot != 0)
      main.bookmark_DragDrop(c.row, c.slot, c.copy);
    else
      main.bookmark_DropBetween(c.row, c.before);
    EXPECT_EQ(ReadFile(DataPath()), c.file.empty() ? start : c.file) << c.what;
    EXPECT_EQ(main.browser.OpenSlot(), 1) << c.what << ": the category the row came from stays open";
    // Selection is checked just for drops between rows that changed something; after a drop on a
    // button the bookmark may no longer be in the open category.
    if (c.slot == 0 && !c.file.empty()) {
      EXPECT_EQ(main.details.txtName.caption, name) << c.what << ": the placed bookmark is selected";
    }
  }
  EXPECT_TRUE(dialogs.messages.empty());
}

}  // namespace
}  // namespace linkshelf
