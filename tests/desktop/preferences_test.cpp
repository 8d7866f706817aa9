/*
 * Drives the preferences form against in-memory fakes, and then the refresh of the desktop files
 * at program start, which needs no form. A form test prepares the stored state, calls Form_Load,
 * sets the ticked flag of a box and calls that box's click handler, the two steps a real click
 * takes. Outcomes are read from the settings, the call log of the shortcuts fake, the tray and the
 * recorded messages. Loading runs the actions of boxes it finds ticked, so the state has to be in
 * place before Form_Load.
 */
#include "forms/dialogs/frmProp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/DesktopStartup.h"
#include "fakes/FakeDesktopShortcuts.h"
#include "fakes/FakePorts.h"

namespace linkshelf {
namespace {

using fakes::FakeDesktopShortcuts;

// The order of the members matters: they are initialised from top to bottom, and the form is built
// from the registry and fakes above it. It is also destroyed before them. GoogleTest makes a new
// fixture for each test, so logs and settings start out empty.
struct PropFixture : ::testing::Test {
  fakes::MemorySettings settings;
  Registry registry{settings};
  fakes::RecordingDialogs dialogs;
  fakes::FakeTray tray;
  FakeDesktopShortcuts shortcuts;
  int changeDirectoryShown = 0;
  frmProp form{{registry, dialogs, tray, shortcuts, [this] { ++changeDirectoryShown; }}};

