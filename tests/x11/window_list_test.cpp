#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "desktop/WebBrowsers.h"
#include "fakes/DataFileFixture.h"
#include "fakes/FakeDesktop.h"
#include "fakes/FakeDesktopShortcuts.h"
#include "fakes/FakeFeatureHost.h"
#include "fakes/FakePorts.h"
#include "forms/main/TrayCapture.h"
#include "platform/linux/FirefoxOpenPages.h"
#include "platform/linux/X11WindowList.h"
#include "support/MozLz4Writer.h"
#include "ui/QtFormHost.h"
#include "x11/XServer.h"

// Last: Xlib defines None, Bool and Status as macros.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace linkshelf {
namespace {

// Real top-level windows made with Xlib on the test server, as other
// programs would make them. No window manager runs there.
class XWindows {
 public:
  XWindows() : dpy_(XOpenDisplay(x11test::DisplayName().c_str())) {}
  ~XWindows() {
    if (dpy_ == nullptr) return;
    for (const Window w : made_) XDestroyWindow(dpy_, w);
    XCloseDisplay(dpy_);
  }
  XWindows(const XWindows&) = delete;
  XWindows& operator=(const XWindows&) = delete;

  Display* dpy() const { return dpy_; }

  // netName: the UTF-8 _NET_WM_NAME, empty for none; wmName: the Latin-1 WM_NAME.
  Window Make(const std::string& netName, const std::string& wmName, bool map, const char* instance = nullptr,
              const char* windowClass = nullptr) {
    const Window w = XCreateSimpleWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 100, 80, 0, 0, 0);
    if (instance != nullptr) {
      XClassHint hint{const_cast<char*>(instance), const_cast<char*>(windowClass)};
      XSetClassHint(dpy_, w, &hint);
    }
    if (!netName.empty()) {
      XChangeProperty(dpy_, w, XInternAtom(dpy_, "_NET_WM_NAME", False), XInternAtom(dpy_, "UTF8_STRING", False), 8,
                      PropModeReplace, reinterpret_cast<const unsigned char*>(netName.data()),
                      static_cast<int>(netName.size()));
    }
    if (!wmName.empty()) {
      XChangeProperty(dpy_, w, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(wmName.data()), static_cast<int>(wmName.size()));
    }
    if (map) XMapWindow(dpy_, w);
    made_.push_back(w);
    XSync(dpy_, False);
    return w;
  }
  void Raise(Window w) {
    XRaiseWindow(dpy_, w);
    XSync(dpy_, False);
  }
  void SetStacking(const std::vector<Window>& bottomToTop) {
    std::vector<unsigned long> ids(bottomToTop.begin(), bottomToTop.end());
    XChangeProperty(dpy_, DefaultRootWindow(dpy_), XInternAtom(dpy_, "_NET_CLIENT_LIST_STACKING", False), XA_WINDOW, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(ids.data()), static_cast<int>(ids.size()));
    XSync(dpy_, False);
  }
  void ClearStacking() {
    XDeleteProperty(dpy_, DefaultRootWindow(dpy_), XInternAtom(dpy_, "_NET_CLIENT_LIST_STACKING", False));
    XSync(dpy_, False);
  }

 private:
  Display* dpy_;
  std::vector<Window> made_;
};

// "title" or "title (hidden)" for each window whose title is one of `ours`.
std::vector<std::string> Ours(const std::vector<TopLevelWindow>& windows, const std::set<std::string>& ours) {
  std::vector<std::string> out;
  for (const auto& w : windows)
    if (ours.count(w.title) > 0) out.push_back(w.title + (w.hidden ? " (hidden)" : ""));
  return out;
}

const std::set<std::string> kTitles = {"Back Page - Chromium", "Caf\u00e9 - Vivaldi", "Docs \u2014 Mozilla Firefox",
                                       "lower case - mozilla firefox", "Hidden Front - Google Chrome"};

