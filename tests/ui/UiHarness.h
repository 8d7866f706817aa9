#pragma once

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "fakes/FakeDesktop.h"
#include "fakes/FakeDesktopShortcuts.h"
#include "fakes/FakePorts.h"
#include "fakes/FakePrinter.h"
#include "fakes/FakeSpecialFolders.h"
#include "forms/main/frmMain.h"
#include "platform/linux/IniSettings.h"
#include "platform/linux/QtDialogs.h"
#include "platform/linux/QtLinkChecker.h"
#include "platform/linux/QtProgress.h"
#include "store/Registry.h"
#include "support/Files.h"
#include "ui/MainWindow.h"
#include "ui/ProgramWindow.h"
#include "ui/QtFormHost.h"

// The program wired as src/app/main.cpp wires it (ProgramWindow), with the
// real settings file, message boxes and dialogs, but a recording shell, a
// fixed clock and fakes for the tray, printer, help and other programs.
// HOME and XDG_CONFIG_HOME point into a fresh folder, so no test reads or
// writes the user's own settings.
namespace linkshelf::uitest {

using testing_support::ReadFile;
using testing_support::WriteFile;

namespace fs = std::filesystem;

struct TempHome {
  fakes::TempDir root;
  fs::path home = root.path() / "home";
  fs::path data = root.path() / "data";
  TempHome() {
    fs::create_directories(home / ".config");
    fs::create_directories(data);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
  }
};

struct App {
  TempHome folders;  // first: the settings below must see the temporary home
  IniSettings settings;
  Registry registry{settings};
  QtDialogs dialogs;
  fakes::FixedClock clock;
  fakes::RecordingShell shell;
  fakes::FakeVolumes volumes;
  fakes::FakeDesktopShortcuts shortcuts;
  fakes::FakeTrayIcon trayIcon;
  fakes::FakeWindowList windows;
  fakes::FakeOpenPages firefox;
  fakes::FakePageHistory pageHistory;
  fakes::RecordingPrinter printer;
  fakes::ScriptedPrompts printPrompts;
  fakes::RecordingHelp help;
  fakes::RecordingPrograms programs;
  fakes::FixedSpecialFolders specialFolders;
  QtProgress progress;
  // The real checker, on a short timeout for the local test servers.
  QtLinkChecker linkChecker{LinkCheckLimits{2, 16, 3000, 10}};
  QtFormHost host;
  ProgramWindow program{{settings, dialogs, clock, shell, volumes},
                        host,
                        {shortcuts, trayIcon, windows, firefox, pageHistory, printer, printPrompts, help, programs,
                         specialFolders, progress, linkChecker}};
  frmMain& model = program.model;
  MainWindow& window = program.window;

  // Dialogs are answered by the tests (WhenMessage, WhenShown), never shown
  // in a modal loop.
  App() {
    // As on a desktop without a tray: "TB" keeps the window shown.
    trayIcon.desktopHasTray = false;
    dialogs.Script();
    host.Script();
  }
  // Every dialog the program showed that no test expected, as "title: text"
  // or the form's name.
  std::vector<std::string> Unexpected() const {
    std::vector<std::string> seen;
    for (const auto& question : dialogs.unanswered) seen.push_back(question.title + ": " + question.text);
    for (const auto& form : host.unanswered) seen.push_back(form);
    return seen;
  }

  fs::path DataPath() const { return folders.data / "Bookmarks.bkm"; }
  std::string Data() const { return ReadFile(DataPath()); }

  // Settings naming the data folder, and the data file's content.
  void UseData(const std::string& bytes) {
    registry.SaveAppSetting(kAppName, kSettings, "Directory", folders.data.string());
    registry.SaveAppSetting(kAppName, kSettings, "BookmarkFile", "\\Bookmarks.bkm");
    WriteFile(DataPath(), bytes);
  }

  // Start-up as the program does it, then the window active and shown.
  bool Start(const std::vector<std::string>& args = {}) {
    model.Form_Load(args);
    window.Start();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
  }

  template <class T = QWidget>
  T* Find(const char* name) const {
    return window.findChild<T*>(QString::fromLatin1(name));
  }
};

// Queues `act` for the next form the host shows, on its view of type View,
// once the view is the active window, as a user would act on it.
template <class View>
void WhenShown(QtFormHost& host, std::function<void(View&)> act) {
  host.ActOnNext([act = std::move(act)](QDialog& shown) {
    auto* view = qobject_cast<View*>(&shown);
    if (!view) {
      QFAIL(qPrintable("another form was shown: " + shown.objectName()));
      return;
    }
    QVERIFY(QTest::qWaitForWindowActive(view));
    act(*view);
  });
}

// Queues the user's reading of the next message box: `read` gets
// "title: text" and the box is closed with its OK button.
inline void WhenMessage(QtDialogs& dialogs, std::function<void(const QString&)> read) {
  dialogs.AnswerNext([read = std::move(read)](const QtDialogs::Question& question) {
    read(QString::fromStdString(question.title + ": " + question.text));
    return std::optional<std::string>();
  });
}

}  // namespace linkshelf::uitest
