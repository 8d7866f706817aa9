/*
 * Checks the look of the main window: places of controls, framing lines, fixed size, title,
 * headings, menus and the scale from twips to pixels. Most tests build an App, give it bookmark
 * data, start it and then look up widgets by object name. Places are written in twips and turned
 * into pixels by At96Dpi, which holds only for a 96 dpi screen, so initTestCase confirms that
 * first.
 */
#include <QFrame>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include "UiHarness.h"
#include "ui/ViewSupport.h"
#include "ui/widgets/TwipsScale.h"

using namespace linkshelf;
using namespace linkshelf::uitest;

namespace {
// Fifteen categories, so every slot has a caption and the list can scroll.
std::string FifteenCategories() {
  std::string bytes;
  // One heading line for each category, ahead of the "Links-" line that starts the bookmarks.
  for (int i = 1; i <= 15; ++i) bytes += "Category " + std::to_string(i) + "?>>\r\n";
  return bytes + "Links-\r\nCategory 1>>Only>http://only.example/>>>12/01/98>>>>\r\n";
}

// At 96 dpi a pixel is 15 twips; each coordinate is rounded on its own.
QRect At96Dpi(int left, int top, int width, int height) {
  // Width and height are rounded as lengths, not taken from rounded edges. For a top of 610 and a
  // height of 4075 twips this gives 41 and 272 pixels, so the bottom edge is at 313, although 4685
  // twips alone would round to 312.
  auto px = [](int twips) { return qRound(twips / 15.0); };
  return {px(left), px(top), px(width), px(height)};
}
}  // namespace

// A slot ending in _data fills the table for the slot of the same name, which Qt Test then runs
// once for each row.
class MainWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void controlsAtTheirTwipsPlaces_data();
  void controlsAtTheirTwipsPlaces();
  void framingLines_data();
  void framingLines();
  void fixedClientWithoutMaximiseButton();
  void captionNamesTheBookmarkFile();
  void headingsInBoldUnderlinedArial();
  void menuBarShowsTheVisibleMenusWithShortcuts_data();
  void menuBarShowsTheVisibleMenusWithShortcuts();
  void twipsScaleFollowsTheDpi_data();
  void twipsScaleFollowsTheDpi();
};

void MainWindowTest::initTestCase() {
  // A plain widget is enough to learn the screen's resolution, without starting the program.
  QWidget probe;
  // The expected pixel places below are for the offscreen screen's 96 dpi.
  QCOMPARE(probe.logicalDpiX(), 96);
  QCOMPARE(probe.logicalDpiY(), 96);
}

void MainWindowTest::controlsAtTheirTwipsPlaces_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QRect>("place");
  // Rows are 360 twips, or 24 pixels, apart: Cat1 has its top at 720 twips (48 pixels) and Cat11
  // at 4320 (288 pixels).
  for (int n = 1; n <= 11; ++n) {
    QTest::addRow("Cat%d", n) << QString("Cat%1").arg(n) << At96Dpi(240, 720 + 360 * (n - 1), 2895, 255);
  }
  // Bookmark rows are one step lower and indented: bookmark1 has its top at 1080 twips, the same
  // as Cat2. A button and a row thus share each line of the list.
  for (int k = 1; k <= 10; ++k) {
    QTest::addRow("bookmark%d", k) << QString("bookmark%1").arg(k) << At96Dpi(600, 720 + 360 * k, 2535, 255);
  }
  QTest::newRow("VScroll1") << "VScroll1" << At96Dpi(3240, 610, 255, 4075);
  QTest::newRow("lblBookmarkHead") << "lblBookmarkHead" << At96Dpi(240, 240, 3135, 255);
  QTest::newRow("lblDetailHead") << "lblDetailHead" << At96Dpi(3600, 240, 3255, 255);
  QTest::newRow("txtName") << "txtName" << At96Dpi(4200, 840, 2655, 285);
  QTest::newRow("txtAddress") << "txtAddress" << At96Dpi(4320, 1200, 2535, 285);
  QTest::newRow("txtDescription") << "txtDescription" << At96Dpi(4560, 1560, 2295, 885);
  QTest::newRow("txtLstVisit") << "txtLstVisit" << At96Dpi(4440, 2760, 1575, 285);
  QTest::newRow("txtAdditionDate") << "txtAdditionDate" << At96Dpi(4800, 3120, 1455, 285);
  QTest::newRow("btnGo") << "btnGo" << At96Dpi(4440, 3840, 1575, 495);
}

