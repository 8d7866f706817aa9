/*
 * Checks that a menu command starts disabled, that Bind attaches an action and enables the item,
 * and that Run returns true when it has run an enabled item's action. Bind and Run on an unknown
 * name return false.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/main/MenuTable.h"

namespace linkshelf {
namespace {

TEST(MenuTable, ACommandIsEnabledAndRunOnlyOnceBound) {
  MenuTable table = MenuTable::MainMenus();
  std::vector<std::string> ran;
  ASSERT_NE(table.Find("mnuFileFind"), nullptr);
  EXPECT_FALSE(table.Find("mnuFileFind")->enabled);
  EXPECT_FALSE(table.Run("mnuFileFind")) << "an unbound item runs nothing";

  EXPECT_TRUE(table.Bind("mnuFileFind", [&] { ran.push_back("find"); }));
  EXPECT_TRUE(table.Find("mnuFileFind")->enabled);
  EXPECT_TRUE(table.Run("mnuFileFind"));
  EXPECT_EQ(ran, std::vector<std::string>{"find"});

  // Run checks enabled as well as the binding, so ran must not grow although the action is still
  // attached.
  table.Find("mnuFileFind")->enabled = false;  // a command greyed out for the moment
  EXPECT_FALSE(table.Run("mnuFileFind"));
  EXPECT_EQ(ran.size(), 1u);

  EXPECT_FALSE(table.Bind("mnuNoSuchThing", [] {}));
  EXPECT_FALSE(table.Run("mnuNoSuchThing"));
  // Items in submenus and popup menus are found as well.
  EXPECT_TRUE(table.Bind("mnuImpIEFav", [&] { ran.push_back("import"); }));
  EXPECT_TRUE(table.Bind("mnuBookmarksCopy", [&] { ran.push_back("copy"); }));
  EXPECT_TRUE(table.Run("mnuImpIEFav"));
  EXPECT_TRUE(table.Run("mnuBookmarksCopy"));
  EXPECT_EQ(ran, (std::vector<std::string>{"find", "import", "copy"}));
}

}  // namespace
}  // namespace linkshelf