  // An empty optional means the key was never written, which the tests keep apart from a stored
  // "0" or a stored empty text.
  std::optional<std::string> Search(const std::string& key) { return settings.Get("Search", key); }
  void Tick(CheckBox& box, bool ticked) { box.ticked = ticked; }
};

TEST_F(PropFixture, FreshInstallationTicksNothingAndAsksNothing) {
  form.Form_Load();
  EXPECT_EQ(form.selectedTab, 0);
  EXPECT_TRUE(form.TaskBarIcon.visible);
  EXPECT_TRUE(form.cmdChangeDir.visible);
  EXPECT_FALSE(form.SearchEngines.visible);
  EXPECT_FALSE(form.chkIcon.ticked);
  EXPECT_FALSE(form.chkShortcut.ticked);
  EXPECT_FALSE(form.chkStartUp.ticked);
  for (const auto& engine : form.engines) EXPECT_FALSE(engine.box.ticked) << engine.key.key;
  EXPECT_EQ(tray.added, 0);
  EXPECT_TRUE(shortcuts.calls.empty());
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_TRUE(settings.keys.empty()) << "opening writes no setting";
}

TEST_F(PropFixture, OpeningRerunsTheTickedBoxesActions) {
  settings.Set("Settings", "TBIcon", "1");
  settings.Set("Search", "YEngine", "1");
  settings.Set("Search", "AEngine", "1");
  settings.Set("Search", "EEngine", "0");
  // The shortcut boxes take their state from whether the shortcut is there, unlike the tray and
  // engine boxes, which follow a stored "1". A stored "0", as for EEngine, leaves the box clear.
  shortcuts.present[DesktopItem::Desktop] = true;
  shortcuts.present[DesktopItem::StartUp] = true;
  form.Form_Load();

  EXPECT_TRUE(form.chkIcon.ticked);
  EXPECT_EQ(tray.added, 1) << "a tray icon removed since comes back";
  EXPECT_TRUE(form.engines[frmProp::Yahoo].box.ticked);
  EXPECT_TRUE(form.engines[frmProp::AltaVista].box.ticked);
  EXPECT_FALSE(form.engines[frmProp::Excite].box.ticked);
  EXPECT_TRUE(form.chkShortcut.ticked);
  EXPECT_TRUE(form.chkStartUp.ticked);
  // Existing shortcuts are written again for the program as it now runs.
  EXPECT_EQ(shortcuts.calls, (std::vector<std::string>{"create Desktop", "create StartUp"}));
}

TEST_F(PropFixture, EachFixedEngineBoxWritesItsOwnKey) {
  // The row number also indexes form.engines, so the rows must stay in the order of the engines.
  // With two rows swapped, the box being ticked would not be the one whose handler is called.
  const std::vector<std::pair<void (frmProp::*)(), const char*>> boxes{
      {&frmProp::chkAltaVista_Click, "AEngine"}, {&frmProp::chkExcite_Click, "EEngine"},
      {&frmProp::chkHotBot_Click, "HEngine"},    {&frmProp::chkInfoseek_Click, "IEngine"},
      {&frmProp::chkLycos_Click, "LEngine"},     {&frmProp::chkYahoo_Click, "YEngine"},
  };
  form.Form_Load();
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    const auto& [click, key] = boxes[i];
    SCOPED_TRACE(key);
    Tick(form.engines[i].box, true);
    (form.*click)();
    EXPECT_EQ(Search(key), "1");
    Tick(form.engines[i].box, false);
    (form.*click)();
    EXPECT_EQ(Search(key), "0");
  }
  EXPECT_FALSE(Search("UDEngine")) << "no fixed box touches the user-defined switch";
}

TEST_F(PropFixture, UserDefinedEngineAsksForAddressAndName) {
  form.Form_Load();
  // The answers are used up in order: the first goes to the address prompt, the second to the name
  // prompt. Ticking also sets Engine to "User", besides the UDEngine switch.
  dialogs.inputAnswers = {"https://find.example/?q=!SEARCH!", "MySearch"};
  Tick(form.engines[frmProp::UserDefined].box, true);
  form.chkUD_Click();
  EXPECT_EQ(Search("UEngine"), "https://find.example/?q=!SEARCH!");
  EXPECT_EQ(Search("UEngineName"), "MySearch");
  EXPECT_EQ(Search("Engine"), "User");
  EXPECT_EQ(Search("UDEngine"), "1");

  // Cleared, the engine is kept; ticked again with Cancel, it comes back.
  Tick(form.engines[frmProp::UserDefined].box, false);
  form.chkUD_Click();
  EXPECT_EQ(Search("UDEngine"), "0");
  EXPECT_EQ(Search("UEngine"), "https://find.example/?q=!SEARCH!");
  // An empty optional stands for Cancel. Cancel on the address prompt still switches the engine
  // on, because an address is already stored, and leaves both stored values alone.
  dialogs.inputAnswers = {std::nullopt};
  Tick(form.engines[frmProp::UserDefined].box, true);
  form.chkUD_Click();
  EXPECT_EQ(Search("UDEngine"), "1");
  EXPECT_EQ(Search("UEngine"), "https://find.example/?q=!SEARCH!");
  EXPECT_EQ(Search("UEngineName"), "MySearch");
  EXPECT_TRUE(dialogs.inputAnswers.empty()) << "no name prompt after Cancel";

  // A blank name is stored as blank.
  dialogs.inputAnswers = {"https://other.example/!SEARCH!", ""};
  // The box is still ticked from the step before, so this click asks again without the box being
  // cleared first.
  form.chkUD_Click();
  EXPECT_EQ(Search("UEngineName"), "");
}

TEST_F(PropFixture, OpeningAsksForTheUserDefinedEngineOnlyWhenNoneIsStored) {
  settings.Set("Search", "UDEngine", "1");
  settings.Set("Search", "UEngine", "old!SEARCH!");
  settings.Set("Search", "UEngineName", "Old");
  form.Form_Load();
  // The fake records the starting text of each prompt, so an empty list means that no prompt was
  // shown.
  EXPECT_TRUE(dialogs.inputInitials.empty()) << "a stored engine is not asked for";
  EXPECT_TRUE(form.engines[frmProp::UserDefined].box.ticked);
  EXPECT_EQ(Search("UEngine"), "old!SEARCH!");
  EXPECT_EQ(Search("UDEngine"), "1");

  // Asked for by the user (clear and tick), the prompts start with it.
  Tick(form.engines[frmProp::UserDefined].box, false);
  form.chkUD_Click();
  Tick(form.engines[frmProp::UserDefined].box, true);
  // Cancel means something else on the second prompt: the new address is already accepted, so it
  // is stored together with an empty name, and the old name is lost. Cancel on the first prompt
  // would have kept both old values.
  dialogs.inputAnswers = {"new!SEARCH!", std::nullopt};
  form.chkUD_Click();
  EXPECT_EQ(dialogs.inputInitials, (std::vector<std::string>{"old!SEARCH!", "Old"}));
  EXPECT_EQ(Search("UEngine"), "new!SEARCH!");
  EXPECT_EQ(Search("UEngineName"), "") << "Cancel on the name prompt gives the empty name";
}

TEST_F(PropFixture, OpeningWithTheUserDefinedEngineOnButNoneStoredAsks) {
  settings.Set("Search", "UDEngine", "1");
  dialogs.inputAnswers = {"https://find.example/!SEARCH!", "Found"};
  form.Form_Load();
  // Two starting texts mean that both prompts ran during loading: the switch was on, but there was
  // no address to use.
  EXPECT_EQ(dialogs.inputInitials.size(), 2u);
  EXPECT_EQ(Search("UEngine"), "https://find.example/!SEARCH!");
  EXPECT_EQ(Search("UEngineName"), "Found");
}

TEST_F(PropFixture, FileTypeBoxShowsAndMakesTheDefault) {
  struct Case {
    FileTypeDefault before;
    bool ticked;
  };
  // The box tells whether this program is the default, not whether there is some default, so Other
  // loads as unticked just like None. Each case has its own form and shortcuts fake, which keeps
  // the call log of one case out of the next.
  for (const Case c : {Case{FileTypeDefault::None, false}, Case{FileTypeDefault::Other, false},
                       Case{FileTypeDefault::ThisProgram, true}}) {
    FakeDesktopShortcuts files;
    files.fileTypeDefault = c.before;
    frmProp opened{{registry, dialogs, tray, files, {}}};
    opened.Form_Load();
    EXPECT_EQ(opened.chkFileType.ticked, c.ticked);
    EXPECT_TRUE(files.calls.empty()) << "opening makes no default";
  }

  shortcuts.fileTypeDefault = FileTypeDefault::Other;
  form.Form_Load();
  Tick(form.chkFileType, true);
  form.chkFileType_Click();
  // The type has to be written before it can be given a default, so the order of the two calls is
  // part of the check. An explicit tick takes the default over from another program.
  EXPECT_EQ(shortcuts.calls, (std::vector<std::string>{"create FileType", "make default"}));
  EXPECT_EQ(shortcuts.fileTypeDefault, FileTypeDefault::ThisProgram);
  EXPECT_TRUE(form.chkFileType.ticked);
  EXPECT_TRUE(dialogs.messages.empty());

  // Clearing cannot choose another program: it says where that is done.
  Tick(form.chkFileType, false);
  form.chkFileType_Click();
  // The handler ticks the box again, as this program is still the default. The two logged calls
  // are those from ticking, so clearing made none.
  EXPECT_TRUE(form.chkFileType.ticked);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_NE(dialogs.messages[0].text.find("file manager"), std::string::npos);
  EXPECT_EQ(shortcuts.calls.size(), 2u);
}

TEST_F(PropFixture, AFileTypeDefaultThatFailsIsReportedAndUnticked) {
  // The fake's error text must reach the user unaltered, and the box must go back to showing that
  // the default was not made.
  shortcuts.failDefault = "xdg-mime failed (exit code 2).";
  form.Form_Load();
  Tick(form.chkFileType, true);
  form.chkFileType_Click();
  EXPECT_FALSE(form.chkFileType.ticked);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, "xdg-mime failed (exit code 2).");
}

