#pragma once

#include "desktop/QuickLinks.h"
#include "desktop/TaskBar.h"
#include "forms/main/ArrangeCommands.h"
#include "forms/main/BrowserImport.h"
#include "forms/main/CheckLinksFeature.h"
#include "forms/main/DesktopCommands.h"
#include "forms/main/DuplicatesFeature.h"
#include "forms/main/FavoritesFeature.h"
#include "forms/main/FileCommands.h"
#include "forms/main/FileWatching.h"
#include "forms/main/FindPrintCommands.h"
#include "forms/main/TrayCapture.h"
#include "forms/main/UndoCommands.h"
#include "forms/main/frmMain.h"
#include "platform/linux/QtFileWatcher.h"
#include "ports/DesktopShortcuts.h"
#include "ports/Help.h"
#include "ports/OpenPages.h"
#include "ports/PageHistory.h"
#include "ports/Printer.h"
#include "ports/Programs.h"
#include "ports/RunningCopy.h"
#include "ports/TrayIcon.h"
#include "ports/WindowList.h"
#include "store/Registry.h"
#include "ui/MainWindow.h"
#include "ui/QtFormHost.h"

// The running program put together: the main window's model and view, the
// tray, and every feature, each built over the model as its FeatureHost, so
// each binds its own commands into the menus. main.cpp builds it
// over the Linux ports; the view tests build the same over fakes, so they
// check the wiring the program runs.
namespace linkshelf {

struct CorePorts {
  SettingsBackend& settings;
  Dialogs& dialogs;
  Clock& clock;
  Shell& shell;
  Volumes& volumes;
};

struct DesktopPorts {
  DesktopShortcuts& shortcuts;
  TrayIcon& trayIcon;
  WindowList& windows;
  OpenPages& firefoxPages;
  PageHistory& pageHistory;
  Printer& printer;
  PrintPrompts& printPrompts;
  Help& help;
  Programs& programs;
  SpecialFolders& specialFolders;
  Progress& progress;
  LinkChecker& links;
};

class ProgramWindow final {
 public:
  ProgramWindow(CorePorts core, QtFormHost& host, DesktopPorts desktop);
  ProgramWindow(const ProgramWindow&) = delete;
  ProgramWindow& operator=(const ProgramWindow&) = delete;

  // The tray's "Return to Linkshelf" and double-click.
  void ShowMainWindow();
  // The tray's "Exit": unloads the model and closes the window, which ends the program.
  void EndProgram();
  // A later start handed its command line over: "TB" only shows the tray
  // icon; anything else brings the window to the front, and a bookmark file
  // is opened as File > Open opens it. Waits while a modal dialog is up, so
  // the file in use never changes under a dialog working on it.
  void AnotherStart(const HandedStart& start);

 private:
  Registry quickRegistry_;

 public:
  QuickLinks quickLinks;
  TaskBar taskBar;  // the main window's Tray port
  frmMain model;
  // The features; the tray's "Search..." and "Add Bookmark" run the first and the last.
  FindPrintCommands findPrint;
  FavoritesFeature favorites;
  FileCommands fileCommands;
  BrowserImport browserImport;
  DuplicatesFeature duplicates;
  DesktopCommands desktopCommands;
  TrayCapture capture;
  ArrangeCommands arrange;
  CheckLinksFeature checkLinks;
  UndoCommands undo;
  // The data file and its folder, watched for changes made elsewhere.
  QtFileWatcher fileWatcher;
  FileWatching watching;
  // Last: the window and its dialogs go before the models they show.
  MainWindow window;
};

}  // namespace linkshelf
