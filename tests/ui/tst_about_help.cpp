/*
 * Runs the real About box, help window and tray icon under Qt Test, with recorders standing in for
 * the shell, the message boxes and other programs. The About cases make a frmAbout over those
 * recorders, load it, and only then lay an AboutDialog over it. The help cases open a HelpViewer
 * and work its list, search field and browser, or read the pages straight from HelpWindow's static
 * functions. Two cases also build the whole uitest::App, for the application's icon and for the
 * captions of its menus and forms. Each case makes its own models and views.
 */
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>

#include <algorithm>
#include <map>

#include "UiHarness.h"
#include "fakes/FakePorts.h"
#include "forms/dialogs/frmAbout.h"
#include "forms/dialogs/frmChngDirectory.h"
#include "forms/dialogs/frmProp.h"
#include "forms/dialogs/frmQuickLink.h"
#include "forms/main/MenuTable.h"
#include "platform/linux/ProgramIcon.h"
#include "platform/linux/QtTrayIcon.h"
#include "ui/AboutDialog.h"
#include "ui/HelpWindow.h"

using namespace linkshelf;

namespace {

// Both calls fail, so the About box's system information button ends in its "unavailable" message
// whichever of them it tries, and no test starts a program on the machine.
class NoPrograms final : public Programs {
 public:
  std::optional<std::string> Find(const std::string&) override { return std::nullopt; }
  ActionResult Start(const std::vector<std::string>&) override { return ActionResult::Fail("none"); }
};

// What the user reads on a menu item: without the access key's "&" and
// the dots that say a window follows.
QString Shown(const std::string& caption) {
  // "&Print..." becomes "Print". Each "&" goes, a doubled one too, and only three plain dots at
  // the very end are cut.
  QString text = QString::fromStdString(caption).remove('&');
  if (text.endsWith("...")) text.chop(3);
  return text;
}

// Depth first: an item's caption comes before those of its sub-items. An item without a caption
// adds nothing, but its sub-items are still walked. The list is appended to, not cleared, so calls
// can be chained on one list.
void CollectCaptions(const std::vector<MenuItem>& items, QStringList& out) {
  for (const auto& item : items) {
    if (!item.caption.empty()) out << Shown(item.caption);
    CollectCaptions(item.items, out);
  }
}

// Titles keep the list's row order, so an index found here can be passed back to setCurrentRow.
QStringList Titles(const QListWidget& list) {
  QStringList titles;
  for (int i = 0; i < list.count(); ++i) titles << list.item(i)->text();
  return titles;
}

}  // namespace

class AboutHelpTest : public QObject {
  Q_OBJECT
 private slots:
  void aboutShowsVersionAndOpensTheSite();
  void escClosesTheAboutBox();
  void theWindowsTrayAndAboutShowTheProgramsOneIcon();
  void everyHelpLinkLeadsToAPage();
  void contentsListsEveryPage();
  void everyPageFitsTheWindowsWidth();
  void searchFindsPagesByTheirWords();
  void everyCommandAndWindowIsInTheHelp();
};

void AboutHelpTest::aboutShowsVersionAndOpensTheSite() {
  // The recorders come before the model and the view so that they are destroyed after them; the
  // clicks below still write into them.
  fakes::RecordingShell shell;
  fakes::RecordingDialogs dialogs;
  NoPrograms programs;
  frmAbout model(shell, dialogs, programs);
  model.Form_Load();
  AboutDialog view(model);
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  const TwipsScale scale(view);
  // The expected size goes through a scale built on this view, not through fixed pixels, so the
  // check does not depend on one screen resolution.
  QCOMPARE(view.size(), scale.Size(5655, 4875));
  QCOMPARE(view.windowTitle(), QString("About Linkshelf"));
  QCOMPARE(view.findChild<QLabel*>("lblVersion")->text(), QString("Version 1.0.0"));
  auto* link = view.findChild<QLabel*>("lblQuillmoor");
  QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
  QTest::mouseClick(link, Qt::LeftButton);
  // The whole list is compared: the site is opened exactly once, and loading or showing the form
  // opens nothing.
  QCOMPARE(shell.opened, std::vector<std::string>{kMakerSite});
  // NoPrograms finds nothing to start, so this click has to end in one message and no more.
  QTest::mouseClick(view.findChild<QPushButton*>("cmdSysInfo"), Qt::LeftButton);
  QCOMPARE(dialogs.messages.size(), std::size_t{1});
  QCOMPARE(dialogs.messages[0].text, std::string("System Information Is Unavailable At This Time"));
}

