// Renders the program's windows into PNG files for the help pages:
//   help_screenshots OUTPUT_FOLDER
// Run it on Qt's offscreen platform (QT_QPA_PLATFORM=offscreen) or on a
// virtual screen. The windows are the real views over their models, with a
// sample bookmark file and settings in a temporary folder.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "forms/dialogs/frmAbout.h"
#include "forms/dialogs/frmProp.h"
#include "forms/dialogs/frmQuickLink.h"
#include "forms/main/frmMain.h"
#include "platform/linux/BrowserPageHistory.h"
#include "platform/linux/DesktopShell.h"
#include "platform/linux/FirefoxOpenPages.h"
#include "platform/linux/FreedesktopShortcuts.h"
#include "platform/linux/IniSettings.h"
#include "platform/linux/InstalledPrograms.h"
#include "platform/linux/LinuxSpecialFolders.h"
#include "platform/linux/LinuxVolumes.h"
#include "platform/linux/QtDialogs.h"
#include "platform/linux/QtLinkChecker.h"
#include "platform/linux/QtPrinter.h"
#include "platform/linux/QtProgress.h"
#include "platform/linux/QtTrayIcon.h"
#include "platform/linux/SystemClock.h"
#include "platform/linux/X11WindowList.h"
#include "store/DataFile.h"
#include "store/Registry.h"
#include "ui/AboutDialog.h"
#include "ui/AddBookmarkDialog.h"
#include "ui/ChangeDirectoryDialog.h"
#include "ui/FindBookmarkDialog.h"
#include "ui/HelpWindow.h"
#include "ui/MainWindow.h"
#include "ui/ProgramWindow.h"
#include "ui/PropertiesDialog.h"
#include "ui/QtFormHost.h"
#include "ui/QuickLinkDialog.h"

using namespace linkshelf;
namespace fs = std::filesystem;