void MainWindowTest::controlsAtTheirTwipsPlaces() {
  QFETCH(QString, name);
  QFETCH(QRect, place);
  App app;
  app.UseData(FifteenCategories());
  QVERIFY(app.Start());
  // Looked up as a plain QWidget because the names in the table belong to controls of different
  // classes.
  QWidget* control = app.window.findChild<QWidget*>(name);
  QVERIFY2(control, qPrintable(name));
  QCOMPARE(control->geometry(), place);
  // A geometry is relative to the parent, so the expected place means something only if the parent
  // is the central widget.
  QCOMPARE(control->parentWidget(), app.window.centralWidget());
}

void MainWindowTest::framingLines_data() {
  QTest::addColumn<QString>("name");
  // Each line is given by its two end points; its length comes from their difference.
  QTest::addColumn<QLine>("line");  // in twips
  QTest::newRow("between the halves") << "Line1" << QLine(3480, 120, 3480, 4680);
  QTest::newRow("under the headings") << "Line2" << QLine(120, 600, 6960, 600);
  QTest::newRow("top") << "Line3" << QLine(120, 120, 6960, 120);
  QTest::newRow("left") << "Line4" << QLine(120, 120, 120, 4680);
  QTest::newRow("right") << "Line5" << QLine(6960, 120, 6960, 4680);
  QTest::newRow("list bottom") << "Line6" << QLine(120, 4680, 6960, 4680);
}

void MainWindowTest::framingLines() {
  QFETCH(QString, name);
  QFETCH(QLine, line);
  App app;
  app.UseData("Links-\r\n");
  QVERIFY(app.Start());
  auto* frame = app.window.findChild<QFrame*>(name);
  QVERIFY2(frame, qPrintable(name));
  QVERIFY(frame->isVisible());
  const QRect g = frame->geometry();
  // One of the two sizes is 0 here, as a line has no thickness in twips. Line1, from 120 to 4680,
  // is 304 pixels high.
  const QRect expected = At96Dpi(line.x1(), line.y1(), line.dx(), line.dy());
  if (line.dy() == 0) {
    QCOMPARE(frame->frameShape(), QFrame::HLine);
    QCOMPARE(g.left(), expected.left());
    QCOMPARE(g.width(), expected.width());
    // Position along the line and length must match exactly, but the frame may be one or two
    // pixels thick as long as it covers the expected one. A line due at 40 may thus start at 39 if
    // it is two high.
    QVERIFY2(g.top() <= expected.top() && g.bottom() >= expected.top() && g.height() <= 2, qPrintable(name));
  } else {
    QCOMPARE(frame->frameShape(), QFrame::VLine);
    QCOMPARE(g.top(), expected.top());
    QCOMPARE(g.height(), expected.height());
    QVERIFY2(g.left() <= expected.left() && g.right() >= expected.left() && g.width() <= 2, qPrintable(name));
  }
}

void MainWindowTest::fixedClientWithoutMaximiseButton() {
  App app;
  app.UseData("Links-\r\n");
  QVERIFY(app.Start());
  // 7140 x 4815 twips of client area.
  QCOMPARE(app.window.centralWidget()->size(), QSize(476, 321));
  // Equal smallest and largest sizes are what keep the user from resizing the window.
  QCOMPARE(app.window.minimumSize(), app.window.maximumSize());
  QVERIFY(!(app.window.windowFlags() & Qt::WindowMaximizeButtonHint));
  QVERIFY(app.window.windowFlags() & Qt::WindowMinimizeButtonHint);

  // Asking for another size leaves the client as it is; minimising and
  // restoring go through the window system.
  app.window.resize(800, 600);
  QCOMPARE(app.window.centralWidget()->size(), QSize(476, 321));
  app.window.showMinimized();
  // The window state changes through events, so this waits for it instead of reading it once.
  QTRY_VERIFY(app.window.isMinimized());
  app.window.showNormal();
  QTRY_VERIFY(!app.window.isMinimized());
  QCOMPARE(app.window.centralWidget()->size(), QSize(476, 321));
}

void MainWindowTest::captionNamesTheBookmarkFile() {
  App app;
  app.UseData("Links-\r\n");
  // Stored before Start, so that the name is already there when the program loads its settings.
  app.registry.SaveAppSetting(kAppName, kSettings, "BookmarkFile", "my.bkm");
  QVERIFY(app.Start());
  QCOMPARE(app.window.windowTitle(), QString("Linkshelf - my.bkm"));
}

