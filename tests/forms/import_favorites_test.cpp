/*
 * Drives the handlers of the favorites import window directly and checks the results in the folder
 * on disk, the fake shell and dialogs, the data file and the category column. The window works on
 * the same data file and column as the fixture, so a drop shows up in both without a reload by the
 * test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "fakes/DataFileFixture.h"
#include "fakes/FakeSpecialFolders.h"
#include "forms/dialogs/frmImportIEFav.h"
#include "forms/main/DetailsPanel.h"

namespace linkshelf {
namespace {

namespace fs = std::filesystem;

struct ImportWindowTest : ::testing::Test, fakes::DataFileFixture {
  fakes::FixedSpecialFolders folders;
  // Declaration order matters: details is built from the inherited file, dialogs, clock and shell,
  // browser from details, and form from browser.
  DetailsPanel details{file, dialogs, clock, shell};
  CategoryBrowser browser{file, details};
  frmImportIEFav form{file, dialogs, clock, shell, folders, browser};
};

TEST_F(ImportWindowTest, OpenFavoritesMakesTheFolderAndOpensItInTheFileManager) {
  folders.favorites = dir.path() / "share" / "linkshelf" / "Favorites";
  form.cmdOpenFavorites_Click();
  EXPECT_TRUE(fs::is_directory(*folders.favorites));
  EXPECT_EQ(shell.opened, std::vector<std::string>{folders.favorites->string()});
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(ImportWindowTest, OpenFavoritesExplainsWhatStandsInItsWay) {
  form.cmdOpenFavorites_Click();  // no folder can be named
  folders.favorites = dir.path() / "Favorites";
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // click.
  std::ofstream(*folders.favorites) << "a file, not a folder";
  form.cmdOpenFavorites_Click();
  EXPECT_TRUE(shell.opened.empty());
  ASSERT_EQ(dialogs.messages.size(), 2u);
  EXPECT_NE(dialogs.messages[1].text.find(folders.favorites->string()), std::string::npos);
}

TEST_F(ImportWindowTest, ADropShowsItsCategoriesAtOnceAndClosingRebuildsTheColumn) {
  Write("-Links-\r\n");
  browser.LoadCategory();
  folders.favorites = dir.path() / "Favorites";
  clock.date = "07/08/26";
  DroppedItems drop;
  drop.links = {{"https://web.example/", "Web"}};
  form.Form_OLEDragDrop(drop);
  // A link from a browser lands where a shortcut straight in the Favorites folder would.
  EXPECT_EQ(browser.Slot(1).caption, "Favorites");
  EXPECT_NE(Content().find("Favorites>>Web>https://web.example/>>>07/08/26>>>>"), std::string::npos) << Content();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, "1 bookmark was imported.");

  // Another program changed the file while the window was open.
  Write("Other?>>\r\n" + Content());
  // Slot 1 would still read Favorites without the rebuild, since the column has not been reloaded
  // after the file changed.
  form.Form_Unload();
  EXPECT_EQ(browser.Slot(1).caption, "Other");
  EXPECT_FALSE(form.loaded);
}

}  // namespace
}  // namespace linkshelf
