/*
 * Rearranges bookmarks in the main window by dragging, with Alt and the arrow keys, and with the
 * sort command, then compares the rows shown or the data file. Each case writes a small file,
 * starts the App, opens the first category by clicking Cat1 and acts on its rows. The two halves
 * of a drag are tested apart: dragHook catches what a row would carry, while the drop cases take
 * RowDragData and deliver it through DragAndDrop, so no system drag runs. Changes are awaited with
 * QTRY_COMPARE before the next step builds on them.
 */
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <memory>
#include <string>

#include "UiHarness.h"

using namespace linkshelf;
using namespace linkshelf::uitest;

namespace {

std::string R(const std::string& category, const std::string& name) {
  return category + ">>" + name + ">http://" + name + ".example/>>>1/1/99>>>>";
}

// Goal sits between the News records on purpose. News shows Alpha, Beta and Gamma as rows 1 to 3,
// but they are records 1, 3 and 4 of the file, so code that mistakes a row number for a record's
// place is caught.
const std::string kStart = "News?>>\r\nSport?>>\r\nLinks-\r\n" + R("News", "Alpha") + "\r\n" + R("Sport", "Goal") +
                           "\r\n" + R("News", "Beta") + "\r\n" + R("News", "Gamma") + "\r\n";

// Delivers a drag from this window that enters and drops on `target` at
// `at`, as the window system does; true when the target accepted it.
bool DragAndDrop(QWidget& target, QMimeData& mime, QPoint at, Qt::KeyboardModifiers keys = Qt::NoModifier) {
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, keys);
  QApplication::sendEvent(&target, &enter);
  // No drop follows a refused entry, so false can mean a refusal at either stage. Events are sent
  // directly and handled before sendEvent returns; the caller keeps the mime data, and the point
  // is in the target's own coordinates.
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, keys);
  QApplication::sendEvent(&target, &drop);
  return drop.isAccepted();
}

}  // namespace

class ArrangeTest : public QObject {
  Q_OBJECT
 private slots:
  void aRowDragCarriesTheBookmarkAsALink();
  // Qt Test calls the slot ending in _data first and then runs the slot of the same name once for
  // each row it made.
  void aRowDroppedOnAnotherButtonMovesOrCopies_data();
  void aRowDroppedOnAnotherButtonMovesOrCopies();
  void aRowDroppedBetweenRowsIsPutThere();
  void altUpMovesTheSelectedBookmarkAndSortSortsTheCategory();
  void aMovedBookmarkStaysSelectedBelowTheRowsShown();
};

void ArrangeTest::aRowDragCarriesTheBookmarkAsALink() {
  App app;
  app.UseData(kStart);
  QVERIFY(app.Start());
  QTest::mouseClick(app.Find<QPushButton>("Cat1"), Qt::LeftButton);
  std::unique_ptr<QMimeData> carried;
  // Copies every format, so the checks below do not depend on how long the window keeps its own
  // object.
  app.window.dragHook = [&](QMimeData* mime) {
    carried = std::make_unique<QMimeData>();
    for (const QString& format : mime->formats()) carried->setData(format, mime->data(format));
  };
  auto* row = app.Find<QWidget>("bookmark2");
  QTest::mousePress(row, Qt::LeftButton, {}, QPoint(5, 5));
  // A drag begins only once the pointer has gone the platform's start distance; three times that
  // is surely past it.
  QTest::mouseMove(row, QPoint(5 + 3 * QApplication::startDragDistance(), 5));
  QTest::mouseRelease(row, Qt::LeftButton, {}, QPoint(5 + 3 * QApplication::startDragDistance(), 5));
  // Still null if the hook was never called, that is, if the mouse movement started no drag.
  QVERIFY(carried);
  // The list of links is read through URLs, which write a host in small letters.
  QCOMPARE(carried->data("text/uri-list"), QByteArray("http://beta.example/\r\n"));
  QCOMPARE(carried->text(), QString("http://Beta.example/"));
  // This format is UTF-16 text, two bytes to a unit, hence the halved size. It holds the address,
  // a line break and the title.
  const QByteArray moz = carried->data("text/x-moz-url");
  QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t*>(moz.constData()), moz.size() / 2),
           QString("http://Beta.example/\nBeta"));
  QCOMPARE(app.Data(), kStart);  // a drag that went nowhere changes nothing
}

