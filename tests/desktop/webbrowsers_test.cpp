#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/WebBrowsers.h"
#include "fakes/DataFileFixture.h"
#include "fakes/FakeDesktop.h"
#include "fakes/FakeDesktopShortcuts.h"
#include "fakes/FakeFeatureHost.h"
#include "fakes/FakePorts.h"
#include "forms/main/TrayCapture.h"

namespace linkshelf {
namespace {

using namespace fakes;

TEST(BrowserTitles, SuffixTableGivesTheName) {
  struct Case {
    std::string title;
    const char* browser;  // nullptr: no browser window
    std::string name;
  };
  const std::vector<Case> cases = {
      {"Front Page - Netscape", "Netscape", "Front Page"},
      {" - Netscape", "Netscape", ""},
      {"Front Page - netscape", nullptr, ""},
      {"Search - Microsoft Internet Explorer", "Internet Explorer", "Search"},
      {"Search - Microsoft Internet explorer", nullptr, ""},
      {"Docs \u2014 Mozilla Firefox", "Firefox", "Docs"},
      {"Docs - Mozilla Firefox", "Firefox", "Docs"},
      {"Docs \u2014 Mozilla Firefox Private Browsing", "Firefox", "Docs"},
      {"Docs - mozilla firefox", nullptr, ""},
      {"Issues - Chromium", "Chromium", "Issues"},
      {"Mail - Google Chrome", "Google Chrome", "Mail"},
      {"Search - Brave", "Brave", "Search"},
      {"Start - Vivaldi", "Vivaldi", "Start"},
      {"Wiki \u2014 Web", "Web", "Wiki"},
      {"Wiki - Epiphany", "Epiphany", "Wiki"},
      {"Home - Falkon", "Falkon", "Home"},
      {"Home \u2014 Konqueror", "Konqueror", "Home"},
      {"Home - Opera", "Opera", "Home"},
      {"Mozilla Firefox", nullptr, ""},
      {"Terminal", nullptr, ""},
      {"", nullptr, ""},
      // What the data file refuses is still captured as it stands.
      {"a > b ?>> c - Chromium", "Chromium", "a > b ?>> c"},
  };
  for (const auto& c : cases) {
    const BrowserSuffix* match = MatchBrowserTitle(c.title);
    if (c.browser == nullptr) {
      EXPECT_EQ(match, nullptr) << c.title;
      continue;
    }
    ASSERT_NE(match, nullptr) << c.title;
    EXPECT_EQ(match->browser, c.browser) << c.title;
    FakeOpenPages pages;
    const BrowserCapture capture = CaptureBrowserPage({{c.title, false}}, pages);
    EXPECT_TRUE(capture.found) << c.title;
    EXPECT_EQ(capture.name, c.name) << c.title;
  }
}

TEST(BrowserCaptureOrder, FirstShownBrowserWindowFrontToBackWins) {
  FakeOpenPages pages;
  const std::vector<TopLevelWindow> windows = {
      {"Terminal", false},
      {"Hidden Page - Chromium", true},
      {"lower case - mozilla firefox", false},
      {"Front Page - Google Chrome", false},
      {"Back Page - Netscape", false},
  };
  const BrowserCapture capture = CaptureBrowserPage(windows, pages);
  EXPECT_TRUE(capture.found);
  EXPECT_EQ(capture.name, "Front Page");
  EXPECT_EQ(capture.address, "");
  // Only Firefox keeps its pages readably.
  EXPECT_EQ(pages.reads, 0);

  EXPECT_FALSE(CaptureBrowserPage({{"Only Hidden - Chromium", true}, {"Editor", false}}, pages).found);
  EXPECT_FALSE(CaptureBrowserPage({}, pages).found);
}

TEST(BrowserCaptureOrder, FirefoxAddressComesFromTheTabWithTheWindowsTitle) {
  struct Case {
    const char* what;
    OpenPagesResult pages;
    std::string address;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"matching tab", {{{"Other", "http://other/"}, {"Docs", "http://docs/"}}, ""}, "http://docs/", ""},
      {"no tab with that title", {{{"Other", "http://other/"}}, ""}, "", ""},
      {"no session", {{}, ""}, "", ""},
      {"unreadable session", {{}, "/p/recovery.jsonlz4: damaged"}, "", "/p/recovery.jsonlz4: damaged"},
  };
  for (const auto& c : cases) {
    FakeOpenPages pages;
    pages.result = c.pages;
    const BrowserCapture capture = CaptureBrowserPage({{"Docs \u2014 Mozilla Firefox", false}}, pages);
    EXPECT_EQ(capture.name, "Docs") << c.what;
    EXPECT_EQ(capture.address, c.address) << c.what;
    EXPECT_EQ(capture.error, c.error) << c.what;
  }
}

struct CaptureFixture : DataFileFixture {
  FakeTray tray;
  FakeDesktopShortcuts shortcuts;
  FakeVolumes volumes;
  ScriptedHost host;
  FakeWindowList windows;
  FakeOpenPages pages;
  FakeFeatureHost main{{settings, dialogs, clock, shell, tray, shortcuts, volumes, host}};
  frmAddBookmark& form = main.AddBookmarkForm();
  TrayCapture browsers{main, windows, pages};
  // The program always has a data file by now (the column creates it); a
  // missing one is reported, which these tests are not about.
  CaptureFixture() { Write("-Links-\r\n"); }
};

class TrayAddBookmarkTest : public ::testing::Test, protected CaptureFixture {};

TEST_F(TrayAddBookmarkTest, FillsTheDialogAndShowsItModelessWithoutAddAnother) {
  Write(CrLf({"News?>>", "Links-"}));
  windows.windows = {{"Docs - Mozilla Firefox", false}};
  pages.result.pages = {{"Docs", "http://docs.example/"}};
  browsers.AddBookmarkFromBrowser();
  EXPECT_EQ(host.shown, (std::vector<std::string>{"frmAddBookmark"}));
  EXPECT_EQ(form.txtName.caption, "Docs");
  EXPECT_EQ(form.txtAddress.caption, "http://docs.example/");
  EXPECT_EQ(form.txtAdditionDate.caption, "12/24/98");
  EXPECT_EQ(form.cmbCategoryList, (std::vector<std::string>{"News"}));
  EXPECT_FALSE(form.chkMore.visible);
  EXPECT_FALSE(form.lblClick.visible);

  form.cmbCategory.caption = "News";
  EXPECT_TRUE(form.btnAdd_Click());
  EXPECT_FALSE(form.loaded);  // closed after one add
  EXPECT_NE(Content().find("News>>Docs>http://docs.example/>>>12/24/98>>>>"), std::string::npos);
  // The next ordinary load offers "add another" again.
  form.EnsureLoaded();
  EXPECT_TRUE(form.chkMore.visible);
  EXPECT_TRUE(form.lblClick.visible);
}

TEST_F(TrayAddBookmarkTest, NoBrowserLeavesTheDialogDefaultsAndABrowserWithoutAddressAnEmptyOne) {
  windows.windows = {{"Editor", false}};
  browsers.AddBookmarkFromBrowser();
  EXPECT_EQ(form.txtName.caption, "");
  EXPECT_EQ(form.txtAddress.caption, "http://");
  form.Form_Unload();

  windows.windows = {{"Issues - Chromium", false}};
  browsers.AddBookmarkFromBrowser();
  EXPECT_EQ(form.txtName.caption, "Issues");
  EXPECT_EQ(form.txtAddress.caption, "");
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(TrayAddBookmarkTest, RefusedCharactersInTheTitleAreCapturedAndTheAddRefusesThem) {
  Write(CrLf({"News?>>", "Links-"}));
  const std::string before = Content();
  windows.windows = {{"Q?>>A > B - Chromium", false}};
  browsers.AddBookmarkFromBrowser();
  EXPECT_EQ(form.txtName.caption, "Q?>>A > B");
  form.cmbCategory.caption = "News";
  form.txtAddress.caption = "http://qa.example/";
  EXPECT_FALSE(form.btnAdd_Click());
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, "Disallowed character: ?> in Bookmark");
  EXPECT_EQ(Content(), before);
}

TEST_F(TrayAddBookmarkTest, AnUnreadableSessionIsToldAndTheNameStillCaptured) {
  windows.windows = {{"Docs \u2014 Mozilla Firefox", false}};
  pages.result.error = "/home/u/.mozilla/firefox/p/sessionstore-backups/recovery.jsonlz4: damaged";
  browsers.AddBookmarkFromBrowser();
  EXPECT_EQ(form.txtName.caption, "Docs");
  EXPECT_EQ(form.txtAddress.caption, "");
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_NE(dialogs.messages[0].text.find("recovery.jsonlz4: damaged"), std::string::npos);
  EXPECT_EQ(host.shown.size(), 1u);
}

}  // namespace
}  // namespace linkshelf
