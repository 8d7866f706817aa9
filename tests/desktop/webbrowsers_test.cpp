/*
 * Checks how a bookmark is captured from the browser window in front: window titles and classes
 * give the browser and the page's name, and the browser's open pages or its history give the
 * address. The first tests hand CaptureBrowserPage lists of windows ordered front to back, with
 * fakes that count or record what they were asked. The later ones go through TrayCapture, which
 * fills the add-bookmark dialog, and then press Add and look at the data file, the messages and
 * the dialog's state.
 */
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

// A browser whose history holds nothing.
FakePageHistory noHistory;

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
      // There is no match to look into, so the checks below would dereference null.
      continue;
    }
    // ASSERT rather than EXPECT, because the next line dereferences match.
    ASSERT_NE(match, nullptr) << c.title;
    EXPECT_EQ(match->browser, c.browser) << c.title;
    FakeOpenPages pages;
    // The same title goes through the whole capture as the only, visible window, so the table and
    // the capture are shown to agree on the name.
    const BrowserCapture capture = CaptureBrowserPage({{c.title, false}}, pages, noHistory);
    EXPECT_TRUE(capture.found) << c.title;
    EXPECT_EQ(capture.name, c.name) << c.title;
  }
}

TEST(BrowserCaptureOrder, FirstShownBrowserWindowFrontToBackWins) {
  FakeOpenPages pages;
  // Each window ahead of Chrome fails for a reason of its own: no browser suffix, hidden, and a
  // suffix in the wrong case. Netscape would match too but stands further back.
  const std::vector<TopLevelWindow> windows = {
      {"Terminal", false},
      {"Hidden Page - Chromium", true},
      {"lower case - mozilla firefox", false},
      {"Front Page - Google Chrome", false},
      {"Back Page - Netscape", false},
  };
  const BrowserCapture capture = CaptureBrowserPage(windows, pages, noHistory);
  EXPECT_TRUE(capture.found);
  EXPECT_EQ(capture.name, "Front Page");
  // A browser can be found without an address: Chrome's session is not read, and noHistory knows
  // no page.
  EXPECT_EQ(capture.address, "");
  // Only Firefox keeps its pages readably.
  EXPECT_EQ(pages.reads, 0);

  // A hidden browser is not taken even when there is no other, and an empty list is simply "not
  // found".
  EXPECT_FALSE(CaptureBrowserPage({{"Only Hidden - Chromium", true}, {"Editor", false}}, pages, noHistory).found);
  EXPECT_FALSE(CaptureBrowserPage({}, pages, noHistory).found);
}

TEST(BrowserCaptureOrder, FirefoxAddressComesFromTheTabWithTheWindowsTitle) {
  struct Case {
    const char* what;
    OpenPagesResult pages;
    std::string address;
    std::string error;
  };
  // The name comes from the window title, so it is "Docs" in each row; only the address and the
  // error depend on the session. A tab that is not there leaves both empty, and only a session
  // that could not be read passes its reason on.
  const std::vector<Case> cases = {
      {"matching tab", {{{"Other", "http://other/"}, {"Docs", "http://docs/"}}, ""}, "http://docs/", ""},
      {"no tab with that title", {{{"Other", "http://other/"}}, ""}, "", ""},
      {"no session", {{}, ""}, "", ""},
      {"unreadable session", {{}, "/p/recovery.jsonlz4: damaged"}, "", "/p/recovery.jsonlz4: damaged"},
  };
  for (const auto& c : cases) {
    FakeOpenPages pages;
    pages.result = c.pages;
    const BrowserCapture capture = CaptureBrowserPage({{"Docs \u2014 Mozilla Firefox", false}}, pages, noHistory);
    EXPECT_EQ(capture.name, "Docs") << c.what;
    EXPECT_EQ(capture.address, c.address) << c.what;
    EXPECT_EQ(capture.error, c.error) << c.what;
  }
}

// Firefox's own window classes, as firefox-esr sets them: its browser windows
// are "Navigator", its Library "Places".
TopLevelWindow Firefox(std::string title, bool hidden = false) {
  // The last two strings are the window's class names, which tests with plain {title, hidden}
  // windows leave at their defaults.
  return {std::move(title), hidden, "Navigator", "firefox-esr"};
}