void ArrangeTest::aRowDroppedOnAnotherButtonMovesOrCopies_data() {
  QTest::addColumn<QString>("button");
  QTest::addColumn<bool>("ctrl");
  QTest::addColumn<QString>("file");
  // Beta's record with only its category changed; the address and the date go along untouched.
  const std::string moved = "Sport>>Beta>http://Beta.example/>>>1/1/99>>>>";
  // Beta leaves its place between Goal and Gamma and comes back as the last record, after which
  // the file ends with an empty line.
  QTest::newRow("moved") << "Cat2" << false
                         << QString::fromStdString("News?>>\r\nSport?>>\r\nLinks-\r\n" + R("News", "Alpha") + "\r\n" +
                                                   R("Sport", "Goal") + "\r\n" + R("News", "Gamma") + "\r\n" + moved +
                                                   "\r\n\r\n");
  // A copy leaves all of kStart as it was and adds the new record at the end, here without the
  // extra empty line.
  QTest::newRow("copied with Ctrl") << "Cat2" << true << QString::fromStdString(kStart + moved + "\r\n");
}

void ArrangeTest::aRowDroppedOnAnotherButtonMovesOrCopies() {
  QFETCH(QString, button);
  QFETCH(bool, ctrl);
  QFETCH(QString, file);
  App app;
  app.UseData(kStart);
  QVERIFY(app.Start());
  QTest::mouseClick(app.Find<QPushButton>("Cat1"), Qt::LeftButton);
  // Rows count from 1, so this is Beta. The window hands over a plain pointer, which the test has
  // to delete.
  std::unique_ptr<QMimeData> mime(app.window.RowDragData(2));
  QVERIFY(mime);
  auto* target = app.Find<QPushButton>(qPrintable(button));
  // Ctrl alone decides between the two cases; the drag offers both copy and move each time.
  QVERIFY(DragAndDrop(*target, *mime, target->rect().center(), ctrl ? Qt::ControlModifier : Qt::NoModifier));
  QTRY_COMPARE(QString::fromStdString(app.Data()), file);
  QVERIFY(app.Unexpected().empty());
  // Its own category's button does not take it.
  std::unique_ptr<QMimeData> again(app.window.RowDragData(1));
  QVERIFY(again);
  auto* own = app.Find<QPushButton>("Cat1");
  QVERIFY(!DragAndDrop(*own, *again, own->rect().center()));
}

void ArrangeTest::aRowDroppedBetweenRowsIsPutThere() {
  App app;
  app.UseData(kStart);
  QVERIFY(app.Start());
  QTest::mouseClick(app.Find<QPushButton>("Cat1"), Qt::LeftButton);
  std::unique_ptr<QMimeData> mime(app.window.RowDragData(3));  // Gamma
  auto* first = app.Find<QWidget>("bookmark1");
  QVERIFY(DragAndDrop(*first, *mime, QPoint(5, 1)));  // the upper half of Alpha's row
  // Gamma's record goes directly before Alpha's, and the other three keep their order, the Sport
  // record among them.
  const std::string expected = "News?>>\r\nSport?>>\r\nLinks-\r\n" + R("News", "Gamma") + "\r\n" + R("News", "Alpha") +
                               "\r\n" + R("Sport", "Goal") + "\r\n" + R("News", "Beta") + "\r\n\r\n";
  QTRY_COMPARE(app.Data(), expected);
  QCOMPARE(app.Find<QLabel>("bookmark1")->text(), QString("Gamma"));
  // In the gap between rows 2 and 3 (Alpha and Beta), on the client area.
  std::unique_ptr<QMimeData> gamma(app.window.RowDragData(1));
  // The rows now read Gamma, Alpha, Beta, so row 1 is Gamma and row 3 is Beta. The drop point lies
  // two pixels above row 3, in no row at all.
  auto* client = app.Find<QWidget>("client");
  auto* third = app.Find<QWidget>("bookmark3");
  QVERIFY(DragAndDrop(*client, *gamma, QPoint(third->geometry().left() + 5, third->geometry().top() - 2)));
  // Gamma lands directly before Beta, the row below the gap, and so after Goal, which the News
  // list does not show.
  const std::string inGap = "News?>>\r\nSport?>>\r\nLinks-\r\n" + R("News", "Alpha") + "\r\n" + R("Sport", "Goal") +
                            "\r\n" + R("News", "Gamma") + "\r\n" + R("News", "Beta") + "\r\n\r\n";
  QTRY_COMPARE(app.Data(), inGap);
  // Links from elsewhere are not rows: a row takes no other drop.
  QMimeData link;
  // A dragged row carries text/uri-list too, so that format alone must not be enough for a row to
  // accept the drop.
  link.setData("text/uri-list", "http://elsewhere.example/\r\n");
  QVERIFY(!DragAndDrop(*first, link, QPoint(5, 1)));
}

