/*
 * Triggers menu commands, function keys and tray menu items in the assembled program and checks
 * what each one sets off. Printer, help, shell, tray icon, registry and browser are members of App
 * that the tests fill beforehand or read afterwards. Forms are answered by handlers that must be
 * registered before the command is triggered, and they write what they saw into a string. That
 * string, completed from the other records, is compared with the expected one.
 */
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "UiHarness.h"
#include "exchange/PrintListing.h"
#include "fakes/DataFileFixture.h"
#include "ui/FindBookmarkDialog.h"
#include "ui/QuickLinkDialog.h"

// The program as ProgramWindow puts it together: every command of the File,
// Options and Help menus and of the tray menu reaches the window or port it
// is meant for.
using namespace linkshelf;
using namespace linkshelf::uitest;

namespace {

// One bookmark in each of two categories, so that "Music" is Cat2 and its bookmark is the first
// row beneath that button.
const std::string kFile = fakes::CrLf({
    "News?>>",
    "Music?>>",
    "Links-",
    "News>>Daily Paper>http://paper.example/>>1/3/99>12/26/98>>>>",
    "Music>>Blue Note>http://bluenote.example/>Jazz clubs>>12/27/98>>>>",
});

// Object names of the menu actions, which are also the names by which the tests find them.
const char* const kCommands[] = {"mnuFileFind",           "mnuFilePageSetup", "mnuFilePrint",  "mnuSetQuickLink",
                                 "mnuOptionsPreferences", "mnuHelpContents",  "mnuHelpSearch", "mnuHelpAbout"};

// Shows "Blue Note" in the details panel, as a user would pick it.
void ShowBlueNote(App& app) {
  // The category has to be opened first; its bookmark is not listed until then.
  QTest::mouseClick(app.Find<QPushButton>("Cat2"), Qt::LeftButton);
  QTest::mouseClick(app.Find("bookmark2"), Qt::LeftButton);  // the row below "Music"
  // Confirms that the details panel has followed the clicks, since the commands tested afterwards
  // work on the shown bookmark.
  QCOMPARE(app.model.details.txtName.caption, std::string("Blue Note"));
}

// What the next shown form was ("window <view class>"), closing it as the
// user would.
void RecordNextForm(App& app, QString& seen) {
  // Answers one form only and must be set before the command that opens it. The string is held by
  // reference, so it has to outlive the form.
  app.host.ActOnNext([&seen](QDialog& view) {
    seen += QString("window ") + view.metaObject()->className();
    // The fields are optional: a form without them adds just its class name, while the add form
    // also gives its name, address and kind.
    if (auto* name = view.findChild<QLineEdit*>("txtName")) seen += " name=" + name->text();
    if (auto* address = view.findChild<QLineEdit*>("txtAddress")) seen += " address=" + address->text();
    // isVisibleTo asks whether the box would show within the form, so the result does not depend
    // on the form itself being on screen.
    if (auto* more = view.findChild<QCheckBox*>("chkMore")) seen += more->isVisibleTo(&view) ? " more" : " once";
    view.reject();
  });
}

// Hidden windows do not count, so a result of 1 means that a repeated command has not put a second
// search window on the screen.
int VisibleFindWindows() {
  int count = 0;
  for (QWidget* window : QApplication::topLevelWidgets())
    if (qobject_cast<FindBookmarkDialog*>(window) && window->isVisible()) ++count;
  return count;
}

}  // namespace

class MenusWiredTest : public QObject {
  Q_OBJECT
 private slots:
  void everyCommandIsEnabled();
  void eachCommandReachesItsWindowOrPort_data();
  void eachCommandReachesItsWindowOrPort();
  void findAskedForAgainComesToTheFrontWithItsSearch();
  void setAsQuickLinkBindsTheShownBookmark();
  void functionKeysOpenTheirSlotWhateverTheModifiers();
  void trayMenuDrivesTheProgram_data();
  void trayMenuDrivesTheProgram();
  void trayAddPresetsOnlyACategoryTheUserChose();
};