void AboutHelpTest::theWindowsTrayAndAboutShowTheProgramsOneIcon() {
  // The reference picture. QIcon has no comparison of its own, so every place below is asked for
  // the same 32 by 32 size and compared pixel by pixel.
  const QImage expected = ProgramIcon().pixmap(32, 32).toImage();
  QVERIFY(!expected.isNull());
  // Drawn from the SVG: opaque where the shelf is, clear in the corners.
  QCOMPARE(expected.pixelColor(expected.width() / 2, expected.height() * 53 / 64).alpha(), 255);
  // Positions are fractions of the image because a scaled screen can give a pixmap larger than 32.
  // At 32 by 32 the opaque point above is x 16, y 32 * 53 / 64 = 26 in whole numbers.
  QCOMPARE(expected.pixelColor(0, 0).alpha(), 0);

  // The test sets no application icon itself; the next check rests on building the App having done
  // so.
  uitest::App app;
  QCOMPARE(QApplication::windowIcon().pixmap(32, 32).toImage(), expected);

  fakes::RecordingShell shell;
  fakes::RecordingDialogs dialogs;
  NoPrograms programs;
  frmAbout model(shell, dialogs, programs);
  model.Form_Load();
  AboutDialog view(model);
  QCOMPARE(view.findChild<QLabel*>("picIcon")->pixmap().toImage(), expected);

  // The real tray class, not the fake inside App. The pointer is checked first because a failed
  // QVERIFY leaves the test before the null icon would be used.
  QtTrayIcon tray;
  tray.ShowIcon("Linkshelf");
  QVERIFY(tray.Icon() != nullptr);
  QCOMPARE(tray.Icon()->icon().pixmap(32, 32).toImage(), expected);
}

void AboutHelpTest::escClosesTheAboutBox() {
  fakes::RecordingShell shell;
  fakes::RecordingDialogs dialogs;
  NoPrograms programs;
  frmAbout model(shell, dialogs, programs);
  model.Form_Load();
  AboutDialog view(model);
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  QTest::keyClick(&view, Qt::Key_Escape);
  // Both sides count: Esc has to reach the model, and the view has to disappear with it.
  QVERIFY(model.closed);
  QVERIFY(!view.isVisible());
}