void ArrangeTest::altUpMovesTheSelectedBookmarkAndSortSortsTheCategory() {
  App app;
  app.UseData("News?>>\r\nLinks-\r\n" + R("News", "b") + "\r\n" + R("News", "c") + "\r\n" + R("News", "a") + "\r\n");
  QVERIFY(app.Start());
  QTest::mouseClick(app.Find<QPushButton>("Cat1"), Qt::LeftButton);
  QTest::mouseClick(app.Find<QWidget>("bookmark3"), Qt::LeftButton, {}, QPoint(5, 5));
  // One key press moves the bookmark one row. Waiting for the label before the next press makes
  // sure that it acts on the new order. There is no second click: the selection has to travel with
  // "a".
  QTest::keyClick(&app.window, Qt::Key_Up, Qt::AltModifier);
  QTRY_COMPARE(app.Find<QLabel>("bookmark2")->text(), QString("a"));
  QTest::keyClick(&app.window, Qt::Key_Up, Qt::AltModifier);
  QTRY_COMPARE(app.Find<QLabel>("bookmark1")->text(), QString("a"));
  QCOMPARE(app.Data(),
           "News?>>\r\nLinks-\r\n" + R("News", "a") + "\r\n" + R("News", "b") + "\r\n" + R("News", "c") + "\r\n\r\n");
  // Shuffled back with the keys, then sorted from the menu.
  QTest::keyClick(&app.window, Qt::Key_Down, Qt::AltModifier);
  QTRY_COMPARE(app.Find<QLabel>("bookmark2")->text(), QString("a"));
  auto* sort = app.window.findChild<QAction*>("mnuSortCategory");
  QVERIFY(sort && sort->isEnabled());
  sort->trigger();
  // The order before sorting is b, a, c. With "a" first and "c" last, "b" can only be in the
  // middle.
  QTRY_COMPARE(app.Find<QLabel>("bookmark1")->text(), QString("a"));
  QCOMPARE(app.Find<QLabel>("bookmark3")->text(), QString("c"));
  QVERIFY(app.Unexpected().empty());
}

// Twelve bookmarks, ten rows: Alt+Down on the last row takes the bookmark
// out of sight, and the list follows it.
void ArrangeTest::aMovedBookmarkStaysSelectedBelowTheRowsShown() {
  std::string data = "News?>>\r\nLinks-\r\n";
  // Two digits in every name, b01 to b12, keep the expected rows easy to read.
  for (int i = 1; i <= 12; ++i) data += R("News", QString::asprintf("b%02d", i).toStdString()) + "\r\n";
  App app;
  app.UseData(data);
  QVERIFY(app.Start());
  QTest::mouseClick(app.Find<QPushButton>("Cat1"), Qt::LeftButton);
  QTest::mouseClick(app.Find<QWidget>("bookmark10"), Qt::LeftButton, {}, QPoint(5, 5));
  QCOMPARE(app.Find<QLineEdit>("txtName")->text(), QString("b10"));
  // The ten visible rows as one string, so that a single comparison shows the whole list when it
  // fails.
  const auto shown = [&] {
    QStringList rows;
    for (int k = 1; k <= 10; ++k) rows << app.Find<QLabel>(qPrintable(QString("bookmark%1").arg(k)))->text();
    return rows.join(' ');
  };
  // Red text marks the selected row. Row 9 is checked as well, so a mark left behind on a
  // neighbour is noticed.
  const auto red = [&](const char* row) {
    return app.Find(row)->palette().color(QPalette::WindowText) == QColor(255, 0, 0);
  };
  struct Step {
    Qt::Key key;
    QString rows;
  };
  // The first Down swaps b10 with b11, making it 11th, and the list scrolls by one to start at
  // b02. The second swaps it with b12, and the list starts at b03. Up makes it 11th again and the
  // list goes back to b02, so b10 stays on the bottom row throughout.
  const Step steps[] = {
      {Qt::Key_Down, "b02 b03 b04 b05 b06 b07 b08 b09 b11 b10"},
      {Qt::Key_Down, "b03 b04 b05 b06 b07 b08 b09 b11 b12 b10"},
      {Qt::Key_Up, "b02 b03 b04 b05 b06 b07 b08 b09 b11 b10"},
  };
  for (const Step& step : steps) {
    QTest::keyClick(&app.window, step.key, Qt::AltModifier);
    QTRY_COMPARE(shown(), step.rows);
    QVERIFY(red("bookmark10"));
    QVERIFY(!red("bookmark9"));
    QCOMPARE(app.Find<QLineEdit>("txtName")->text(), QString("b10"));
  }
  // The scroll bar's up arrow brings back the first bookmark.
  auto* bar = app.Find<QScrollBar>("VScroll1");
  // The list starts at b02 after the last step, so one single step is enough.
  bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
  QTRY_COMPARE(app.Find<QLabel>("bookmark1")->text(), QString("b01"));
  QVERIFY(app.Unexpected().empty());
}

QTEST_MAIN(ArrangeTest)
#include "tst_arrange.moc"