TEST(BrowserCaptureOrder, ABrowserWindowTitledOnlyWithItsNameIsKnownByItsClass) {
  struct Case {
    const char* what;
    std::vector<TopLevelWindow> windows;
    std::string browser, name, address;
    int reads;  // of Firefox's session
  };
  const OpenPagesResult session{{{"Behind", "http://behind/"}, {"file:///u.txt", "file:///u.txt"}, {"", "about:blank"}},
                                ""};
  // clang-format off
  const std::vector<Case> cases = {
      {"an untitled page in front: its address, not the page behind",
       {Firefox("Mozilla Firefox"), Firefox("Behind \u2014 Mozilla Firefox")}, "Firefox", "file:///u.txt",
       "file:///u.txt", 1},
      {"a private window in front: nothing readable, and not the one behind",
       {Firefox("Mozilla Firefox Private Browsing"), Firefox("Behind \u2014 Mozilla Firefox")}, "Firefox", "", "", 0},
      {"the snap's and Mozilla's own class names",
       {{"Mozilla Firefox", false, "navigator", "firefox_firefox"}}, "Firefox", "file:///u.txt", "file:///u.txt", 1},
      {"Firefox's Library is not a browser window",
       {{"Library", false, "Places", "firefox-esr"}, Firefox("Behind \u2014 Mozilla Firefox")}, "Firefox", "Behind",
       "http://behind/", 1},
      {"a hidden window of the class is passed over",
       {Firefox("Mozilla Firefox", true), {"Issues - Chromium", false, "chromium", "Chromium"}}, "Chromium", "Issues", "",
       0},
      {"a Chromium title of a form the table does not know names the page",
       {{"DevTools", false, "chromium", "Chromium"}, Firefox("Behind \u2014 Mozilla Firefox")}, "Chromium", "DevTools",
       "", 0},
      {"Chrome by its class", {{"Google Chrome", false, "google-chrome", "Google-chrome"}}, "Google Chrome", "", "", 0},
      {"Chromium with a profile folder of its own",
       {{"DevTools", false, "chromium (/home/u/.config/work)", "Chromium"}}, "Chromium", "DevTools", "", 0},
  };
  // clang-format on
  for (const auto& c : cases) {
    FakeOpenPages pages;
    pages.result = session;
    const BrowserCapture capture = CaptureBrowserPage(c.windows, pages, noHistory);
    // A private window counts as found although its name and address stay empty; were it passed
    // over, the page behind it would be captured instead.
    EXPECT_TRUE(capture.found) << c.what;
    EXPECT_EQ(capture.browser, c.browser) << c.what;
    EXPECT_EQ(capture.name, c.name) << c.what;
    EXPECT_EQ(capture.address, c.address) << c.what;
    // The count shows more than the empty address does: for a private window the session must not
    // even be opened, so 0 is expected there and 1 for an ordinary Firefox window.
    EXPECT_EQ(pages.reads, c.reads) << c.what;
  }
  // The name alone, without the class, is any program's title.
  FakeOpenPages pages;
  // Here the class names are left out, so the title is all there is to go by, and it has no page
  // part before the browser's name.
  EXPECT_FALSE(CaptureBrowserPage({{"Mozilla Firefox", false}}, pages, noHistory).found);
}

TEST(BrowserCaptureOrder, OfTwoWindowsWithTheSameTitleTheFrontOnesAddressIsTaken) {
  FakeOpenPages pages;
  // The session lists the front window first.
  pages.result.pages = {{"Same", "http://front/"}, {"Same", "http://back/"}};
  // Only one window is passed, but two pages of the session fit its title; the first in the
  // session's order is taken.
  EXPECT_EQ(CaptureBrowserPage({Firefox("Same \u2014 Mozilla Firefox")}, pages, noHistory).address, "http://front/");
}

