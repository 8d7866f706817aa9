/*
 * Runs the Preferences command from the main form's menu through two nested dialogs and checks
 * which data file the category column shows afterwards. The fake host plays the user: a handler
 * registered for a dialog type runs when that dialog is shown.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fakes/FakeDesktop.h"
#include "fakes/FakeProgramPorts.h"
#include "forms/dialogs/frmChngDirectory.h"
#include "forms/dialogs/frmProp.h"
#include "forms/main/DesktopCommands.h"
#include "forms/main/frmMain.h"

namespace linkshelf {
namespace {

using namespace fakes;

// Preferences > "Change Directory" moves the program to another data file:
// the category column must then be the new file's, not the old one's.
TEST(PreferencesCommand, ChangedDirectoryReloadsTheCategoryColumn) {
  struct Case {
    bool choose;
    std::string firstCategory;
  };
  // Choosing the other folder must show Travel; cancelling must leave News, so the second round
  // guards against a switch without OK.
  for (const Case& c : {Case{true, "Travel"}, Case{false, "News"}}) {
    TempDir dir;
    const auto home = dir.path() / "home", other = dir.path() / "other";
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(other);
    std::ofstream(home / "Bookmarks.bkm", std::ios::binary) << "News?>>\r\nLinks-\r\n";
    std::ofstream(other / "Bookmarks.bkm", std::ios::binary) << "Travel?>>\r\nLinks-\r\n";
    FakeProgramPorts ports;
    Registry registry{ports.settings};
    QuickLinks quickLinks{registry, ports.shell};
    RecordingHelp help;
    RecordingPrograms programs;
    ports.settings.Set("Settings", "Directory", home.string());
    // The volume is canonical so that it can be compared as text with the entries of the drive
    // list.
    ports.volumes.volumes = {std::filesystem::canonical(other).string()};
    frmMain main{ports.Ports()};
    DesktopCommands commands(main, quickLinks, help, programs);
    main.Form_Load({});
    ASSERT_EQ(main.browser.Slot(1).caption, "News");

    // This click opens the directory dialog from inside the first handler, so both handlers must
    // be registered before the menu item runs.
    ports.host.On<frmProp>([](frmProp& form) { form.cmdChangeDir_Click(); });
    ports.host.On<frmChngDirectory>([&](frmChngDirectory& form) {
      if (!c.choose) return form.cmdCancel_Click();
      // The other folder is a volume of its own in the drive list.
      for (std::size_t i = 0; i < form.drives.size(); ++i)
        if (form.drives[i] == ports.volumes.volumes[0]) form.Drive1_Change(static_cast<int>(i));
      form.cmdOk_Click();
    });
    ASSERT_TRUE(main.menus.Run("mnuOptionsPreferences"));
    EXPECT_EQ(ports.host.shown, (std::vector<std::string>{"frmProp modal", "frmChngDirectory modal"}));
    EXPECT_EQ(main.browser.Slot(1).caption, c.firstCategory) << c.choose;
  }
}

}  // namespace
}  // namespace linkshelf
