/*
 * Drives the tray icon's menu model through fake ports: a fake icon delivers tray events, and the
 * model answers by refilling its QuickLinks submenu, popping up the menu and running the chosen
 * item's callback or opening its address. The fixture records the callbacks as words in one list,
 * so a test can compare what happened with what was expected. Tests that loop over cases build
 * fresh objects per row, because settings, recorded calls and popup counts would otherwise carry
 * over. The last test runs the main window's own start-up against a TaskBar to see when it may
 * start hidden.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "desktop/TaskBar.h"
#include "fakes/FakeDesktop.h"
#include "fakes/FakeDesktopShortcuts.h"
#include "fakes/FakePorts.h"
#include "forms/main/frmMain.h"

namespace linkshelf {
namespace {

using namespace fakes;

// Members are built in the order they stand: registry needs settings, quickLinks needs the three
// before it, and taskBar needs icon and quickLinks, so none of them may move above what it uses.
// It is kept apart from the gtest class so that a test can also create its own instance for one
// table row.
struct TrayFixture {
  MemorySettings settings;
  Registry registry{settings};
  RecordingShell shell;
  RecordingDialogs dialogs;
  QuickLinks quickLinks{registry, shell, dialogs};
  FakeTrayIcon icon;
  bool mainVisible = true;
  std::vector<std::string> calls;
  // The callbacks capture this and so write to this very object's calls; a copied fixture would
  // still report to the original. mainVisible is read when the callback runs, which lets a test
  // change it after construction.
  TaskBar taskBar{icon, quickLinks,
                  TaskBarActions{[this] { calls.push_back("show main window"); }, [this] { return mainVisible; },
                                 [this] { calls.push_back("find"); }, [this] { calls.push_back("capture"); },
                                 [this] { calls.push_back("end"); }}};

  // A slot takes two entries in the section: slot 5 keeps its address under "5" and its name under
  // "5A". This changes the settings only; the submenu shows it after the next fill, which a right
  // click or FillTrayQuickLinks brings about.
  void BindSlot(int n, const std::string& name, const std::string& address) {
    settings.Set("QuickLinks", std::to_string(n), address);
    settings.Set("QuickLinks", std::to_string(n) + "A", name);
  }
  // Right button with a popup that chooses `item`.
  void ChooseFromPopup(const std::string& item) {
    // The lambda keeps its own copy of item, since it is stored in the icon and runs later; it
    // also answers further popups until onPopup is set again.
    icon.onPopup = [item](const std::vector<TrayMenuItem>&) { return item; };
    icon.Notify(TrayEvent::RightButton);
  }
  // "name caption" for each visible QuickLink item, the key it shows after a
  // tab, "(off)" when disabled.
  std::vector<std::string> VisibleQuickLinks() {
    // Reads the model's own menu, not the copy the icon was handed, so it also works after a fill
    // without a popup.
    std::vector<std::string> out;
    for (const auto& item : taskBar.FindItem("mnuMenuQuickLinks")->items)
      if (item.visible)
        out.push_back(item.name + " " + item.caption + (item.shortcut.empty() ? "" : "\t" + item.shortcut) +
                      (item.enabled ? "" : " (off)"));
    return out;
  }
};

class TaskBarTest : public ::testing::Test, protected TrayFixture {};

TEST_F(TaskBarTest, MenuHoldsTheItemsInOrder) {
  std::vector<std::string> shown;
  for (const auto& item : taskBar.mnuPopMenu) shown.push_back(item.IsSeparator() ? "-" : item.caption);
  EXPECT_EQ(shown, (std::vector<std::string>{"Return to Linkshelf", "-", "QuickLinks", "-", "Search...", "Add Bookmark",
                                             "-", "Exit"}));
  // The twelve slot items exist before the first fill; filling changes their captions and
  // visibility, not their number.
  EXPECT_EQ(taskBar.FindItem("mnuMenuQuickLinks")->items.size(), 12u);
  EXPECT_EQ(taskBar.FindItem("mnuMenuQuickLink12")->caption, "");
}

TEST_F(TaskBarTest, QuickLinksSubmenuFollowsTheSlots) {
  struct Case {
    const char* what;
    std::map<int, std::string> bound;  // slot -> name
    std::vector<std::string> expected;
  };
  // Item 12 has two roles: with no slot bound it shows as the disabled "-None-", with slot 12
  // bound it is an ordinary link, and with only other slots bound it is hidden.
  const std::vector<Case> cases = {
      {"nothing bound", {}, {"mnuMenuQuickLink12 -None- (off)"}},
      {"only slot 12", {{12, "News"}}, {"mnuMenuQuickLink12 News\tF12"}},
      {"slots 3 and 7", {{3, "Mail"}, {7, "Maps"}}, {"mnuMenuQuickLink3 Mail\tF3", "mnuMenuQuickLink7 Maps\tF7"}},
  };
  for (const auto& c : cases) {
    TrayFixture f;
    for (const auto& [n, name] : c.bound) f.BindSlot(n, name, "http://" + name);
    f.taskBar.FillTrayQuickLinks();
    EXPECT_EQ(f.VisibleQuickLinks(), c.expected) << c.what;
  }
}

TEST_F(TaskBarTest, SlotBoundAfterAPopupShowsAtTheNextOne) {
  // The first popup turns item 12 into the visible "-None-", so the second fill has to hide it
  // again as well as show slot 2.
  icon.Notify(TrayEvent::RightButton);
  EXPECT_EQ(VisibleQuickLinks(), (std::vector<std::string>{"mnuMenuQuickLink12 -None- (off)"}));
  BindSlot(2, "Weather", "http://weather.example/");
  icon.Notify(TrayEvent::RightButton);
  EXPECT_EQ(VisibleQuickLinks(), (std::vector<std::string>{"mnuMenuQuickLink2 Weather\tF2"}));
  // The popup was given the filled menu.
  EXPECT_EQ(icon.popups, 2);
  // Index 2 is the QuickLinks entry, after "Return to Linkshelf" and a separator; within it, slot
  // n is at n - 1, so 1 is slot 2 and 11 is slot 12.
  EXPECT_TRUE(icon.lastMenu[2].items[1].visible);
  EXPECT_FALSE(icon.lastMenu[2].items[11].visible);
}

TEST_F(TaskBarTest, QuickLinkItemOpensTheAddressCopiedAtFill) {
  BindSlot(5, "Docs", "http://docs.example/");
  // This runs inside Notify, after the fill and before the choice is acted on, so the rebinding
  // falls exactly between the two.
  icon.onPopup = [&](const std::vector<TrayMenuItem>&) {
    // Rebinding while the menu is open does not change what the item opens.
    BindSlot(5, "Other", "http://other.example/");
    return std::string("mnuMenuQuickLink5");
  };
  icon.Notify(TrayEvent::RightButton);
  EXPECT_EQ(shell.opened, (std::vector<std::string>{"http://docs.example/"}));
}

TEST_F(TaskBarTest, NotificationsActAsTheirButtons) {
  struct Case {
    TrayEvent event;
    int popups;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {TrayEvent::DoubleClick, 0, {"show main window"}},
      {TrayEvent::RightButton, 1, {}},
      {TrayEvent::LeftClick, 0, {}},
      {TrayEvent::Other, 0, {}},
  };
  for (const auto& c : cases) {
    TrayFixture f;
    f.icon.Notify(c.event);
    EXPECT_EQ(f.icon.popups, c.popups) << static_cast<int>(c.event);
    EXPECT_EQ(f.calls, c.calls) << static_cast<int>(c.event);
    // A flag left set would make the model drop the notifications that follow.
    EXPECT_FALSE(f.taskBar.Busy());
  }
}

TEST_F(TaskBarTest, NotificationsWhileThePopupIsOpenAreDropped) {
  // The inner events arrive while the outer right click is still being handled. If the inner right
  // click were let through, it would open a popup that calls this lambda again, without end.
  icon.onPopup = [&](const std::vector<TrayMenuItem>&) {
    EXPECT_TRUE(taskBar.Busy());
    icon.Notify(TrayEvent::RightButton);
    icon.Notify(TrayEvent::DoubleClick);
    return std::string();
  };
  icon.Notify(TrayEvent::RightButton);
  EXPECT_EQ(icon.popups, 1);
  EXPECT_TRUE(calls.empty());
  // Handled completely: the next one goes through.
  icon.onPopup = nullptr;
  icon.Notify(TrayEvent::DoubleClick);
  EXPECT_EQ(calls, (std::vector<std::string>{"show main window"}));
}

TEST_F(TaskBarTest, MenuItemsRunTheirActions) {
  struct Case {
    const char* item;
    std::vector<std::string> calls;
  };
  // The last two rows must run nothing: an empty name is a menu closed without a choice, and
  // "-None-" has no address to open, which the check of shell.opened covers.
  const std::vector<Case> cases = {
      {"mnuMenuReturntoLS", {"show main window"}},
      {"mnuFileFindBookmark", {"find"}},
      {"mnuMenuAddBookmark", {"capture"}},
      {"", {}},                    // the menu closed without a choice
      {"mnuMenuQuickLink12", {}},  // the disabled "-None-"
  };
  for (const auto& c : cases) {
    TrayFixture f;
    f.ChooseFromPopup(c.item);
    EXPECT_EQ(f.calls, c.calls) << c.item;
    EXPECT_TRUE(f.shell.opened.empty()) << c.item;
  }
}

TEST_F(TaskBarTest, SearchIsDisabledUntilFindIsPluggedIn) {
  FakeTrayIcon otherIcon;
  // TaskBarActions{} sets no callbacks, so the one for find is empty too, and that disables the
  // item.
  TaskBar withoutFind(otherIcon, quickLinks, TaskBarActions{});
  EXPECT_FALSE(withoutFind.FindItem("mnuFileFindBookmark")->enabled);
  EXPECT_TRUE(taskBar.FindItem("mnuFileFindBookmark")->enabled);
}

TEST_F(TaskBarTest, ExitRemovesTheIconAndEndsOnlyAHiddenProgram) {
  // Exit takes the icon away in both rows, but "end" is called only when the main window is
  // hidden.
  for (const bool visible : {true, false}) {
    TrayFixture f;
    f.mainVisible = visible;
    f.taskBar.AddTrayIcon();
    f.ChooseFromPopup("mnuMenuExit");
    EXPECT_FALSE(f.icon.shown);
    EXPECT_EQ(f.calls, visible ? std::vector<std::string>{} : std::vector<std::string>{"end"});
  }
}

TEST_F(TaskBarTest, TrayPortOfStartUp) {
  // Adding twice, and removing twice below, has to leave the same state as doing it once.
  taskBar.AddTrayIcon();
  taskBar.AddTrayIcon();
  EXPECT_TRUE(icon.shown);
  EXPECT_EQ(icon.tip, "Linkshelf");
  // A hidden window can come back only through an icon the desktop shows.
  struct Case {
    bool shown, desktopHasTray, canRestore;
  };
  // Both flags are needed: an icon that was added on a desktop without a tray counts as little as
  // one never added.
  for (const Case c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
    icon.shown = c.shown;
    icon.desktopHasTray = c.desktopHasTray;
    EXPECT_EQ(taskBar.CanRestoreWindow(), c.canRestore) << c.shown << c.desktopHasTray;
  }
  taskBar.RemoveTrayIcon();
  taskBar.RemoveTrayIcon();
  EXPECT_FALSE(icon.shown);
}

// The main window's start-up drives the tray through this model.
TEST(TaskBarStartUp, TbStartsHiddenOnlyWithATray) {
  for (const bool hasTray : {true, false}) {
    TempDir dir;
    MemorySettings settings;
    settings.Set("Settings", "Directory", dir.path().string());
    settings.Set("Settings", "TBIcon", "1");
    Registry registry{settings};
    RecordingDialogs dialogs;
    FixedClock clock;
    RecordingShell shell;
    fakes::FakeDesktopShortcuts shortcuts;
    FakeVolumes volumes;
    ScriptedHost host;
    FakeTrayIcon icon;
    icon.desktopHasTray = hasTray;
    QuickLinks quickLinks{registry, shell, dialogs};
    TaskBar taskBar{icon, quickLinks, TaskBarActions{}};
    frmMain main{ProgramPorts{settings, dialogs, clock, shell, taskBar, shortcuts, volumes, host}};
    // "TB" asks for a hidden start. Without a tray the icon is still added, but the window stays
    // visible, as nothing could bring it back.
    main.Form_Load({"TB"});
    EXPECT_TRUE(icon.shown);
    EXPECT_EQ(main.Visible, !hasTray);
    main.Form_Unload();
    EXPECT_FALSE(icon.shown);
  }
}

}  // namespace
}  // namespace linkshelf