void MainWindowTest::headingsInBoldUnderlinedArial() {
  App app;
  app.UseData("Links-\r\n");
  QVERIFY(app.Start());
  for (const char* name : {"lblBookmarkHead", "lblDetailHead"}) {
    auto* heading = app.Find<QLabel>(name);
    QVERIFY2(heading, name);
    const QFont font = heading->font();
    QCOMPARE(font.family(), QString("Arial"));
    QCOMPARE(font.pointSizeF(), 8.25);
    QVERIFY(font.bold());
    QVERIFY(font.underline());
  }
  QCOMPARE(app.Find<QLabel>("lblBookmarkHead")->text(), QString("Bookmarks"));
  QCOMPARE(app.Find<QLabel>("lblDetailHead")->text(), QString("Details"));
  // This label exists but must stay hidden, which is why it is looked up and not expected to be
  // missing.
  QVERIFY(!app.Find<QLabel>("lblBookmarkClipBoard")->isVisible());
}

void MainWindowTest::menuBarShowsTheVisibleMenusWithShortcuts_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QKeySequence>("shortcut");
  QTest::newRow("add") << "mnuAddBookmark"
                       << "Add Bookmark" << QKeySequence(Qt::CTRL | Qt::Key_B);
  QTest::newRow("delete bookmark") << "mnuDeleteBookmark"
                                   << "Delete Bookmark" << QKeySequence(Qt::Key_Delete);
  QTest::newRow("delete category") << "mnuDeleteCategory"
                                   << "Delete Category" << QKeySequence(Qt::SHIFT | Qt::Key_Delete);
  QTest::newRow("quicklink") << "mnuSetQuickLink"
                             << "Set as QuickLink" << QKeySequence(Qt::CTRL | Qt::Key_L);
  // The one row without a shortcut; the "&" marks the letter for keyboard use in the open menu.
  QTest::newRow("exit") << "mnuFileExit"
                        << "E&xit" << QKeySequence();
}

void MainWindowTest::menuBarShowsTheVisibleMenusWithShortcuts() {
  QFETCH(QString, name);
  QFETCH(QString, caption);
  QFETCH(QKeySequence, shortcut);
  App app;
  app.UseData("Links-\r\n");
  QVERIFY(app.Start());

  // Menus that exist in the bar but are hidden are left out, so the comparison is with what the
  // user sees.
  QStringList bar;
  for (QAction* menu : app.window.menuBar()->actions()) {
    if (menu->isVisible()) bar << menu->text();
  }
  // The popup menus are not in the bar.
  QCOMPARE(bar, QStringList({"&File", "&Options", "&Help"}));

  auto* action = app.window.findChild<QAction*>(name);
  QVERIFY2(action, qPrintable(name));
  QCOMPARE(action->text(), caption);
  QCOMPARE(action->shortcut(), shortcut);
  // Whether an action is enabled is compared with the model's menu item, not with a fixed value,
  // so the test holds for whatever state the model starts in.
  const MenuItem* item = app.model.FindMenu(name.toStdString());
  QVERIFY(item);
  QCOMPARE(action->isEnabled(), item->enabled);
}

void MainWindowTest::twipsScaleFollowsTheDpi_data() {
  QTest::addColumn<int>("dpi");
  QTest::addColumn<int>("twips");
  QTest::addColumn<int>("pixels");
  // There are 1440 twips to the inch, so pixels are twips * dpi / 1440: 720 * 96 / 1440 is 48.
  QTest::newRow("96 dpi, exact") << 96 << 720 << 48;
  QTest::newRow("96 dpi, rounds down") << 96 << 610 << 41;
  QTest::newRow("96 dpi, rounds up") << 96 << 4075 << 272;
  QTest::newRow("96 dpi, just over half rounds up") << 96 << 8 << 1;
  QTest::newRow("120 dpi") << 120 << 7140 << 595;
  QTest::newRow("192 dpi") << 192 << 255 << 34;
  // Exactly half a pixel: 4815 * 144 / 1440 is 481.5, which has to go up to 482.
  QTest::newRow("144 dpi, client height") << 144 << 4815 << 482;
}

// The way back may miss by half a pixel plus one twip. At 96 dpi that is 15 / 2 + 1, or 8 in whole
// numbers; 610 twips become 41 pixels, which stand for 615, 5 away.
void MainWindowTest::twipsScaleFollowsTheDpi() {
  QFETCH(int, dpi);
  QFETCH(int, twips);
  QFETCH(int, pixels);
  const TwipsScale scale(dpi, dpi);
  QCOMPARE(scale.X(twips), pixels);
  QCOMPARE(scale.Y(twips), pixels);
  // Back to twips: within half a pixel of where it started.
  QVERIFY(std::abs(scale.TwipsX(pixels) - twips) <= 1440 / dpi / 2 + 1);
}

QTEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