namespace {

// Fields are separated by > and lines end in CRLF. An empty field still needs its separator: Map
// Maker has no first date, so the doubled > after its description keeps 11/30/98 in the second
// date's place.
const char* const kSample =
    "News?>>\r\nSearch?>>\r\nReference?>>\r\nLinks-\r\n"
    "News>>Daily Courier>http://www.courier.example/>Morning headlines>12/20/98>11/02/98>>>>\r\n"
    "Search>>Lexa>http://www.lexa.example/>Fast web search>12/21/98>10/15/98>>>>\r\n"
    "Search>>People Finder>http://people.example/>Find addresses and phone numbers>12/18/98>10/15/98>>>>\r\n"
    "Search>>Map Maker>http://maps.example/>Street maps and directions>>11/30/98>>>>\r\n"
    "Reference>>Word Book>http://words.example/>Dictionary and thesaurus>12/01/98>09/12/98>>>>\r\n";

// The name comes without its extension. The widget stays open afterwards, so the same one can be
// changed and saved again under another name. An existing picture of that name is overwritten.
bool Save(QWidget& widget, const QString& folder, const char* name) {
  widget.show();
  // Runs the event loop for 50 ms, so that pending layout, paint and queued events are handled
  // before the picture is taken.
  QTest::qWait(50);
  const QString path = QDir(folder).filePath(QString(name) + ".png");
  // grab() renders the widget itself, not the screen, so other open windows don't show up in the
  // picture. save() picks the PNG format from the path's suffix.
  if (!widget.grab().save(path)) {
    std::fprintf(stderr, "Could not write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Must exist before any widget is made. It also takes Qt's own options out of argc and argv:
  // with "-platform offscreen shots" argc drops from 4 to 2, and the check below passes.
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: help_screenshots OUTPUT_FOLDER\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  // Creates missing parent folders too, and succeeds if the folder is already there.
  if (!QDir().mkpath(out)) {
    std::fprintf(stderr, "Could not create %s\n", argv[1]);
    return 1;
  }
  // Deletes the folder with its contents when main returns. Being declared before the settings and
  // the windows, it is destroyed after them.
  QTemporaryDir temp;
  if (!temp.isValid()) return 1;
  const fs::path root = temp.path().toStdString();
  const fs::path data = root / "Bookmarks";
  fs::create_directories(data);
  // The unnamed stream is closed at the end of this statement, so the whole file is on disk before
  // the model loads.
  std::ofstream(data / "Bookmarks.bkm", std::ios::binary) << kSample;

  IniSettings settings(root / "Linkshelf.conf");
  Registry registry(settings);
  registry.SaveAppSetting(kAppName, kSettings, "Directory", data.string());
  // The leading slash is needed to join the two values into the path of the file written above, as
  // the directory is stored without one at its end.
  registry.SaveAppSetting(kAppName, kSettings, "BookmarkFile", "/Bookmarks.bkm");
  registry.SaveAppSetting(kAppName, "Search", "AEngine", "1");
  registry.SaveAppSetting(kAppName, "Search", "YEngine", "1");

  QtDialogs dialogs;
  SystemClock clock;
  DesktopShell shell;
  LinuxVolumes volumes;
  QtFormHost host;
  // The desktop files go to the temporary home, for a program path that is
  // only written into them.
  FreedesktopShortcuts shortcuts({(root / "home").string(), "", "", ""}, {"/usr/bin/linkshelf", {}});
  QtTrayIcon trayIcon;
  X11WindowList windows;
  // Nothing here creates this folder; it stands in place of the user's own Firefox profile.
  FirefoxOpenPages firefox((root / "no-firefox").string());
  BrowserPageHistory pageHistory({root / "home", {}});
  QtPrinter printer;
  QtPrintPrompts printPrompts;
  HelpViewer helpViewer;
  InstalledPrograms programs;
  LinuxSpecialFolders specialFolders;
  QtProgress progress;
  QtLinkChecker linkChecker;
  ProgramWindow program({settings, dialogs, clock, shell, volumes}, host,
                        {shortcuts, trayIcon, windows, firefox, pageHistory, printer, printPrompts, helpViewer,
                         programs, specialFolders, progress, linkChecker});
  frmMain& model = program.model;
  MainWindow& window = program.window;
  // The model is loaded from the settings and sample file prepared above before the window starts
  // on it.
  model.Form_Load({});
  window.Start();
  QTest::qWait(50);
  // The category is clicked first, since the row is looked up in what that click leaves on show.
  // If either name isn't found, its click is skipped and the picture is still taken.
  if (auto* search = window.findChild<QPushButton*>("Cat2")) QTest::mouseClick(search, Qt::LeftButton);
  // This choice matters beyond the first picture: the key dialog further down takes its address
  // and name from model.details.
  if (auto* row = window.findChild<QWidget*>("bookmark3")) QTest::mouseClick(row, Qt::LeftButton);
  bool ok = Save(window, out, "main-window");

  frmAddBookmark& add = model.AddBookmarkForm();
  add.Form_Load();
  AddBookmarkDialog addView(add, [] {});
  // Save stands before && so that it runs even after an earlier failure. If only the main window
  // fails, the other pictures are still written, and ok stays false.
  ok = Save(addView, out, "add-bookmark") && ok;

  frmChngDirectory directory(registry, dialogs, volumes);
  directory.Form_Load();
  ChangeDirectoryDialog directoryView(directory);
  ok = Save(directoryView, out, "change-directory") && ok;

  frmProp props({registry, dialogs, program.taskBar, shortcuts, [] {}});
  props.Form_Load();
  PropertiesDialog propsView(props);
  ok = Save(propsView, out, "preferences-general") && ok;
  // Tabs count from 0, so this is the second one. The dialog is still open from the previous
  // picture, and the wait in Save lets it repaint.
  propsView.findChild<QTabWidget*>("TabStrip1")->setCurrentIndex(1);
  ok = Save(propsView, out, "preferences-search-engines") && ok;

  frmAbout about(shell, dialogs, programs);
  about.Form_Load();
  AboutDialog aboutView(about);
  ok = Save(aboutView, out, "about") && ok;

  // Find, as File > Find shows it, after a search for "search".
  frmFindBookmark& find = program.findPrint.find;
  FindBookmarkDialog findView(find);
  findView.findChild<QLineEdit*>("txtSrchString")->setText("search");
  // The search is run on the form directly, not through a button of the view, so Sync has to
  // follow before the picture. The word occurs in the sample, for example in "Fast web search".
  find.cmdSearch_Click();
  findView.Sync();
  ok = Save(findView, out, "find-bookmark") && ok;

  // The key dialog for the bookmark the main window shows, F2 typed in.
  frmQuickLink quick(program.quickLinks, dialogs, model.details.txtAddress.caption, model.details.txtName.caption);
  quick.Form_Load();
  QuickLinkDialog quickView(quick);
  // Sets only the text in the box, without selecting an entry from its list.
  quickView.findChild<QComboBox*>("cmbKeys")->setEditText("F2");
  ok = Save(quickView, out, "quicklink") && ok;

  HelpWindow help;
  help.ShowContents();
  // Another page than the contents, whose own picture this is.
  const auto tray = help.list()->findItems("The Task Bar Icon", Qt::MatchExactly);
  // If no title matches exactly, the page opened by ShowContents is saved instead.
  if (!tray.isEmpty()) help.list()->setCurrentItem(tray.front());
  ok = Save(help, out, "help-window") && ok;
  return ok ? 0 : 1;
}