TEST(X11WindowList, ListsRealWindowsFrontToBackWithTitlesAndVisibility) {
  XWindows x;
  ASSERT_NE(x.dpy(), nullptr);
  const Window back = x.Make("Back Page - Chromium", "", true);
  x.Make("", "Caf\xe9 - Vivaldi", true);  // an old client: Latin-1 WM_NAME only
  x.Make("Docs \u2014 Mozilla Firefox", "Docs - WM_NAME is older", true);
  x.Make("lower case - mozilla firefox", "", true);
  x.Make("Hidden Front - Google Chrome", "", false);

  X11WindowList list(x11test::DisplayName());
  EXPECT_EQ(Ours(list.TopLevelWindows(), kTitles),
            (std::vector<std::string>{"Hidden Front - Google Chrome (hidden)", "lower case - mozilla firefox",
                                      "Docs \u2014 Mozilla Firefox", "Caf\u00e9 - Vivaldi", "Back Page - Chromium"}));

  // The capture skips the hidden window and the lower-case suffix and reads
  // Firefox's address from its session.
  fakes::TempDir firefoxDir;
  testing_support::WriteFirefoxProfile(
      firefoxDir.path(),
      R"({"windows":[{"tabs":[{"entries":[{"url":"https://docs.example/","title":"Docs"}],"index":1}],"selected":1}]})");
  FirefoxOpenPages pages(firefoxDir.path().string());
  fakes::FakePageHistory history;
  BrowserCapture capture = CaptureBrowserPage(list.TopLevelWindows(), pages, history);
  EXPECT_TRUE(capture.found);
  EXPECT_EQ(capture.browser, "Firefox");
  EXPECT_EQ(capture.name, "Docs");
  EXPECT_EQ(capture.address, "https://docs.example/");
  EXPECT_EQ(capture.error, "");

  x.Raise(back);
  capture = CaptureBrowserPage(list.TopLevelWindows(), pages, history);
  EXPECT_EQ(capture.name, "Back Page");
  EXPECT_EQ(capture.address, "");
}

TEST(X11WindowList, WindowManagersStackingListIsUsedWhenPresent) {
  XWindows x;
  ASSERT_NE(x.dpy(), nullptr);
  const Window a = x.Make("Back Page - Chromium", "", true);
  const Window b = x.Make("Docs \u2014 Mozilla Firefox", "", true);
  x.Make("lower case - mozilla firefox", "", true);
  // The manager's order, bottom to top, is not the server's.
  x.SetStacking({b, a});
  X11WindowList list(x11test::DisplayName());
  const auto windows = list.TopLevelWindows();
  x.ClearStacking();
  EXPECT_EQ(Ours(windows, kTitles), (std::vector<std::string>{"Back Page - Chromium", "Docs \u2014 Mozilla Firefox"}));
}

// Firefox names its browser windows by their class; one showing a page
// without a title is titled "Mozilla Firefox" alone, and is still the one
// whose page is taken, with the page the session marks as the front one.
TEST(X11WindowList, ClassesAreReadAndAnUntitledFirefoxWindowInFrontIsTaken) {
  XWindows x;
  ASSERT_NE(x.dpy(), nullptr);
  x.Make("Docs \u2014 Mozilla Firefox", "", true, "Navigator", "firefox-esr");
  x.Make("Mozilla Firefox", "", true, "Navigator", "firefox-esr");
  X11WindowList list(x11test::DisplayName());
  const auto windows = list.TopLevelWindows();
  const auto front = std::find_if(windows.begin(), windows.end(),
                                  [](const TopLevelWindow& w) { return w.title == "Mozilla Firefox"; });
  ASSERT_NE(front, windows.end());
  EXPECT_EQ(front->instance, "Navigator");
  EXPECT_EQ(front->windowClass, "firefox-esr");

  fakes::TempDir firefoxDir;
  testing_support::WriteFirefoxProfile(
      firefoxDir.path(),
      R"({"windows":[{"tabs":[{"entries":[{"url":"https://docs.example/","title":"Docs"}]}],"zIndex":2},)"
      R"({"tabs":[{"entries":[{"url":"about:blank","title":""}]}],"zIndex":1}],"selectedWindow":2})");
  FirefoxOpenPages pages(firefoxDir.path().string());
  fakes::FakePageHistory history;
  const BrowserCapture capture = CaptureBrowserPage(windows, pages, history);
  EXPECT_EQ(capture.browser, "Firefox");
  EXPECT_EQ(capture.name, "about:blank");
  EXPECT_EQ(capture.address, "about:blank");
}

TEST(X11WindowList, NoDisplayOrAWaylandSessionGivesNoWindows) {
  XWindows x;
  x.Make("Back Page - Chromium", "", true);
  EXPECT_TRUE(X11WindowList(":4095").TopLevelWindows().empty());

  // $DISPLAY reaches the server with the window, but a Wayland session's
  // other programs are not on it.
  ASSERT_FALSE(X11WindowList().TopLevelWindows().empty());
  ::setenv("WAYLAND_DISPLAY", "wayland-0", 1);
  EXPECT_TRUE(X11WindowList().TopLevelWindows().empty());
  ::unsetenv("WAYLAND_DISPLAY");
}

// The tray's "Add Bookmark" in the real views: the dialog opens modeless
// with the captured page and closes after one add.
TEST(TrayCapture, OpensTheAddDialogWithTheFrontBrowsersPage) {
  XWindows x;
  x.Make("Docs \u2014 Mozilla Firefox", "", true);
  fakes::TempDir firefoxDir;
  testing_support::WriteFirefoxProfile(
      firefoxDir.path(),
      R"({"windows":[{"tabs":[{"entries":[{"url":"https://docs.example/","title":"Docs"}],"index":1}],"selected":1}]})");
  fakes::DataFileFixture data;
  data.Write(fakes::CrLf({"Work?>>", "Links-"}));
  X11WindowList windows(x11test::DisplayName());
  FirefoxOpenPages pages(firefoxDir.path().string());
  fakes::FakePageHistory history;
  QtFormHost host;
  host.SetMainWindow(nullptr, [] {});
  fakes::FakeTray tray;
  fakes::FakeDesktopShortcuts shortcuts;
  fakes::FakeVolumes volumes;
  fakes::FakeFeatureHost main({data.settings, data.dialogs, data.clock, data.shell, tray, shortcuts, volumes, host});
  TrayCapture capture{main, windows, pages, history};

  capture.AddBookmarkFromBrowser();
  QPointer<QDialog> dialog;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "frmAddBookmark" && w->isVisible()) dialog = qobject_cast<QDialog*>(w);
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(dialog->isModal());
  EXPECT_EQ(dialog->findChild<QLineEdit*>("txtName")->text().toStdString(), "Docs");
  EXPECT_EQ(dialog->findChild<QLineEdit*>("txtAddress")->text().toStdString(), "https://docs.example/");
  EXPECT_FALSE(dialog->findChild<QCheckBox*>("chkMore")->isVisible());

  dialog->findChild<QComboBox*>("cmbCategory")->setEditText("Work");
  QTest::mouseClick(dialog->findChild<QPushButton*>("btnAdd"), Qt::LeftButton);
  QApplication::processEvents();
  // Closed, and gone once the event loop has run (it deletes itself on close).
  EXPECT_TRUE(dialog.isNull() || !dialog->isVisible());
  EXPECT_NE(data.Content().find("Work>>Docs>https://docs.example/>>>"), std::string::npos) << data.Content();
}

}  // namespace
}  // namespace linkshelf