// Every page named in a link of any page is shipped, and every shipped page
// is reachable from the contents.
void AboutHelpTest::everyHelpLinkLeadsToAPage() {
  QVERIFY(HelpWindow::PagesAvailable());
  const auto pages = HelpWindow::LoadPages();
  // Guards the loops below, which would pass without checking anything if no page were loaded.
  QVERIFY(pages.size() > 10);
  // The value must run from quote to quote without "#" or ":". So "tray.html" is captured, while
  // "#top", "tray.html#top" and addresses with a scheme are passed over. Matching src as well
  // covers the pictures. The "re" delimiter is needed because the pattern itself contains a
  // bracket followed by a quote, which would end a plain raw string.
  static const QRegularExpression href(R"re((?:href|src)="([^"#:]+)")re");
  for (const auto& page : pages) {
    QFile file(":/help/" + page.file);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(page.file));
    QVERIFY2(!page.text.trimmed().isEmpty(), qPrintable(page.file));
    const QString html = QString::fromUtf8(file.readAll());
    for (auto it = href.globalMatch(html); it.hasNext();) {
      const QString target = it.next().captured(1);
      QVERIFY2(QFile::exists(":/help/" + target), qPrintable(page.file + " links to " + target));
    }
  }
  // The other direction: a page added to the resources but left out of the contents list fails
  // here, though no link is broken.
  for (const QString& shipped : QDir(":/help").entryList({"*.html"})) {
    const bool listed = std::any_of(pages.begin(), pages.end(), [&](const auto& p) { return p.file == shipped; });
    QVERIFY2(listed, qPrintable(shipped + " is not in the contents"));
  }
}

void AboutHelpTest::contentsListsEveryPage() {
  HelpViewer help;
  QVERIFY(help.ShowContents());
  HelpWindow* window = help.window();
  QVERIFY(window && window->isVisible());
  const QStringList titles = Titles(*window->list());
  // One row for each loaded page. The names below are only a sample, so a renamed page shows up by
  // its title.
  QCOMPARE(titles.size(), static_cast<int>(HelpWindow::LoadPages().size()));
  for (const char* title : {"Contents", "The main window", "Preferences", "QuickLinks", "About Linkshelf"})
    QVERIFY2(titles.contains(title), title);
  QVERIFY(window->browser()->toPlainText().contains("Linkshelf Help"));

  // Selecting a row has to load its page at once, since the browser's text is read without
  // waiting.
  window->list()->setCurrentRow(static_cast<int>(titles.indexOf("Preferences")));
  QVERIFY(window->browser()->toPlainText().contains("Enable Desktop Shortcut"));
  // Following a link in the page moves the list along.
  window->browser()->setSource(QUrl("qrc:/help/tray.html"));
  QCOMPARE(window->list()->currentItem()->text(), QString("The Task Bar Icon"));
}

// The pictures are screenshots of real windows: one wider than the page
// pane hides its right side behind a scroll bar, and the contents page's
// full-size picture of the help window looked like a second window inside it.
void AboutHelpTest::everyPageFitsTheWindowsWidth() {
  HelpViewer help;
  QVERIFY(help.ShowContents());
  HelpWindow* window = help.window();
  QVERIFY(QTest::qWaitForWindowExposed(window));
  const int listed = window->list()->count();
  for (int row = 0; row < listed; ++row) {
    window->list()->setCurrentRow(row);
    // Lets the new page be laid out first; the scroll bar's range could otherwise still belong to
    // the page before. A maximum of 0 means there is nothing to scroll to sideways.
    QApplication::processEvents();
    const QString page = window->list()->item(row)->text();
    QVERIFY2(window->browser()->horizontalScrollBar()->maximum() == 0, qPrintable(page + " is wider than its pane"));
  }
}

void AboutHelpTest::searchFindsPagesByTheirWords() {
  HelpViewer help;
  QVERIFY(help.ShowSearch());
  HelpWindow* window = help.window();
  QVERIFY(QTest::qWaitForWindowExposed(window));
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(window->searchField()));

  // Each query maps to one page that must be among the results; other pages may be found too. The
  // key is the query, so a second entry with the same query would be dropped silently.
  const std::map<QString, QString> cases{
      {"!SEARCH!", "Preferences"},
      {"f12 key", "QuickLinks"},
      {"Netscape folder", "Importing and exporting"},
      {"hardinfo", "About Linkshelf"},
      {"drop link category button", "Adding bookmarks"},
      {"drop link", "Importing and exporting"},
      {"Firefox address", "Adding the page your browser shows"},
      {"Chromium", "Adding the page your browser shows"},
      {"PDF", "Printing"},
      {".local/share/linkshelf/Favorites", "Importing and exporting"},
      {"file manager favorites", "Importing and exporting"},
      {"F5 QuickLinks menu", "The Task Bar Icon"},
      {"default .bkm", "Preferences"},
  };
  for (const auto& [query, page] : cases) {
    window->searchField()->setText(query);
    QVERIFY2(Titles(*window->list()).contains(page), qPrintable(query));
  }
  // The first word is known to the help and the second is on no page, so an empty list shows that
  // every word has to match, not just one.
  window->searchField()->setText("preferences  zzqxy");
  QCOMPARE(window->list()->count(), 0);
  window->searchField()->setText("Task Bar Icon");
  // Return in the search field has to choose a result and show its page, without a click in the
  // list.
  QTest::keyClick(window->searchField(), Qt::Key_Return);
  QVERIFY(window->list()->currentItem());
  QVERIFY(window->browser()->toPlainText().contains("Task Bar Icon", Qt::CaseInsensitive));
  // An empty query is no filter: every page is listed again.
  window->searchField()->clear();
  QCOMPARE(window->list()->count(), static_cast<int>(HelpWindow::LoadPages().size()));
}

