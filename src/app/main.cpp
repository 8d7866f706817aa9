#include <string>
#include <vector>

#include <QApplication>

#include "desktop/QuickLinks.h"
#include "desktop/TaskBar.h"
#include "desktop/WebBrowsers.h"
#include "forms/main/DesktopCommands.h"
#include "forms/main/FindPrintCommands.h"
#include "forms/main/frmMain.h"
#include "platform/linux/DesktopShell.h"
#include "platform/linux/FirefoxOpenPages.h"
#include "platform/linux/FreedesktopShortcuts.h"
#include "platform/linux/IniSettings.h"
#include "platform/linux/InstalledPrograms.h"
#include "platform/linux/LinuxVolumes.h"
#include "platform/linux/QtDialogs.h"
#include "platform/linux/QtPrinter.h"
#include "platform/linux/QtTrayIcon.h"
#include "platform/linux/SystemClock.h"
#include "platform/linux/X11WindowList.h"
#include "store/Registry.h"
#include "ui/HelpWindow.h"
#include "ui/MainWindow.h"
#include "ui/QtFormHost.h"
#include "ui/QuickLinkKeys.h"

int main(int argc, char** argv) {
  using namespace linkshelf;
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
  QtPrinter printer;
  QtPrintPrompts printPrompts;
  HelpViewer help;
  InstalledPrograms programs;
  X11WindowList windows;
  FirefoxOpenPages firefox;
  WebBrowsers browsers{windows, firefox, host, dialogs};
  Registry quickRegistry{settings};
  QuickLinks quickLinks{quickRegistry, shell};
  QtTrayIcon trayIcon;

  // The tray's handlers reach the main window and Find, which are made after
  // it (the main window's model takes the tray as its start-up port).
  frmMain* mainModel = nullptr;
  MainWindow* mainView = nullptr;
  FindPrintCommands* findPrint = nullptr;
  TaskBar taskBar{trayIcon, quickLinks, shell,
                  TaskBarActions{
                      /*showMainWindow*/
                      [&] {
                        mainModel->Visible = true;
                        mainView->Sync();
                        if (mainView->isMinimized()) mainView->showNormal();
                        mainView->show();
                        mainView->raise();
                        mainView->activateWindow();
                      },
                      /*mainWindowVisible*/ [&] { return mainView->isVisible(); },
                      /*showFind*/ [&] { findPrint->ShowFind(); },
                      /*addBookmarkFromBrowser*/ [&] { browsers.AddBookmarkFromBrowser(mainModel->AddBookmarkForm()); },
                      /*endProgram*/
                      [&] {
                        mainModel->Form_Unload();
                        mainView->close();  // ends the program once the model has unloaded
                      }}};

  frmMain model({settings, dialogs, clock, shell, taskBar, shortcuts, volumes, host});
  FindPrintCommands findPrintCommands(model, printer, printPrompts);
  InstallQuickLinkCommand(model, quickLinks);
  InstallPreferencesCommand(model, taskBar, shortcuts);
  InstallHelpCommands(model, help, programs);
  // After the commands: its windows (Find among them) go before the models they show.
  MainWindow window(model, host);
  mainModel = &model;
  mainView = &window;
  findPrint = &findPrintCommands;
  // F1 to F12 anywhere in the main window, whatever the modifiers; the key
  // still reaches the focused control.
  new QuickLinkKeyFilter(window, [&quickLinks](int slot) { quickLinks.Open(slot); });
  QObject::connect(&window, &MainWindow::unloaded, &app, &QApplication::quit, Qt::QueuedConnection);

  // QApplication has taken its own options out of argv; the rest are the
  // program's, as raw bytes (a path in the locale's encoding).
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Before the window is first shown: the first-run question comes first.
  model.Form_Load(args);
  window.Start();
  if (model.unloaded) return 0;
  return app.exec();
}