TEST_F(PropFixture, TrayIconBox) {
  form.Form_Load();
  Tick(form.chkIcon, true);
  form.chkIcon_Click();
  EXPECT_TRUE(tray.shown);
  EXPECT_EQ(settings.Get("Settings", "TBIcon"), "1");
  Tick(form.chkIcon, false);
  form.chkIcon_Click();
  EXPECT_FALSE(tray.shown);
  // Clearing the box stores "0" and does not delete the key; on loading, both leave the box
  // unticked.
  EXPECT_EQ(settings.Get("Settings", "TBIcon"), "0");
}

// Ties a box to its click handler and to the item it controls. The pointers to members are applied
// to a form with .*, so one test body can serve both boxes.
struct ShortcutBox {
  const char* what;
  CheckBox frmProp::*box;
  void (frmProp::*click)();
  DesktopItem item;
};

const std::vector<ShortcutBox> kShortcutBoxes{
    {"desktop", &frmProp::chkShortcut, &frmProp::chkShortcut_Click, DesktopItem::Desktop},
    {"start-up", &frmProp::chkStartUp, &frmProp::chkStartUp_Click, DesktopItem::StartUp},
};

TEST_F(PropFixture, ShortcutBoxesCreateAndRemoveTheirShortcut) {
  form.Form_Load();
  std::vector<bool> busy;
  // The callback is set after Form_Load, so loading adds nothing to the record. The record is
  // compared before the box is cleared again, so the expected true, false pair belongs to creating
  // the shortcut alone.
  form.onBusy = [&](bool on) { busy.push_back(on); };
  for (const auto& b : kShortcutBoxes) {
    SCOPED_TRACE(b.what);
    busy.clear();
    (form.*b.box).ticked = true;
    (form.*b.click)();
    EXPECT_TRUE(shortcuts.present[b.item]);
    EXPECT_TRUE((form.*b.box).ticked);
    EXPECT_EQ(busy, (std::vector<bool>{true, false})) << "the busy pointer shows while it is written";
    (form.*b.box).ticked = false;
    (form.*b.click)();
    EXPECT_FALSE(shortcuts.present[b.item]);
    EXPECT_FALSE((form.*b.box).ticked);
  }
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(PropFixture, AShortcutThatCannotBeWrittenIsReportedAndUnticked) {
  form.Form_Load();
  for (const auto& b : kShortcutBoxes) {
    SCOPED_TRACE(b.what);
    // Clearing the log for each box lets the check for exactly one message hold on the second pass
    // too.
    dialogs.messages.clear();
    shortcuts.failCreate[b.item] = "Could not write /home/u/Desktop/linkshelf.desktop: No space left on device.";
    (form.*b.box).ticked = true;
    (form.*b.click)();
    EXPECT_FALSE((form.*b.box).ticked);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, shortcuts.failCreate[b.item]);
  }
}