// The help's search finds every menu command and every window by the words
// the user sees on it, on a page that holds them as one phrase.
void AboutHelpTest::everyCommandAndWindowIsInTheHelp() {
  QStringList captions;
  // Only the menu bar's captions pass through Shown. Those added later go in as they stand and
  // must be in the help letter for letter, apart from case.
  CollectCaptions(MenuTable::MainMenus().bar, captions);
  uitest::App app;
  // The tray's own menu as its model lists it; the QuickLink entries within are the user's.
  for (const TrayMenuItem& item : app.program.taskBar.mnuPopMenu)
    if (!item.caption.empty()) captions << QString::fromStdString(item.caption);
  // Two known captions prove that the lists were really gathered; with none, the loop at the end
  // would have nothing to fail on.
  QVERIFY(captions.contains("Set as QuickLink") && captions.contains("Return to Linkshelf"));

  fakes::RecordingShell shell;
  fakes::RecordingDialogs dialogs;
  NoPrograms programs;
  fakes::FakeTray tray;
  // The forms made here live only until the end of this statement, which is enough because their
  // captions are copied into the list. The help window's title is written out by hand.
  captions << QString::fromStdString(app.model.Caption) << QString::fromStdString(app.model.AddBookmarkForm().Caption)
           << QString::fromStdString(app.program.findPrint.find.Caption)
           << QString::fromStdString(app.program.favorites.ImportForm().Caption)
           << QString::fromStdString(frmAbout(shell, dialogs, programs).Caption)
           << QString::fromStdString(frmChngDirectory(app.registry, dialogs, app.volumes).Caption)
           << QString::fromStdString(frmQuickLink(app.program.quickLinks, dialogs, "", "").Caption) << "Linkshelf Help";
  // Kept in a variable, unlike the forms above, because the loop below reads its controls through
  // pointers.
  frmProp properties({app.registry, dialogs, tray, app.shortcuts, {}});
  captions << QString::fromStdString(properties.Caption);
  for (const auto* control : {&properties.lblTBIcon, &properties.lblShortcut, &properties.lblStartUp,
                              &properties.lblFileType, &properties.cmdChangeDir})
    captions << QString::fromStdString(control->caption);

  const auto pages = HelpWindow::LoadPages();
  for (const QString& caption : captions) {
    // The results are pointers to pages, so the loaded pages stay in a variable that outlives
    // them.
    const auto found = HelpWindow::Search(pages, caption);
    // Finding the words scattered over a page is not enough. simplified() turns line breaks and
    // runs of spaces into single spaces, so a caption wrapped over two lines of the page still
    // counts as one phrase.
    const bool asPhrase = std::any_of(found.begin(), found.end(), [&](const HelpWindow::Page* page) {
      return page->text.simplified().contains(caption, Qt::CaseInsensitive);
    });
    QVERIFY2(asPhrase, qPrintable(caption));
  }
}

// Makes the QApplication and runs the private slots. The moc file has to be included after it
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(AboutHelpTest)
#include "tst_about_help.moc"
