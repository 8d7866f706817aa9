/*
 * Drives frmMain without a real window: the fake ports record messages, shown forms, tray icons
 * and desktop files, while the data file is a real one in a temporary folder. A test puts the
 * settings and file bytes in place, calls Form_Load, then calls the click, menu and focus handlers
 * directly and compares captions, recorded calls and file bytes. The "Directory" setting has to be
 * there before Form_Load, or start-up asks for a folder. A handler for a dialog has to be
 * registered with host.On before the step that shows it.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "fakes/DataFileFixture.h"
#include "fakes/FakeProgramPorts.h"
#include "forms/main/frmMain.h"
#include "support/Files.h"

namespace linkshelf {
namespace {

using testing_support::ReadFile;

using namespace fakes;

// The ports are a base class so that they are built before main, whose initialiser calls Ports(),
// and outlive it. It is no gtest fixture itself, so a table-driven test can build a fresh one for
// each case.
struct MainFixture : FakeProgramPorts {
  TempDir dir;
  frmMain main{Ports()};

  std::filesystem::path DataPath() const { return dir.path() / "Bookmarks.bkm"; }
  // Leaves "BookmarkFile" unset, so the default name applies and the caption reads
  // "\bookmarks.bkm".
  void UseDataDir() { settings.Set("Settings", "Directory", dir.path().string()); }
  // The temporary stream closes at the end of the statement, so the bytes are on disk before the
  // next step reads them. Binary mode keeps each CRLF as written.
  void WriteData(const std::string& bytes) const { std::ofstream(DataPath(), std::ios::binary) << bytes; }
};

class MainWindowTest : public ::testing::Test, protected MainFixture {};

TEST_F(MainWindowTest, FirstRunAsksForADirectoryBeforeLoading) {
  // Runs while Form_Load is showing the dialog, so the message count checked inside proves the
  // order of message and dialog.
  host.On<frmChngDirectory>([&](frmChngDirectory& form) {
    // The message came first.
    ASSERT_EQ(dialogs.messages.size(), 1u);
    // Paths are compared in canonical form, since the temporary folder may be reached through a
    // symbolic link. Whatever this loop opens, the walk below starts again from the root.
    for (std::size_t i = 0; i < form.dirEntries.size(); ++i)
      if (form.dirEntries[i].path == std::filesystem::canonical(dir.path()).string())
        form.Dir1_DblClick(static_cast<int>(i));
    form.Dir1_DblClick(0);  // "/"
    // Walk down to the temporary folder the way a user would.
    const auto target = std::filesystem::canonical(dir.path());
    // relative_path() drops the root, so /tmp/x gives "tmp" and then "x", one double-click for
    // each.
    for (const auto& part : target.relative_path()) {
      // Entries already open are the folders walked through so far. Skipping them matters when a
      // folder bears the name of one above it: in /a/a the second step must take the closed "a".
      for (std::size_t i = 0; i < form.dirEntries.size(); ++i)
        if (!form.dirEntries[i].open && form.dirEntries[i].label == part.string()) {
          form.Dir1_DblClick(static_cast<int>(i));
          // The double-click changes the list, so the index means nothing afterwards.
          break;
        }
    }
    form.cmdOk_Click();
  });
  main.Form_Load({});

  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, "Please select the directory you would like to use for Linkshelf data files.");
  EXPECT_EQ(dialogs.messages[0].title, "Linkshelf");
  EXPECT_EQ(host.shown, std::vector<std::string>{"frmChngDirectory modal"});
  EXPECT_EQ(main.Caption, "Linkshelf - \\bookmarks.bkm");
  EXPECT_TRUE(main.KeyPreview);
  const auto created = std::filesystem::canonical(dir.path()) / "Bookmarks.bkm";
  EXPECT_EQ(ReadFile(created), "-Links-\r\n");
  // The new file holds no category line, so no button may show.
  for (int n = 1; n <= kSlots; ++n) EXPECT_FALSE(main.browser.Slot(n).visible);
}

TEST_F(MainWindowTest, CancelledFirstRunCreatesNothingAndAsksAgainNextTime) {
  host.On<frmChngDirectory>([](frmChngDirectory& form) { form.cmdCancel_Click(); });
  main.Form_Load({});
  // With no directory stored, a second window on the same ports has to ask again; the count of 2
  // below is one message for each load.
  EXPECT_FALSE(settings.Get("Settings", "Directory"));
  // A relative path: this looks in the working directory of the test process, not in the temporary
  // folder.
  EXPECT_FALSE(std::filesystem::exists("Empty"));

  frmMain again{Ports()};
  again.Form_Load({});
  EXPECT_EQ(dialogs.messages.size(), 2u);
}

TEST_F(MainWindowTest, BookmarkFileOnTheCommandLineBecomesTheDataFile) {
  UseDataDir();
  std::filesystem::create_directories(dir.path() / "elsewhere");
  const auto other = dir.path() / "elsewhere" / "my.bkm";
  std::ofstream(other, std::ios::binary) << "Travel?>>\r\nLinks-\r\n";
  // The path arrives wrapped in quotes, which must not end up in the settings. It also replaces
  // the directory UseDataDir stored.
  main.Form_Load({"\"" + other.string() + "\""});

  EXPECT_EQ(settings.Get("Settings", "Directory"), std::filesystem::canonical(dir.path() / "elsewhere").string() + "/");
  // Stored without a leading separator, so the caption shows no backslash, unlike the one for the
  // default name.
  EXPECT_EQ(settings.Get("Settings", "BookmarkFile"), "my.bkm");
  EXPECT_EQ(main.Caption, "Linkshelf - my.bkm");
  EXPECT_EQ(main.browser.Slot(1).caption, "Travel");
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(MainWindowTest, DesktopIntegrationAndTrayAtStartUp) {
  struct Case {
    std::string tbIcon;
    std::vector<std::string> args;
    bool canRestore;
    int traysAdded;
    bool visible;
  };
  // The setting and the argument each add an icon: "1" with "TB" gives 2. A blank before the 1 is
  // accepted, but the argument is case-sensitive, so "tb" adds nothing and leaves the window
  // visible.
  const std::vector<Case> cases = {
      {"", {}, true, 0, true},
      {"1", {}, true, 1, true},
      {" 1", {}, true, 1, true},
      {"0", {"TB"}, true, 1, false},
      {"1", {"TB"}, true, 2, false},
      {"0", {"tb"}, true, 0, true},
      // Without an icon that can bring it back the window must not vanish.
      {"0", {"TB"}, false, 1, true},
  };
  for (const auto& c : cases) {
    MainFixture f;
    f.UseDataDir();
    if (!c.tbIcon.empty()) f.settings.Set("Settings", "TBIcon", c.tbIcon);
    f.tray.canRestore = c.canRestore;
    f.main.Form_Load(c.args);
    EXPECT_EQ(f.tray.added, c.traysAdded) << c.tbIcon << (c.args.empty() ? "" : c.args[0]);
    EXPECT_EQ(f.main.Visible, c.visible) << c.tbIcon << (c.args.empty() ? "" : c.args[0]);
    // Neither item is marked present in the fake, so both are created in every case, in this
    // order.
    EXPECT_EQ(f.shortcuts.calls, (std::vector<std::string>{"create StartMenu", "create FileType"}));
  }
}

TEST_F(MainWindowTest, StartUpRewritesOnlyStaleDesktopFilesAndReportsFailures) {
  struct Case {
    bool menuCurrent, typeCurrent;
    std::string typeError;
    std::vector<std::string> calls;
    std::vector<std::string> messages;
  };
  // In the last case only the file type is stale: one create call is made, it fails, and its error
  // text becomes the message word for word.
  const std::vector<Case> cases = {
      {true, true, "", {}, {}},
      // Moved program: the menu entry points elsewhere; the type is current.
      {false, true, "", {"create StartMenu"}, {}},
      {true, false, "Could not write /x/mime: disk full", {"create FileType"}, {"Could not write /x/mime: disk full"}},
  };
  for (const auto& c : cases) {
    MainFixture f;
    f.UseDataDir();
    // Both items exist here, so only the current flags decide what is rewritten.
    f.shortcuts.present = {{DesktopItem::StartMenu, true}, {DesktopItem::FileType, true}};
    f.shortcuts.current = {{DesktopItem::StartMenu, c.menuCurrent}, {DesktopItem::FileType, c.typeCurrent}};
    if (!c.typeError.empty()) f.shortcuts.failCreate[DesktopItem::FileType] = c.typeError;
    f.main.Form_Load({});
    EXPECT_EQ(f.shortcuts.calls, c.calls);
    std::vector<std::string> texts;
    for (const auto& m : f.dialogs.messages) {
      texts.push_back(m.text);
      EXPECT_EQ(m.icon, MsgIcon::Exclamation);
    }
    EXPECT_EQ(texts, c.messages);
    // A failed desktop file does not stop the program from starting.
    EXPECT_EQ(f.main.Caption, "Linkshelf - \\bookmarks.bkm");
  }
}

TEST_F(MainWindowTest, ResizeSnapsBackUnlessMinimised) {
  // The result is the size to go back to, or empty when nothing has to change. One wrong side is
  // enough to get both back, as with the height of 4000 below; a minimised window gets none,
  // although 2400 by 360 is not the fixed size.
  EXPECT_EQ(main.Form_Resize(false, 9000, 6000), std::make_pair(7260, 5505));
  EXPECT_EQ(main.Form_Resize(false, 7260, 4000), std::make_pair(7260, 5505));
  EXPECT_FALSE(main.Form_Resize(false, 7260, 5505));
  EXPECT_FALSE(main.Form_Resize(true, 2400, 360));
}

TEST_F(MainWindowTest, UnloadRemovesTheTrayIconAndClosesTheOtherWindows) {
  UseDataDir();
  main.Form_Load({});
  main.mnuFileExit_Click();
  EXPECT_TRUE(main.unloaded);
  // The removal is expected even though no icon was added, TBIcon being unset.
  EXPECT_EQ(tray.removed, 1);
  EXPECT_EQ(host.closedOthers, 1);
}

TEST_F(MainWindowTest, MenusCarryTheirCaptionsAndShortcuts) {
  struct Case {
    std::string name, caption, shortcut;
    bool enabled;
  };
  const std::vector<Case> cases = {
      {"mnuFile", "&File", "", true},
      {"mnuFileNew", "&New", "Ctrl+N", false},
      {"mnuFileOpen", "&Open", "Ctrl+O", false},
      {"mnuFilePrint", "&Print...", "Ctrl+P", false},
      {"mnuFileExit", "E&xit", "", true},
      {"mnuOptions", "&Options", "", true},
      {"mnuAddBookmark", "Add Bookmark", "Ctrl+B", true},
      {"mnuDeleteBookmark", "Delete Bookmark", "Del", true},
      {"mnuDeleteCategory", "Delete Category", "Shift+Del", true},
      {"mnuSetQuickLink", "Set as QuickLink", "Ctrl+L", false},
      {"mnuOptionsPreferences", "&Preferences", "", false},
      {"mnuHelp", "&Help", "", true},
      {"mnuHelpAbout", "&About Linkshelf...", "", false},
  };
  // Form_Load is not called: the menus are complete once the window is constructed.
  for (const auto& c : cases) {
    const MenuItem* item = main.FindMenu(c.name);
    ASSERT_NE(item, nullptr) << c.name;
    EXPECT_EQ(item->caption, c.caption) << c.name;
    EXPECT_EQ(item->shortcut, c.shortcut) << c.name;
    EXPECT_EQ(item->enabled, c.enabled) << c.name;
  }
  std::vector<std::string> visible;
  for (const auto& menu : main.menus.bar)
    if (menu.visible) visible.push_back(menu.name);
  EXPECT_EQ(visible, (std::vector<std::string>{"mnuFile", "mnuOptions", "mnuHelp"}));
  // These two are found by name although the user does not see them in the bar.
  for (const char* hidden : {"mnuBookmarks", "mnuCategories"}) {
    ASSERT_NE(main.FindMenu(hidden), nullptr);
    EXPECT_FALSE(main.FindMenu(hidden)->visible);
  }
}

class MainWindowWithData : public MainWindowTest {
 protected:
  // The slots follow the file: 1 is News, 2 Search, 3 Sports News. Two bookmarks share the name
  // Paper and one category name ends in another, so a match on the name alone or on part of a
  // category would show. Active is set because a focused category button counts only in an active
  // window.
  void SetUp() override {
    UseDataDir();
    WriteData(
        CrLf({"News?>>", "Search?>>", "Sports News?>>", "Links-", "Search>>Finder>http://a/>Web search>>12/24/98>>>>",
              "News>>Paper>http://b/>>>12/26/98>>>>", "Sports News>>Paper>http://c/>>>12/26/98>>>>"}));
    main.Form_Load({});
    main.Active = true;
  }
};

TEST_F(MainWindowWithData, DeleteCategoryActsOnlyOnAFocusedCategoryButton) {
  const std::string before = ReadFile(DataPath());
  for (const char* focus : {"btnGo", "txtName", ""}) {
    main.FocusChanged(focus);
    main.mnuDeleteCategory_Click();
    EXPECT_EQ(ReadFile(DataPath()), before) << focus;
  }
  main.FocusChanged("Cat1");  // News
  main.mnuDeleteCategory_Click();
  // Only the line "News?>>" goes; the bookmark filed under News stays. The rewritten file ends in
  // one more CRLF than the lines listed.
  EXPECT_EQ(ReadFile(DataPath()),
            CrLf({"Search?>>", "Sports News?>>", "Links-", "Search>>Finder>http://a/>Web search>>12/24/98>>>>",
                  "News>>Paper>http://b/>>>12/26/98>>>>", "Sports News>>Paper>http://c/>>>12/26/98>>>>"}) +
                "\r\n");
  EXPECT_EQ(main.browser.Slot(1).caption, "Search");
  EXPECT_EQ(main.browser.Slot(2).caption, "Sports News");
  EXPECT_EQ(main.browser.CategoryCount, 2);
}

TEST_F(MainWindowWithData, DeleteBookmarkWithoutSelectionExplains) {
  // Nothing has been clicked yet, so there is no selection; the count of 1 also shows that loading
  // gave no message.
  main.mnuDeleteBookmark_Click();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0],
            (Message{"Error 11: Please select a bookmark to delete.", "Error", MsgIcon::Information}));
}

TEST_F(MainWindowWithData, SelectDeleteAndAskAgain) {
  main.Cat_Click(1);  // News: Paper
  main.bookmark_Click(1);
  EXPECT_EQ(main.details.txtAddress.caption, "http://b/");
  EXPECT_EQ(main.browser.Row(1).foreColor, ForeColor::Red);
  main.mnuDeleteBookmark_Click();
  EXPECT_EQ(ReadFile(DataPath()).find("http://b/"), std::string::npos);
  EXPECT_NE(ReadFile(DataPath()).find("http://c/"), std::string::npos) << "Sports News keeps its Paper";
  EXPECT_TRUE(main.details.txtName.caption.empty());
  // The first delete dropped the selection, so the same command now finds nothing to act on.
  main.mnuDeleteBookmark_Click();
  EXPECT_EQ(dialogs.messages.back().text, "Error 11: Please select a bookmark to delete.");
}

TEST_F(MainWindowWithData, TypingIsWrittenBeforeALabelClickShowsAnotherBookmark) {
  main.Cat_Click(2);  // Search: Finder
  // Row numbers are not positions within the open category: Finder is the only bookmark in Search,
  // yet it is row 2.
  main.bookmark_Click(2);
  main.FocusChanged("txtName");
  main.details.txtName.caption = "Finder Renamed";
  // The click loads the row into the boxes again, so the typed name would be lost if it were not
  // written first.
  main.bookmark_Click(2);  // the label keeps no focus; the box still has it
  EXPECT_NE(ReadFile(DataPath()).find("Search>>Finder Renamed>http://a/>Web search>>12/24/98>>>>"), std::string::npos);
  EXPECT_EQ(main.browser.Row(2).caption, "Finder Renamed");
  EXPECT_EQ(main.details.txtName.caption, "Finder Renamed");
}

TEST_F(MainWindowWithData, RenamedRowCanBeClickedAgain) {
  main.Cat_Click(2);
  main.bookmark_Click(2);
  main.FocusChanged("txtName");
  main.details.txtName.caption = "Engine";
  // Leaving the box is what writes the new name and relabels the row.
  main.FocusChanged("txtAddress");
  EXPECT_EQ(main.browser.Row(2).caption, "Engine");
  main.FocusChanged("Cat1");
  // Emptied so that the address checked below can only come from the click on the renamed row.
  main.details.Clear();
  main.bookmark_Click(2);
  EXPECT_EQ(main.details.txtAddress.caption, "http://a/");
}

TEST_F(MainWindowWithData, AddDialogPresetComesFromAFocusedCategoryButtonOnly) {
  struct Case {
    std::string focus;
    bool active;
    std::optional<std::string> preset;
  };
  const std::vector<Case> cases = {
      {"Cat2", true, "Search"},      {"btnGo", true, std::nullopt}, {"txtName", true, std::nullopt},
      {"Cat2", false, std::nullopt}, {"Cat9", true, std::nullopt},  // an empty slot
  };
  for (const auto& c : cases) {
    main.FocusChanged(c.focus);
    main.Active = c.active;
    // The result is the caption of the slot, not the name of the control: "Cat2" gives "Search".
    EXPECT_EQ(main.FocusedCategoryButton(), c.preset) << c.focus;
  }
}

TEST_F(MainWindowWithData, AddThroughTheMenuShowsTheDialogModalAndRebuildsTheColumn) {
  host.On<frmAddBookmark>([](frmAddBookmark& form) {
    form.cmbCategory.caption = "Travel";
    form.txtName.caption = "Rail";
    form.txtAddress.caption = "http://rail.example/";
    form.btnAdd_Click();
  });
  main.mnuAddBookmark_Click();
  EXPECT_EQ(host.shown, std::vector<std::string>{"frmAddBookmark modal"});
  // Travel is not in the file beforehand, so adding the bookmark also adds the category, which
  // takes the slot News had.
  EXPECT_EQ(main.browser.Slot(1).caption, "Travel");
  EXPECT_FALSE(main.AddBookmarkForm().loaded);
}

}  // namespace
}  // namespace linkshelf

namespace linkshelf {
namespace {

// Typing in a box and then stepping the column without leaving the box: the
// text is written before the category closes, as a label click does.
TEST_F(MainWindowWithData, ACategoryStepWritesTheTypedTextFirst) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas cannot capture the fixture and get the window as an
    // argument.
    void (*step)(frmMain&);
  };
  const Case cases[] = {
      {"another category clicked", [](frmMain& m) { m.Cat_Click(2); }},
      {"the open category clicked again", [](frmMain& m) { m.Cat_Click(1); }},
      {"a scroll step", [](frmMain& m) { m.VScroll1_Change(1); }},
  };
  for (const Case& c : cases) {
    WriteData(CrLf({"News?>>", "Search?>>", "Links-", "News>>Paper>http://b/>>>12/26/98>>>>",
                    "Search>>Finder>http://a/>>>12/24/98>>>>"}));
    // The cases leave the column in different states. It has to start with no category open, since
    // Cat_Click(1) on an open News would close it.
    main.ResetCategories();
    main.Cat_Click(1);
    main.bookmark_Click(1);
    main.FocusChanged("txtName");
    main.details.txtName.caption = "Daily Paper";  // typed, the box still focused
    c.step(main);
    EXPECT_NE(ReadFile(DataPath()).find("News>>Daily Paper>http://b/>"), std::string::npos) << c.what;
    // Takes the focus off the box, so the next case does not begin with this one's text still in a
    // focused box.
    main.FocusChanged("");
  }
}

}  // namespace
}  // namespace linkshelf

namespace linkshelf {
namespace {

// A data file that cannot be read: said once at start-up, then once for
// each action that needs it, and never written over.
TEST_F(MainWindowTest, AnUnreadableFileIsReportedWhereTheUserActs) {
  UseDataDir();
  WriteData(CrLf({"News?>>", "Links-", "News>>Paper>http://b/>>>12/26/98>>>>"}));
  main.Form_Load({});
  main.Cat_Click(1);
  main.bookmark_Click(1);
  ASSERT_TRUE(dialogs.messages.empty());
  std::filesystem::remove(DataPath());
  // A folder under the file's name exists but cannot be read as a file, whatever the permissions.
  // A file that was merely missing would be created at start-up instead.
  std::filesystem::create_directory(DataPath());  // the file has become a folder

  // Compares the whole text of the last message only, so the counts next to each use show that
  // nothing else was reported.
  const auto told = [&](const char* consequence) {
    return !dialogs.messages.empty() && dialogs.messages.back().text == "Linkshelf could not read the bookmark file " +
                                                                            DataPath().string() +
                                                                            ": it is a directory. " + consequence;
  };
  main.mnuDeleteBookmark_Click();
  EXPECT_TRUE(told("Nothing was deleted."));
  EXPECT_EQ(dialogs.messages.size(), 1u) << "no 'changed elsewhere' on top";
  main.Cat_Click(1);  // closes the open category: no read
  main.Cat_Click(1);
  EXPECT_TRUE(told("The category cannot be opened."));
  EXPECT_EQ(dialogs.messages.size(), 2u);

  dialogs.messages.clear();
  // The ports keep the settings, so this window looks for the same path and meets the folder
  // during start-up.
  frmMain again{Ports()};
  again.Form_Load({});
  EXPECT_TRUE(told("The categories cannot be shown."));
  EXPECT_EQ(dialogs.messages.size(), 1u);
  EXPECT_TRUE(std::filesystem::is_directory(DataPath()));
}

}  // namespace
}  // namespace linkshelf