TEST_F(PropFixture, AShortcutThatCannotBeRemovedStaysTicked) {
  for (const auto& b : kShortcutBoxes) {
    SCOPED_TRACE(b.what);
    shortcuts.present[b.item] = true;
    shortcuts.failRemove[b.item] = "Could not remove the file: Permission denied.";
  }
  // The shortcuts are marked present before loading so that both boxes come up ticked. Loading
  // writes them again, which succeeds, because the prepared failure concerns removal alone.
  form.Form_Load();
  for (const auto& b : kShortcutBoxes) {
    SCOPED_TRACE(b.what);
    dialogs.messages.clear();
    (form.*b.box).ticked = false;
    (form.*b.click)();
    EXPECT_TRUE((form.*b.box).ticked);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Could not remove the file: Permission denied.");
  }
}

TEST_F(PropFixture, AFailureWhileOpeningLeavesTheBoxUnticked) {
  shortcuts.present[DesktopItem::Desktop] = true;
  shortcuts.failCreate[DesktopItem::Desktop] = "The program's own path is unknown.";
  // Loading rewrites a shortcut that is present, so a write error can appear before the user has
  // clicked anything. The box then ends unticked although the shortcut was found.
  form.Form_Load();
  EXPECT_FALSE(form.chkShortcut.ticked);
  ASSERT_EQ(dialogs.messages.size(), 1u);
}

