#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <QApplication>
#include <QTimer>

#include "platform/linux/BrowserPageHistory.h"
#include "platform/linux/DesktopShell.h"
#include "platform/linux/FirefoxOpenPages.h"
#include "platform/linux/FreedesktopShortcuts.h"
#include "platform/linux/HeapSettings.h"
#include "platform/linux/IniSettings.h"
#include "platform/linux/InstalledPrograms.h"
#include "platform/linux/LinuxSpecialFolders.h"
#include "platform/linux/LinuxVolumes.h"
#include "platform/linux/LocalRunningCopy.h"
#include "platform/linux/QtDialogs.h"
#include "platform/linux/QtLinkChecker.h"
#include "platform/linux/QtPrinter.h"
#include "platform/linux/QtProgress.h"
#include "platform/linux/QtTrayIcon.h"
#include "platform/linux/SystemClock.h"
#include "platform/linux/X11WindowList.h"
#include "store/FileIO.h"
#include "ui/HelpWindow.h"
#include "ui/ProgramWindow.h"
#include "ui/QtFormHost.h"

int main(int argc, char** argv) {
  using namespace linkshelf;
  KeepWholeFileBuffersInTheHeap();
  ReportFileSizeLimitAsAnError();
  QApplication app(argc, argv);
  QApplication::setApplicationName("Linkshelf");
  QApplication::setOrganizationName("Quillmoor");
  // Wayland desktops find the window's icon through the desktop entry.
  QGuiApplication::setDesktopFileName("linkshelf");
  // The main window may stay hidden (started for the tray); the program
  // ends when its model unloads, not when the last window closes.
  QApplication::setQuitOnLastWindowClosed(false);

  // QApplication has taken its own options out of argv; the rest are the
  // program's, as raw bytes (a path in the locale's encoding).
  const std::vector<std::string> args(argv + 1, argv + argc);
  // One copy per session and display: a later start hands its arguments to
  // the running one and ends before it touches the settings or a file.
  LocalRunningCopy runningCopy = LocalRunningCopy::ForThisSession();
  std::error_code noFolder;
  const std::string workingDirectory = std::filesystem::current_path(noFolder).string();
  if (runningCopy.Claim({workingDirectory, args}) == StartRole::HandedOver) return 0;

  QtDialogs dialogs;
  // Earlier builds emulated the file type's registry keys in the settings
  // file; the freedesktop files do that now. Done before the file is read.
  if (const ActionResult cleanup = RemoveEmulatedFileTypeKeys(IniSettings::DefaultPath()); !cleanup)
    dialogs.MsgBox(cleanup.error, "Linkshelf", MsgIcon::Exclamation);

  IniSettings settings;
  settings.RemoveInterruptedWrites();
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
  BrowserPageHistory pageHistory({specialFolders.Home(), specialFolders.ConfigHome()});
  QtProgress progress;
  QtLinkChecker linkChecker;
  ProgramWindow program({settings, dialogs, clock, shell, volumes}, host,
                        {shortcuts, trayIcon, windows, firefox, pageHistory, printer, printPrompts, help, programs,
                         specialFolders, progress, linkChecker});
  QObject::connect(&program.window, &MainWindow::unloaded, &app, &QApplication::quit, Qt::QueuedConnection);

  // Before the window is first shown: the first-run question comes first.
  program.model.Form_Load(args);
  program.window.Start();
  if (program.model.unloaded) return 0;
  // Later starts' arguments, from now on (and those that came during start-up).
  runningCopy.Receive([&program](const HandedStart& start) {
    // Out of the socket's signal: opening a file may show a message box.
    QTimer::singleShot(0, &program.window, [&program, start] { program.AnotherStart(start); });
  });
  return app.exec();
}