void MenusWiredTest::everyCommandIsEnabled() {
  App app;
  app.UseData(kFile);
  QVERIFY(app.Start());
  for (const char* name : kCommands) {
    auto* action = app.Find<QAction>(name);
    QVERIFY2(action && action->isEnabled(), name);
  }
  // The tray menu's items are not actions of the window; they are kept by the task bar part of the
  // program and looked up there.
  for (const char* name : {"mnuMenuReturntoLS", "mnuFileFindBookmark", "mnuMenuAddBookmark", "mnuMenuExit"}) {
    const TrayMenuItem* item = app.program.taskBar.FindItem(name);
    QVERIFY2(item && item->enabled && item->visible, name);
  }
}

void MenusWiredTest::eachCommandReachesItsWindowOrPort_data() {
  QTest::addColumn<QString>("command");
  QTest::addColumn<QString>("expected");
  QTest::newRow("Find") << "mnuFileFind"
                        << "window linkshelf::FindBookmarkDialog";
  QTest::newRow("Page Setup") << "mnuFilePageSetup"
                              << "page setup";
  // Two things are expected from printing: the finished job, and then the message that tells the
  // user about it.
  QTest::newRow("Print") << "mnuFilePrint" << QString("printed; Linkshelf: ") + kPrintedMessage;
  QTest::newRow("Set as QuickLink") << "mnuSetQuickLink"
                                    << "window linkshelf::QuickLinkDialog";
  QTest::newRow("Preferences") << "mnuOptionsPreferences"
                               << "window linkshelf::PropertiesDialog";
  QTest::newRow("Contents") << "mnuHelpContents"
                            << "help contents";
  QTest::newRow("Search For Help On") << "mnuHelpSearch"
                                      << "help search";
  QTest::newRow("About") << "mnuHelpAbout"
                         << "window linkshelf::AboutDialog";
}

void MenusWiredTest::eachCommandReachesItsWindowOrPort() {
  QFETCH(QString, command);
  QFETCH(QString, expected);
  App app;
  app.UseData(kFile);
  QVERIFY(app.Start());
  ShowBlueNote(app);

  QString seen;
  // Set for every row, also for commands that open no form; in those cases it is simply not
  // called.
  RecordNextForm(app, seen);
  // The message is appended with a leading "; " during the trigger, and "printed" is put in front
  // of it afterwards. Together they give "printed; Linkshelf: ..." as in the table.
  WhenMessage(app.dialogs, [&seen](const QString& message) { seen += "; " + message; });
  app.Find<QAction>(command.toLatin1().constData())->trigger();

  // The records are read after the trigger, and whatever they hold is added to the string. A
  // command that reached a second target as well would therefore not match.
  if (app.printer.pageSetups > 0) seen.prepend("page setup");
  // The last call must be "end", so a job that was begun but not completed does not count as
  // printed.
  if (!app.printer.calls.empty() && app.printer.calls.back() == "end") seen.prepend("printed");
  for (const auto& call : app.help.calls) seen.prepend(QString::fromStdString("help " + call));
  QCOMPARE(seen, expected);
  // No message was left unanswered.
  QCOMPARE(app.dialogs.unanswered.size(), std::size_t{0});
}