TEST_F(PropFixture, TabsShowOnePageAtATime) {
  form.Form_Load();
  // Tab 0 holds the tray icon group and the change-directory button, tab 1 the search engines.
  // Going there and back checks that a page is shown again as well as hidden.
  form.TabStrip1_Click(1);
  EXPECT_FALSE(form.TaskBarIcon.visible);
  EXPECT_FALSE(form.cmdChangeDir.visible);
  EXPECT_TRUE(form.SearchEngines.visible);
  form.TabStrip1_Click(0);
  EXPECT_TRUE(form.TaskBarIcon.visible);
  EXPECT_FALSE(form.SearchEngines.visible);
  form.cmdChangeDir_Click();
  EXPECT_EQ(changeDirectoryShown, 1);
}

// Two separate decisions are tested. A file is written when it is absent or not current, and the
// default is made only when there is none. In "moved, another program chosen" both files are
// therefore rewritten while Other stays, and in "type removed" the type is written without a new
// default, as this program still is the default. Ticking the box in the form differs here, since
// that replaces Other.
TEST(DesktopStartup, RewritesOnlyWhatIsMissingOrStale) {
  struct Case {
    const char* what;
    bool menuPresent, menuCurrent, typePresent, typeCurrent;
    FileTypeDefault before;
    std::vector<std::string> calls;
  };
  using enum FileTypeDefault;
  const std::vector<Case> cases{
      {"first start", false, false, false, false, None, {"create StartMenu", "create FileType", "make default"}},
      {"both current", true, true, true, true, ThisProgram, {}},
      {"program moved", true, false, true, false, ThisProgram, {"create StartMenu", "create FileType"}},
      {"type removed", true, true, false, false, ThisProgram, {"create FileType"}},
      // The user's choice of another program stays, whatever is rewritten.
      {"another program chosen", true, true, true, true, Other, {}},
      {"moved, another program chosen", true, false, true, false, Other, {"create StartMenu", "create FileType"}},
      {"default gone, files current", true, true, true, true, None, {"make default"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDesktopShortcuts shortcuts;
    shortcuts.present[DesktopItem::StartMenu] = c.menuPresent;
    shortcuts.current[DesktopItem::StartMenu] = c.menuCurrent;
    shortcuts.present[DesktopItem::FileType] = c.typePresent;
    shortcuts.current[DesktopItem::FileType] = c.typeCurrent;
    shortcuts.fileTypeDefault = c.before;
    EXPECT_TRUE(RefreshDesktopIntegration(shortcuts));
    // The whole log is compared, so a superfluous write fails the test just as a missing one does,
    // and the menu entry has to come before the type.
    EXPECT_EQ(shortcuts.calls, c.calls);
  }
}

TEST(DesktopStartup, JoinsBothFailures) {
  FakeDesktopShortcuts shortcuts;
  shortcuts.failCreate[DesktopItem::StartMenu] = "menu failed";
  shortcuts.failCreate[DesktopItem::FileType] = "type failed";
  // A failed menu entry does not stop the type from being tried. The errors are joined in the
  // order of the steps, with a line end between them.
  const ActionResult result = RefreshDesktopIntegration(shortcuts);
  EXPECT_FALSE(result);
  EXPECT_EQ(result.error, "menu failed\ntype failed");
  EXPECT_EQ(shortcuts.calls, (std::vector<std::string>{"create StartMenu", "create FileType"}))
      << "no default for a type that is not there";

  FakeDesktopShortcuts current;
  for (const DesktopItem item : {DesktopItem::StartMenu, DesktopItem::FileType})
    current.present[item] = current.current[item] = true;
  // With both files present and current, making the default is the one step left to run, so its
  // error stands alone, without a leading line end.
  current.failDefault = "xdg-mime failed";
  EXPECT_EQ(RefreshDesktopIntegration(current).error, "xdg-mime failed");
}

}  // namespace
}  // namespace linkshelf
