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
  void Load(const std::string& bytes) {
    settings.Set("Settings", "Directory", dir.path().string());
    std::ofstream(DataPath(), std::ios::binary) << bytes;
    main.Form_Load({});
  }
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int k = 1; k <= kRows; ++k)
      if (main.browser.RowInUse(k)) rows.push_back(main.browser.Row(k).caption);
    return rows;
  }
  int SelectedRow() const {
    for (int k = 1; k <= kRows; ++k)
      if (main.browser.Row(k).foreColor == ForeColor::Red) return k;
    return 0;
  }
};

TEST_F(ArrangeFixture, SortCategorySortsTheOpenOneAndKeepsItOpen) {
  Load(CrLf(
      {"News?>>", "Sport?>>", "Links-", R("News", "zeta"), R("Sport", "b"), R("News", "Alpha"), R("News", "mid")}));
  main.Cat_Click(1);
  ASSERT_TRUE(main.menus.Run("mnuSortCategory"));
  EXPECT_EQ(ReadFile(DataPath()), CrLf({"News?>>", "Sport?>>", "Links-", R("News", "Alpha"), R("Sport", "b"),
                                        R("News", "mid"), R("News", "zeta"), ""}));
  EXPECT_EQ(main.browser.OpenSlot(), 1);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Alpha", "mid", "zeta"}));
}

TEST_F(ArrangeFixture, SortCategoryWithNoneOpenSaysSoAndWritesNothing) {
  const std::string start = CrLf({"News?>>", "Links-", R("News", "b"), R("News", "a")});
  Load(start);
  ASSERT_TRUE(main.menus.Run("mnuSortCategory"));
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, "Please open the category to sort.");
  EXPECT_EQ(ReadFile(DataPath()), start);
}

TEST_F(ArrangeFixture, SortCategoriesKeepsTheOpenCategoryOpen) {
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
  main.FocusChanged("Cat3");
  ASSERT_TRUE(main.menus.Run("mnuMoveUp"));
  EXPECT_EQ(ReadFile(DataPath()), CrLf({"A?>>", "C?>>", "B?>>", "Links-", R("C", "x")}));
  EXPECT_EQ(main.browser.Slot(2).caption, "C");
  EXPECT_EQ(main.focusRequest, "Cat2");
  EXPECT_EQ(main.FocusedCategory(), "C");
  ASSERT_TRUE(main.menus.Run("mnuMoveUp"));
  EXPECT_EQ(main.browser.Slot(1).caption, "C");
}

TEST_F(ArrangeFixture, MoveWithNothingSelectedOrFocusedWritesNothing) {
  const std::string start = CrLf({"A?>>", "B?>>", "Links-", R("A", "x")});
  Load(start);
  ASSERT_TRUE(main.menus.Run("mnuMoveDown"));
  EXPECT_EQ(ReadFile(DataPath()), start);
  EXPECT_TRUE(dialogs.messages.empty());
}

}  // namespace
}  // namespace linkshelf