void MenusWiredTest::findAskedForAgainComesToTheFrontWithItsSearch() {
  App app;
  app.UseData(kFile);
  QVERIFY(app.Start());
  // The handler types the search but leaves the window open, which the rest of the test relies on.
  WhenShown<FindBookmarkDialog>(app.host, [](FindBookmarkDialog& find) {
    auto* text = find.findChild<QLineEdit*>("txtSrchString");
    QTest::keyClicks(text, "note");
    QTest::keyClick(text, Qt::Key_Return);
  });
  app.Find<QAction>("mnuFileFind")->trigger();
  QCOMPARE(app.program.findPrint.find.entries.size(), std::size_t{1});

  // From the menu again and from the tray: the same window, text and list kept.
  app.Find<QAction>("mnuFileFind")->trigger();
  // Stands in for the user's choice: the popup is given the items and returns the name of the
  // chosen one.
  app.trayIcon.onPopup = [](const std::vector<TrayMenuItem>&) { return std::string("mnuFileFindBookmark"); };
  app.trayIcon.Notify(TrayEvent::RightButton);
  QCOMPARE(VisibleFindWindows(), 1);
  QCOMPARE(app.program.findPrint.find.txtSrchString.caption, std::string("note"));
  QCOMPARE(app.program.findPrint.find.entries.size(), std::size_t{1});
  // Fails if a form or message came up that no handler had been set for.
  QVERIFY(app.Unexpected().empty());
}

void MenusWiredTest::setAsQuickLinkBindsTheShownBookmark() {
  App app;
  app.UseData(kFile);
  QVERIFY(app.Start());
  // No bookmark shown: nothing to bind, no dialog.
  app.Find<QAction>("mnuSetQuickLink")->trigger();
  // With no handler registered, a form that opened here would be listed as unanswered.
  QVERIFY(app.host.unanswered.empty());

  ShowBlueNote(app);
  WhenShown<QuickLinkDialog>(app.host, [](QuickLinkDialog& dialog) {
    // The key's number becomes the name of the setting: F4 stores the address under "4" and the
    // bookmark's name under "4A".
    dialog.findChild<QComboBox*>("cmbKeys")->setEditText("F4");
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
  });
  app.Find<QAction>("mnuSetQuickLink")->trigger();
  QVERIFY(app.Unexpected().empty());
  QCOMPARE(app.registry.GetAppSetting(kAppName, "QuickLinks", "4", ""), std::string("http://bluenote.example/"));
  QCOMPARE(app.registry.GetAppSetting(kAppName, "QuickLinks", "4A", ""), std::string("Blue Note"));
}

void MenusWiredTest::functionKeysOpenTheirSlotWhateverTheModifiers() {
  App app;
  app.UseData(kFile);
  // Saved before Start, with address and name under the same pair of keys that the QuickLink
  // dialog writes.
  app.registry.SaveAppSetting(kAppName, "QuickLinks", "3", "http://three.example/");
  app.registry.SaveAppSetting(kAppName, "QuickLinks", "3A", "Three");
  QVERIFY(app.Start());
  ShowBlueNote(app);
  auto* name = app.Find<QLineEdit>("txtName");
  // With the focus in a text field, the keys reach that field first; they must still open the slot
  // and leave its text alone.
  name->setFocus();
  QTest::keyClick(name, Qt::Key_F3, Qt::ControlModifier | Qt::ShiftModifier);
  QTest::keyClick(name, Qt::Key_F3, Qt::AltModifier);
  QTest::keyClick(name, Qt::Key_F5);  // an empty slot
  // Two entries for the two F3 presses; the press of F5 must add none.
  QCOMPARE(app.shell.opened, (std::vector<std::string>{"http://three.example/", "http://three.example/"}));
  QCOMPARE(name->text(), QString("Blue Note"));
}

void MenusWiredTest::trayMenuDrivesTheProgram_data() {
  QTest::addColumn<QString>("item");
  QTest::addColumn<QString>("expected");
  QTest::newRow("Return to Linkshelf") << "mnuMenuReturntoLS"
                                       << "main shown";
  QTest::newRow("Search") << "mnuFileFindBookmark"
                          << "window linkshelf::FindBookmarkDialog; main hidden";
  // The name and address must come from the open browser page, as no bookmark is selected in this
  // test. "once" means that the box for more than one page is not shown.
  QTest::newRow("Add Bookmark from the browser")
      << "mnuMenuAddBookmark"
      << "window linkshelf::AddBookmarkDialog name=Blue Note address=http://bluenote.example/ once; main hidden";
  QTest::newRow("a QuickLink") << "mnuMenuQuickLink2"
                               << "opened http://two.example/; main hidden";
  QTest::newRow("Exit") << "mnuMenuExit"
                        << "ended";
}