// The address of a page the session does not hold yet (Firefox writes it
// every 15 seconds) or never holds (the Chromium family) is the last visited
// page of that title in the browser's history; the session's own wins, and
// a private window or a browser without a readable history is not asked.
TEST(BrowserCaptureOrder, APageTheSessionDoesNotHoldTakesItsAddressFromTheHistory) {
  struct Case {
    const char* what;
    TopLevelWindow window;
    std::vector<OpenPage> session;
    std::string address;
    // Pairs of browser and title in the order they were looked up; an empty list means the history
    // was left alone.
    std::vector<std::pair<std::string, std::string>> asked;  // of the history
  };
  // "Docs" is also in the history below, under another address, so the first row can tell which
  // source was used.
  const std::vector<OpenPage> session = {{"Docs", "http://docs.session/"}, {"", "about:blank"}};
  // clang-format off
  const std::vector<Case> cases = {
      {"Firefox, in the session", Firefox("Docs \u2014 Mozilla Firefox"), session, "http://docs.session/", {}},
      {"Firefox, opened seconds ago", Firefox("New \u2014 Mozilla Firefox"), session, "http://new.history/",
       {{"Firefox", "New"}}},
      {"Firefox, no session yet", Firefox("New \u2014 Mozilla Firefox"), {}, "http://new.history/", {{"Firefox", "New"}}},
      {"Firefox, in neither", Firefox("Gone \u2014 Mozilla Firefox"), session, "", {{"Firefox", "Gone"}}},
      {"Firefox, an untitled page has no title to look for", Firefox("Mozilla Firefox"), {}, "", {}},
      {"Firefox, private", Firefox("New \u2014 Mozilla Firefox Private Browsing"), session, "", {}},
      {"Chromium", {"Issues - Chromium", false}, {}, "http://issues.history/", {{"Chromium", "Issues"}}},
      {"Chromium by its class", {"Issues", false, "chromium", "Chromium"}, {}, "http://issues.history/",
       {{"Chromium", "Issues"}}},
      {"Google Chrome without that page in its history", {"Mail - Google Chrome", false}, {}, "",
       {{"Google Chrome", "Mail"}}},
      {"a browser whose history is not read", {"Home - Falkon", false}, {}, "", {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Names the row in each failure below, so the checks need no message of their own.
    SCOPED_TRACE(c.what);
    FakeOpenPages pages;
    pages.result.pages = c.session;
    FakePageHistory history;
    // Looked up by browser and title together, so a Chromium page cannot answer for a Firefox
    // window.
    history.addresses = {{{"Firefox", "New"}, "http://new.history/"},
                         {{"Firefox", "Docs"}, "http://docs.history/"},
                         {{"Chromium", "Issues"}, "http://issues.history/"}};
    const BrowserCapture capture = CaptureBrowserPage({c.window}, pages, history);
    EXPECT_TRUE(capture.found);
    EXPECT_EQ(capture.address, c.address);
    // Separates "asked and not found" from "not asked": the private window and the page titled
    // "Gone" both end with an empty address, but only "Gone" may have been looked up.
    EXPECT_EQ(history.asked, c.asked);
  }
}

// The ports not declared here come from DataFileFixture. The order of the members matters: main is
// built from the fakes above it, form refers to a dialog obtained from main, and browsers takes
// main, windows, pages and history, so it has to stay last.
struct CaptureFixture : DataFileFixture {
  FakeTray tray;
  FakeDesktopShortcuts shortcuts;
  FakeVolumes volumes;
  ScriptedHost host;
  FakeWindowList windows;
  FakeOpenPages pages;
  FakeFeatureHost main{{settings, dialogs, clock, shell, tray, shortcuts, volumes, host}};
  // Taken once and used across unloading and reloading, so the tests rely on main handing out the
  // same dialog object throughout.
  frmAddBookmark& form = main.AddBookmarkForm();
  FakePageHistory history;
  TrayCapture browsers{main, windows, pages, history};
  // The program always has a data file by now (the column creates it); a
  // missing one is reported, which these tests are not about.
  CaptureFixture() { Write("-Links-\r\n"); }
};

class TrayAddBookmarkTest : public ::testing::Test, protected CaptureFixture {};

TEST_F(TrayAddBookmarkTest, FillsTheDialogAndShowsItModelessWithoutAddAnother) {
  // Replaces the empty data file the constructor wrote by one with a single category, which the
  // dialog lists as "News", without the marks that follow it in the file.
  Write(CrLf({"News?>>", "Links-"}));
  windows.windows = {{"Docs - Mozilla Firefox", false}};
  pages.result.pages = {{"Docs", "http://docs.example/"}};
  browsers.AddBookmarkFromBrowser();
  EXPECT_EQ(host.shown, (std::vector<std::string>{"frmAddBookmark"}));
  EXPECT_EQ(form.txtName.caption, "Docs");
  EXPECT_EQ(form.txtAddress.caption, "http://docs.example/");
  EXPECT_EQ(form.txtAdditionDate.caption, "12/24/98");
  EXPECT_EQ(form.cmbCategoryList, (std::vector<std::string>{"News"}));
  // Opened from the tray, the dialog takes one bookmark and closes, so the controls for adding
  // another are hidden.
  EXPECT_FALSE(form.chkMore.visible);
  EXPECT_FALSE(form.lblClick.visible);

  // The capture fills in name and address but no category; the test chooses one as the user would,
  // since Add refuses to go on without it.
  form.cmbCategory.caption = "News";
  EXPECT_TRUE(form.btnAdd_Click());
  EXPECT_FALSE(form.loaded);  // closed after one add
  // In the stored line the category comes first, then name and address, and the date after some
  // empty fields.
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
  // Unloaded so that the second capture opens the dialog anew and does not meet values left by the
  // first.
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
  // Only the suffix " - Chromium" is cut off; the characters the data file cannot hold stay in the
  // name, and it is Add that refuses them.
  EXPECT_EQ(form.txtName.caption, "Q?>>A > B");
  form.cmbCategory.caption = "News";
  // Category and address are filled in so that the name is the only thing left to refuse.
  form.txtAddress.caption = "http://qa.example/";
  EXPECT_FALSE(form.btnAdd_Click());
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, "Disallowed character: ?> in Bookmark");
  // Compared as a whole with the text from before, so a partly written bookmark would show too.
  EXPECT_EQ(Content(), before);
}

TEST_F(TrayAddBookmarkTest, WithoutAChosenCategoryTheAddSaysWhatIsMissing) {
  Write(CrLf({"News?>>", "Links-"}));
  const std::string before = Content();
  windows.windows = {{"Issues - Chromium", false}};
  browsers.AddBookmarkFromBrowser();
  EXPECT_EQ(form.cmbCategory.caption, "");
  // Chromium gave no address; with one typed in, the category is the only field missing.
  form.txtAddress.caption = "http://issues.example/";
  EXPECT_FALSE(form.btnAdd_Click());
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, "Please enter a category");
  EXPECT_EQ(form.focusRequest, "cmbCategory");
  // A refused Add leaves the dialog open, with the focus asked for the field to correct, whereas a
  // successful one closes it.
  EXPECT_TRUE(form.loaded);
  EXPECT_EQ(Content(), before);

  // A category the user chose in the main window is preset.
  form.Form_Unload();
  // The preset is read when the dialog is filled, so the choice has to be made before the capture.
  main.chosenCategory = "News";
  browsers.AddBookmarkFromBrowser();
  EXPECT_EQ(form.cmbCategory.caption, "News");
}

TEST_F(TrayAddBookmarkTest, AnUnreadableSessionIsToldAndTheNameStillCaptured) {
  windows.windows = {{"Docs \u2014 Mozilla Firefox", false}};
  pages.result.error = "/home/u/.mozilla/firefox/p/sessionstore-backups/recovery.jsonlz4: damaged";
  browsers.AddBookmarkFromBrowser();
  EXPECT_EQ(form.txtName.caption, "Docs");
  EXPECT_EQ(form.txtAddress.caption, "");
  ASSERT_EQ(dialogs.messages.size(), 1u);
  // Looks only for the file and the reason, which leaves the wording around them free.
  EXPECT_NE(dialogs.messages[0].text.find("recovery.jsonlz4: damaged"), std::string::npos);
  // The message does not replace the dialog: it is still shown, and just once.
  EXPECT_EQ(host.shown.size(), 1u);
}

}  // namespace
}  // namespace linkshelf
