/*
 * Checks the tray icon and its menu on a real X server with a real tray, while settings, shell and
 * dialogs are fakes. The test adds the icon, waits until the tray has embedded it, clicks its
 * window through xdotool and reads from `calls` which actions ran. Embedding, clicks and removal
 * arrive as events from other processes, so the test polls with Qt's event loop running. A timer
 * operates the popup menu, because the popup holds the test's own code up while it is open.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "desktop/TaskBar.h"
#include "fakes/FakePorts.h"
#include "platform/linux/QtTrayIcon.h"
#include "x11/XServer.h"

// Last: Xlib defines None, Bool and Status as macros.
#include <X11/Xlib.h>

namespace linkshelf {
namespace {

// Runs Qt events between the polls, since a plain sleep would keep the awaited events from being
// handled. The condition is tested before the deadline, so it gets at least one try even with `ms`
// 0.
bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Qt's widget for an XEmbed tray icon.
std::vector<QWidget*> TrayIconWidgets() {
  std::vector<QWidget*> out;
  // The class is private to Qt, so it can only be recognized by its meta-object name.
  for (QWidget* w : QApplication::allWidgets())
    if (std::string(w->metaObject()->className()) == "QSystemTrayIconSys") out.push_back(w);
  return out;
}

// Whether the X window is mapped inside another program's window (the tray's).
struct Embedding {
  bool reparented = false;
  bool viewable = false;
};
// Asks over a connection of its own, apart from Qt's. A window starts out under the root, so
// another parent means the tray has taken it in. Both flags stay false if the display or the
// window cannot be queried.
Embedding EmbeddingOf(unsigned long window) {
  Embedding e;
  Display* dpy = XOpenDisplay(x11test::DisplayName().c_str());
  if (dpy == nullptr) return e;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(dpy, window, &root, &parent, &children, &count) != 0) {
    if (children != nullptr) XFree(children);
    e.reparented = parent != root;
    XWindowAttributes a{};
    e.viewable = XGetWindowAttributes(dpy, window, &a) != 0 && a.map_state == IsViewable;
  }
  XCloseDisplay(dpy);
  return e;
}

// Clicks through the X server, as the user's mouse would.
void XClick(unsigned long window, const std::string& what) {
  const std::string command =
      "xdotool mousemove --window " + std::to_string(window) + " 6 6 " + what + " >/dev/null 2>&1";
  // A failed assertion leaves only this helper; the calling test goes on.
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// One line per entry, with submenus one level deep: "-" for a separator, " (off)" after a disabled
// entry, and submenu entries in brackets, each ended by ";".
std::vector<std::string> Describe(const QMenu& menu) {
  std::vector<std::string> out;
  for (const QAction* a : menu.actions()) {
    if (a->isSeparator()) {
      out.push_back("-");
      continue;
    }
    std::string line = a->text().toStdString() + (a->isEnabled() ? "" : " (off)");
    if (a->menu() != nullptr) {
      line += " [";
      for (const QAction* sub : a->menu()->actions()) line += sub->text().toStdString() + ";";
      line += "]";
    }
    out.push_back(line);
  }
  return out;
}

TEST(QtTrayIcon, ShowsOneIconInTheTrayWithTheMenuAndExitRemovesIt) {
  fakes::MemorySettings settings;
  settings.Set("QuickLinks", "4", "http://docs.example/");
  settings.Set("QuickLinks", "4A", "Docs & more");
  Registry registry{settings};
  fakes::RecordingShell shell;
  fakes::RecordingDialogs dialogs;
  QuickLinks quickLinks{registry, shell, dialogs};
  QtTrayIcon icon;
  std::vector<std::string> calls;
  TaskBar taskBar{icon, quickLinks,
                  TaskBarActions{[&] { calls.push_back("show"); },
                                 [] { return false; },
                                 {},
                                 [&] { calls.push_back("capture"); },
                                 [&] { calls.push_back("end"); }}};

  ASSERT_TRUE(icon.DesktopHasTray());
  taskBar.AddTrayIcon();
  taskBar.AddTrayIcon();  // TBIcon "1" and "TB" both ask
  unsigned long window = 0;
  ASSERT_TRUE(WaitFor([&] {
    const auto widgets = TrayIconWidgets();
    if (widgets.size() != 1) return false;
    window = widgets[0]->winId();
    const Embedding e = EmbeddingOf(window);
    return e.reparented && e.viewable;
  })) << "the icon was not embedded into the tray";
  EXPECT_EQ(TrayIconWidgets().size(), 1u);
  EXPECT_EQ(icon.Icon()->toolTip().toStdString(), "Linkshelf");
  EXPECT_TRUE(taskBar.CanRestoreWindow());

  XClick(window, "click --repeat 2 --delay 60 1");
  EXPECT_TRUE(WaitFor([&] { return !calls.empty(); })) << "no double-click arrived";
  EXPECT_EQ(calls, (std::vector<std::string>{"show"}));
  // Emptied so that the last check sees only what the menu caused.
  calls.clear();

  // While the popup is up: read it, let another right click arrive (the
  // popup runs its own event loop), then choose "Exit" from the keyboard.
  std::vector<std::string> seen;
  bool exitClicked = false;
  int ticks = 0;
  int mostPopups = 0;
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr || menu->objectName() != "mnuPopMenu" || !menu->isVisible()) return;
    if (exitClicked) {
      menu->close();  // a second popup is a failure already counted; do not hang on it
      return;
    }
    int popups = 0;
    for (QWidget* w : QApplication::allWidgets()) popups += w->objectName() == "mnuPopMenu" ? 1 : 0;
    mostPopups = std::max(mostPopups, popups);
    if (++ticks == 1) {
      seen = Describe(*menu);
      emit icon.Icon()->activated(QSystemTrayIcon::Context);
      return;
    }
    // Ticks are 50 ms apart, so about 150 ms pass between the extra right click and Exit. A second
    // popup has that long to appear and be counted.
    if (ticks < 4) return;
    for (QAction* a : menu->actions()) {
      if (a->objectName() == "mnuMenuExit") {
        // Set before the key is sent, so that a later tick which still finds a menu open closes it
        // instead of choosing again.
        exitClicked = true;
        menu->setActiveAction(a);
        QTest::keyClick(menu, Qt::Key_Return);
      }
    }
  });
  watcher.start(50);
  XClick(window, "click 3");
  EXPECT_TRUE(WaitFor([&] { return exitClicked && !taskBar.Busy() && !calls.empty(); })) << "no menu or no exit";
  watcher.stop();

  // The setting "Docs & more" shows up as "Docs && more" because Qt takes a single & as a mnemonic
  // mark. The tab sets off the shortcut text, F4 for key "4".
  EXPECT_EQ(seen, (std::vector<std::string>{"Return to Linkshelf", "-", "QuickLinks [Docs && more\tF4;]", "-",
                                            "Search... (off)", "Add Bookmark", "-", "Exit"}));
  EXPECT_EQ(mostPopups, 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"end"}));  // the main window was hidden
  EXPECT_FALSE(icon.IconShown());
  // The server handles the removal in its own time, hence the wait. A window that is already
  // destroyed counts as not viewable too.
  EXPECT_TRUE(WaitFor([&] { return !EmbeddingOf(window).viewable; })) << "the icon is still in the tray";
}

}  // namespace
}  // namespace linkshelf