void MenusWiredTest::trayMenuDrivesTheProgram() {
  QFETCH(QString, item);
  QFETCH(QString, expected);
  App app;
  app.UseData(kFile);
  app.registry.SaveAppSetting(kAppName, "QuickLinks", "2", "http://two.example/");
  app.registry.SaveAppSetting(kAppName, "QuickLinks", "2A", "Two");
  // The browser shows up in two places that have to fit together: a window title in the list of
  // windows, and a page with the address in the Firefox result.
  app.windows.windows = {{"Terminal", false}, {"Blue Note \u2014 Mozilla Firefox", false}};
  app.firefox.result.pages = {{"Blue Note", "http://bluenote.example/"}};
  // Started for the tray on a desktop that has one: one icon, the window hidden.
  app.trayIcon.desktopHasTray = true;
  // Does by hand what Start does elsewhere, because the "TB" argument has to be passed. The tray
  // must be marked as present before this.
  app.model.Form_Load({"TB"});
  app.window.Start();
  QVERIFY(app.trayIcon.shown);
  QCOMPARE(app.trayIcon.tip, std::string("Linkshelf"));
  QVERIFY(!app.window.isVisible());

  QString seen;
  RecordNextForm(app, seen);
  const std::string chosen = item.toStdString();
  app.trayIcon.onPopup = [chosen](const std::vector<TrayMenuItem>&) { return chosen; };
  app.trayIcon.Notify(TrayEvent::RightButton);
  // Lets work that was queued by the menu choice run before the state is read.
  QCoreApplication::processEvents();

  for (const auto& address : app.shell.opened) seen += QString::fromStdString("opened " + address);
  // After Exit the main window's state no longer matters; instead the tray icon must be gone.
  if (app.model.unloaded) {
    seen += "ended";
    QVERIFY(!app.trayIcon.shown);
  } else {
    seen += QString(seen.isEmpty() ? "" : "; ") + (app.window.isVisible() ? "main shown" : "main hidden");
  }
  QCOMPARE(seen, expected);
}

// The tray's "Add Bookmark" while the main window is shown: the focus the
// toolkit puts on the first category button is no choice of the user's;
// a click on a category is.
void MenusWiredTest::trayAddPresetsOnlyACategoryTheUserChose() {
  App app;
  app.UseData(kFile);
  // Turns the tray icon on through the setting, so that it is there together with the visible main
  // window.
  app.registry.SaveAppSetting(kAppName, kTBIconKey.section, kTBIconKey.key, "1");
  QVERIFY(app.Start());
  QVERIFY(app.trayIcon.shown);
  QStringList presets;
  // Picks the tray's add item, notes the category the form opens with, and closes the form again
  // without adding anything.
  const auto trayAdd = [&] {
    app.host.ActOnNext([&presets](QDialog& view) {
      presets << view.findChild<QComboBox*>("cmbCategory")->currentText();
      view.reject();
    });
    app.trayIcon.onPopup = [](const std::vector<TrayMenuItem>&) { return std::string("mnuMenuAddBookmark"); };
    app.trayIcon.Notify(TrayEvent::RightButton);
    QCoreApplication::processEvents();
  };
  trayAdd();
  // The click is the one difference between the two calls, so a changed preset can come only from
  // it.
  QTest::mouseClick(app.Find<QPushButton>("Cat2"), Qt::LeftButton);
  trayAdd();
  QCOMPARE(presets, (QStringList{"", "Music"}));
}

QTEST_MAIN(MenusWiredTest)
#include "tst_menus_wired.moc"
