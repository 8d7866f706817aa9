#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "browser/frmMain.h"
#include "fakes/FakePorts.h"
#include "platform/linux/DesktopIntegration.h"
#include "platform/linux/IniSettings.h"
#include "platform/linux/QtDialogs.h"
#include "store/Registry.h"
#include "ui/MainWindow.h"
#include "ui/QtFormHost.h"

// The program wired as src/app/main.cpp wires it, with the real settings
// file, message boxes and dialogs, but a recording shell and a fixed clock.
// HOME and XDG_CONFIG_HOME point into a fresh folder, so no test reads or
// writes the user's own settings.
namespace linkshelf::uitest {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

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
  LinuxTray tray;
  LinuxShortcuts shortcuts;
  fakes::FakeVolumes volumes;
  QtFormHost host;
  frmMain model{Services{settings, dialogs, clock, shell, tray, shortcuts, volumes, host}};
  MainWindow window{model, host};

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

// Runs `act` on the next modal window of type T, from inside the modal
// window's own event loop, as a user would act on it.
template <class T>
void WhenModal(std::function<void(T&)> act) {
  auto* timer = new QTimer(qApp);
  auto* waited = new QElapsedTimer;
  waited->start();
  QObject::connect(timer, &QTimer::timeout, [timer, waited, act] {
    T* modal = qobject_cast<T*>(QApplication::activeModalWidget());
    if ((modal && modal->isVisible()) || waited->elapsed() > 10000) {
      timer->stop();
      timer->deleteLater();
      delete waited;
      if (modal && modal->isVisible()) act(*modal);
    }
  });
  timer->start(10);
}

// Closes a modal window that no test expected, after a grace period, and
// remembers its title, so a test fails instead of waiting for ever.
class UnexpectedModals {
 public:
  UnexpectedModals() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal != seen_) {
        seen_ = modal;
        since_.start();
      } else if (modal && since_.elapsed() > 3000) {
        titles.push_back(modal->windowTitle().toStdString());
        modal->close();
      }
    });
    timer_.start(50);
  }
  std::vector<std::string> titles;

 private:
  QTimer timer_;
  QPointer<QWidget> seen_;
  QElapsedTimer since_;
};

}  // namespace linkshelf::uitest
