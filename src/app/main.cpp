#include <string>
#include <vector>

#include <QApplication>

#include "platform/linux/DesktopShell.h"
#include "platform/linux/FirefoxOpenPages.h"
#include "platform/linux/FreedesktopShortcuts.h"
#include "platform/linux/HeapSettings.h"
#include "platform/linux/IniSettings.h"
#include "platform/linux/InstalledPrograms.h"
#include "platform/linux/LinuxSpecialFolders.h"
#include "platform/linux/LinuxVolumes.h"
#include "platform/linux/QtDialogs.h"
#include "platform/linux/QtPrinter.h"
#include "platform/linux/QtTrayIcon.h"
#include "platform/linux/QtLinkChecker.h"
#include "platform/linux/QtProgress.h"
#include "platform/linux/SystemClock.h"
#include "platform/linux/X11WindowList.h"
#include "ui/HelpWindow.h"
#include "ui/ProgramWindow.h"
#include "ui/QtFormHost.h"

int main(int argc, char** argv) {
  using namespace linkshelf;
  KeepWholeFileBuffersInTheHeap();
  QApplication app(argc, argv);
  QApplication::setApplicationName("Linkshelf");
  QApplication::setOrganizationName("Quillmoor");
  // The main window may stay hidden (started for the tray); the program
  // ends when its model unloads, not when the last window closes.
  QApplication::setQuitOnLastWindowClosed(false);

  QtDialogs dialogs;
  // Earlier builds emulated the file type's registry keys in the settings
  // file; the freedesktop files do that now. Done before the file is read.
  if (const ActionResult cleanup = RemoveEmulatedFileTypeKeys(IniSettings::DefaultPath()); !cleanup)
    dialogs.MsgBox(cleanup.error, "Linkshelf", MsgIcon::Exclamation);

  IniSettings settings;
  SystemClock clock;
  DesktopShell shell;
  LinuxVolumes volumes;
  QtFormHost host;
  FreedesktopShortcuts shortcuts;
  QtTrayIcon trayIcon;
  X11WindowList windows;  // $DISPLAY; none under Wayland
  FirefoxOpenPages firefox;
  QtPrinter printer;
  QtPrintPrompts printPrompts;
  HelpViewer help;
  InstalledPrograms programs;
  LinuxSpecialFolders specialFolders;
  QtProgress progress;
  QtLinkChecker linkChecker;
  ProgramWindow program({settings, dialogs, clock, shell, volumes}, host,
                        {shortcuts, trayIcon, windows, firefox, printer, printPrompts, help, programs, specialFolders,
                         progress, linkChecker});
  QObject::connect(&program.window, &MainWindow::unloaded, &app, &QApplication::quit, Qt::QueuedConnection);

  // QApplication has taken its own options out of argv; the rest are the
  // program's, as raw bytes (a path in the locale's encoding).
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Before the window is first shown: the first-run question comes first.
  program.model.Form_Load(args);
  program.window.Start();
  if (program.model.unloaded) return 0;
  return app.exec();
}
