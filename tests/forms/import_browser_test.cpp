/*
 * Checks the import of bookmarks from installed browsers at two levels. The first tests hand a
 * temporary home folder to FindBrowserProfiles, give the result to frmImportBrowser and drive its
 * handlers directly, so rows, ticks and the import button are seen without a data file. The
 * fixture tests run the menu command on a fake host: Start lays out the home, the settings and the
 * data file and registers a function that answers the window, and the tests then read the data
 * file and the messages. Start therefore has to come before the menu command is run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fakes/DataFileFixture.h"
#include "fakes/FakeFeatureHost.h"
#include "fakes/FakeProgramPorts.h"
#include "fakes/FakeSpecialFolders.h"
#include "forms/dialogs/frmImportBrowser.h"
#include "forms/main/BrowserImport.h"
#include "support/Files.h"

// The installed-browser import over a home folder laid out as the browsers
// lay theirs out, with the profiles the real browsers made.
namespace linkshelf {
namespace {

using namespace fakes;
namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::WriteFile;

const fs::path kFixtures = fs::path(LINKSHELF_FIXTURES) / "browsers";

// A home with a Firefox profile, a Chromium profile and a Brave profile whose
// Bookmarks file is damaged.
void LayOutHome(const fs::path& home) {
  // The profile's Name differs from its folder, and Path is relative to the folder of profiles.ini
  // because IsRelative is 1. The window is expected to show the Name.
  WriteFile(home / ".mozilla/firefox/profiles.ini", "[Profile0]\nName=default-esr\nIsRelative=1\nPath=x.default-esr\n");
  fs::create_directories(home / ".mozilla/firefox/x.default-esr");
  fs::copy_file(kFixtures / "firefox/places.sqlite", home / ".mozilla/firefox/x.default-esr/places.sqlite");
  fs::create_directories(home / ".config/chromium/Default");
  fs::copy_file(kFixtures / "chromium/Local State", home / ".config/chromium/Local State");
  fs::copy_file(kFixtures / "chromium/Default/Bookmarks", home / ".config/chromium/Default/Bookmarks");
  // The JSON stops after the colon, so parsing fails although the profile itself is found.
  WriteFile(home / ".config/BraveSoftware/Brave-Browser/Default/Bookmarks", "{\"roots\": ");
}

TEST(ImportBrowserWindow, ListsEachProfileWithItsCountAndTicksThoseItCanImport) {
  TempDir dir;
  LayOutHome(dir.path());
  frmImportBrowser form(FindBrowserProfiles({dir.path(), {}}));
  form.Form_Load();
  // An ASSERT, because the checks below index rows 0 to 2 and would read past the end of a shorter
  // list.
  ASSERT_EQ(form.rows.size(), 3u);
  EXPECT_EQ(form.rows[0].profile.browser, "Firefox");
  EXPECT_EQ(form.rows[0].profile.profile, "default-esr");
  EXPECT_EQ(form.rows[0].CountText(), "43");
  EXPECT_EQ(form.rows[1].profile.browser, "Chromium");
  EXPECT_EQ(form.rows[1].CountText(), "11");
  EXPECT_EQ(form.rows[2].profile.browser, "Brave");
  // CountText gives the reason in place of a number when the bookmarks cannot be read.
  EXPECT_NE(form.rows[2].CountText().find("not valid JSON"), std::string::npos) << form.rows[2].CountText();
  EXPECT_TRUE(form.rows[0].ticked);
  EXPECT_TRUE(form.rows[1].ticked);
  EXPECT_FALSE(form.rows[2].ticked);
  EXPECT_TRUE(form.btnImport.enabled);

  form.lstProfiles_Tick(2, true);  // cannot be read: stays unticked
  EXPECT_FALSE(form.rows[2].ticked);
  form.lstProfiles_Tick(0, false);
  form.lstProfiles_Tick(1, false);
  EXPECT_FALSE(form.btnImport.enabled);
  // Calling the handler directly passes by the disabled button, so the handler itself must refuse
  // to accept while nothing is ticked.
  form.btnImport_Click();
  EXPECT_FALSE(form.accepted);
  EXPECT_FALSE(form.closed);
  form.lstProfiles_Tick(1, true);
  form.btnImport_Click();
  EXPECT_TRUE(form.accepted);
  EXPECT_TRUE(form.closed);
}

TEST(ImportBrowserWindow, SaysSoWhenNoBrowserIsFound) {
  TempDir dir;
  frmImportBrowser form(FindBrowserProfiles({dir.path(), {}}));
  form.Form_Load();
  EXPECT_TRUE(form.rows.empty());
  EXPECT_NE(form.lblIntro.caption.find("No browser profile was found"), std::string::npos);
  EXPECT_FALSE(form.btnImport.enabled);
}

// The import over a home laid out with both profiles and a data file of
// `data`; the window answered by `act`.
struct BrowserImportTest : ::testing::Test {
  // Members are destroyed in reverse order, so import goes before the host and folders it was
  // built with, and the temporary folder and ports outlast the host.
  FakeProgramPorts ports;
  TempDir dir;
  FixedSpecialFolders folders;
  std::unique_ptr<FakeFeatureHost> host;
  std::unique_ptr<BrowserImport> import;

  void Start(const std::string& data, std::function<void(frmImportBrowser&)> act) {
    LayOutHome(dir.path() / "home");
    ports.settings.Set("Settings", "Directory", dir.path().string());
    // Directory and BookmarkFile together name the file that DataPath returns. The slash between
    // them stands in this setting, and a change to either needs the same change in DataPath.
    ports.settings.Set("Settings", "BookmarkFile", "/Bookmarks.bkm");
    WriteFile(DataPath(), data);
    host = std::make_unique<FakeFeatureHost>(ports.Ports());
    folders.home = dir.path() / "home";
    import = std::make_unique<BrowserImport>(*host, folders);
    ports.host.On<frmImportBrowser>(std::move(act));
  }
  std::filesystem::path DataPath() const { return dir.path() / "Bookmarks.bkm"; }
};

// Row 0 is Firefox and row 1 Chromium, in the order the first test checks. Brave starts unticked,
// so clearing row 0 leaves Chromium alone.
void ChromiumOnly(frmImportBrowser& form) {
  form.lstProfiles_Tick(0, false);
  form.btnImport_Click();
}

TEST_F(BrowserImportTest, AddsTheTickedProfilesInOneBatchWithTheBrowsersDates) {
  Start(CrLf({"Mine?>>", "Links-", "Mine>>Own>http://own.example/>>>1/1/20>>>>"}), ChromiumOnly);
  ASSERT_TRUE(host->menus.Run("mnuImpBrowser"));
  const std::string file = ReadFile(DataPath());
  // The browser's folders in its order, before the categories already there.
  const std::size_t bar = file.find("Bookmarks bar?>>");
  const std::size_t drafts = file.find("Drafts?>>");
  const std::size_t other = file.find("Other bookmarks?>>");
  const std::size_t mine = file.find("Mine?>>");
  // npos is the largest size_t, so a missing Drafts or Other bookmarks line makes one of the
  // comparisons below fail as well.
  ASSERT_NE(bar, std::string::npos) << file;
  EXPECT_LT(bar, drafts);
  EXPECT_LT(drafts, other);
  EXPECT_LT(other, mine);
  EXPECT_NE(file.find("Bookmarks bar>>Stack Overflow \xE2\x80\x93 Where Developers Learn>https://stackoverflow.com/>>>"
                      "12/25/2026>>>>"),
            std::string::npos)
      << file;
  EXPECT_EQ(file.find("Firefox"), std::string::npos);  // the unticked profile
  ASSERT_EQ(ports.dialogs.messages.size(), 1u);
  EXPECT_NE(ports.dialogs.messages[0].text.find("imported from Chromium (Your Chromium)"), std::string::npos)
      << ports.dialogs.messages[0].text;
  EXPECT_EQ(host->calls.back(), "reset from text");
  // A browser's title with ">" is another program's text: stored with "›", and said.
  EXPECT_NE(file.find("Reference>>Tom & Jerry: \"The Movie\" <Official Trailer\xE2\x80\xBA>https://www.youtube.com/"),
            std::string::npos)
      << file;
  EXPECT_NE(ports.dialogs.messages[0].text.find("stored with"), std::string::npos) << ports.dialogs.messages[0].text;
}

// A second import of the same profile doubles nothing: each bookmark is in
// its category already, and the summary says so.
TEST_F(BrowserImportTest, ImportingAgainAddsNothing) {
  Start(CrLf({"Links-"}), ChromiumOnly);
  ASSERT_TRUE(host->menus.Run("mnuImpBrowser"));
  const std::string once = ReadFile(DataPath());
  // Cleared so that the count below covers the second run alone.
  ports.dialogs.messages.clear();
  ASSERT_TRUE(host->menus.Run("mnuImpBrowser"));
  // Comparing the whole text also rules out repeated category lines and a changed order.
  EXPECT_EQ(ReadFile(DataPath()), once);
  ASSERT_EQ(ports.dialogs.messages.size(), 1u);
  EXPECT_NE(ports.dialogs.messages[0].text.find("0 bookmarks were imported from Chromium (Your Chromium)."),
            std::string::npos)
      << ports.dialogs.messages[0].text;
  EXPECT_NE(ports.dialogs.messages[0].text.find("skipped, already in"), std::string::npos);
  EXPECT_NE(ports.dialogs.messages[0].details.find(": Skipped, already in category Bookmarks bar"), std::string::npos)
      << ports.dialogs.messages[0].details;
}

TEST_F(BrowserImportTest, CancelAddsNothing) {
  const std::string before = CrLf({"Links-"});
  Start(before, [](frmImportBrowser& form) { form.btnCancel_Click(); });
  // Run reports that the command was run, not that anything was imported, so it is true on cancel
  // too.
  ASSERT_TRUE(host->menus.Run("mnuImpBrowser"));
  EXPECT_EQ(ReadFile(DataPath()), before);
  EXPECT_TRUE(ports.dialogs.messages.empty());
}

}  // namespace
}  // namespace linkshelf
