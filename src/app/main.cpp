#include <string>
#include <vector>

#include <QApplication>

#include "exchange/FileCommands.h"
#include "forms/main/frmMain.h"
#include "platform/linux/DesktopIntegration.h"
#include "platform/linux/DesktopShell.h"
#include "platform/linux/IniSettings.h"
#include "platform/linux/LinuxVolumes.h"
#include "platform/linux/QtDialogs.h"
#include "platform/linux/QtProgress.h"
#include "platform/linux/SystemClock.h"
#include "ui/MainWindow.h"
#include "ui/QtFormHost.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Linkshelf");
  QApplication::setOrganizationName("Quillmoor");
  // The main window may stay hidden (started for the tray); the program
  // ends when its model unloads, not when the last window closes.
  QApplication::setQuitOnLastWindowClosed(false);

  linkshelf::IniSettings settings;
  linkshelf::QtDialogs dialogs;
  linkshelf::SystemClock clock;
  linkshelf::DesktopShell shell;
  linkshelf::LinuxTray tray;
  linkshelf::LinuxShortcuts shortcuts;
  linkshelf::LinuxVolumes volumes;
  linkshelf::QtFormHost host;
  linkshelf::frmMain model({settings, dialogs, clock, shell, tray, shortcuts, volumes, host});
  linkshelf::QtProgress progress;
  const auto fileCommands = linkshelf::InstallFileCommands(model, progress);
  linkshelf::MainWindow window(model, host);
  QObject::connect(&window, &linkshelf::MainWindow::unloaded, &app, &QApplication::quit, Qt::QueuedConnection);

  // QApplication has taken its own options out of argv; the rest are the
  // program's, as raw bytes (a path in the locale's encoding).
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Before the window is first shown: the first-run question comes first.
  model.Form_Load(args);
  window.Start();
  if (model.unloaded) return 0;
  return app.exec();
}
