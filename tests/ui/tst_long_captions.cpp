/*
 * Checks that captions too long for their place are shortened to what fits. One test starts the
 * whole program with names millions of characters long and measures the category button and
 * bookmark row; the other calls ElidedCaption directly with texts and widths from its data table.
 */
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include "UiHarness.h"
#include "ui/ViewSupport.h"

using namespace linkshelf;
using namespace linkshelf::uitest;

// Names far longer than their buttons and rows: each shows its start, cut
// with "…" to its own width, and never paints beyond it.
class LongCaptionsTest : public QObject {
  Q_OBJECT
 private slots:
  void rowsAndButtonsAreElidedToTheirWidth();
  void elisionCutsOnlyWhatDoesNotFit_data();
  void elisionCutsOnlyWhatDoesNotFit();
};

void LongCaptionsTest::rowsAndButtonsAreElidedToTheirWidth() {
  // The ampersand is there on purpose: a button takes a single "&" as a shortcut mark, so the
  // caption must reach it doubled.
  const std::string longCategory = "Tom & Jerry " + std::string(2'000'000, 'c');
  const std::string longName = "Start of the name " + std::string(4'000'000, 'n');
  App app;
  app.UseData(longCategory + "?>>\r\nShort?>>\r\nLinks-\r\n" + longCategory + ">>" + longName +
              ">http://a.example/>>>12/01/98>>>>\r\n");
  QVERIFY(app.Start());
  auto* cat1 = app.Find<QPushButton>("Cat1");
  QVERIFY(cat1);
  QTest::mouseClick(cat1, Qt::LeftButton);
  auto* row = app.Find<QLabel>("bookmark1");
  QVERIFY(row);

  const QString ellipsis(QChar(0x2026));
  // The text has the contents width less the style's margin on both sides, not the button's full
  // width.
  const int buttonRoom = cat1->contentsRect().width() - 2 * cat1->style()->pixelMetric(QStyle::PM_ButtonMargin);
  QVERIFY2(cat1->text().startsWith("Tom && Jerry c"), qPrintable(cat1->text().left(40)));
  QVERIFY(cat1->text().endsWith(ellipsis));
  // "&&" is painted as one "&", so it is measured as one; otherwise the width would come out too
  // large.
  QVERIFY(cat1->fontMetrics().horizontalAdvance(QString(cat1->text()).replace("&&", "&")) <= buttonRoom);
  QVERIFY(row->text().startsWith("Start of the name n"));
  QVERIFY(row->text().endsWith(ellipsis));
  QVERIFY(row->fontMetrics().horizontalAdvance(row->text()) <= row->contentsRect().width());
  QCOMPARE(app.Find<QPushButton>("Cat2")->text(), QString("Short"));
}

void LongCaptionsTest::elisionCutsOnlyWhatDoesNotFit_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("width");
  QTest::addColumn<bool>("cut");
  QTest::addRow("fits") << "Daily Paper" << 400 << false;
  QTest::addRow("empty") << "" << 10 << false;
  QTest::addRow("too wide") << "Daily Paper and much more besides" << 60 << true;
  QTest::addRow("multi-byte at the cut") << QString(3000, QChar(0x00E9)) << 50 << true;
  // Each character here is a surrogate pair, two QChars, so a cut by QChar count could leave half
  // of one.
  QTest::addRow("beyond the BMP") << QString::fromUtf8("\xF0\x9F\x9A\x80").repeated(2000) << 80 << true;
  QTest::addRow("no width") << "Daily Paper" << 0 << true;
}

void LongCaptionsTest::elisionCutsOnlyWhatDoesNotFit() {
  QFETCH(QString, text);
  QFETCH(int, width);
  QFETCH(bool, cut);
  const QFontMetrics metrics(FormFont());
  const QString shown = ElidedCaption(text.toStdString(), metrics, width);
  // Holds for every row, including the width of 0, where nothing may be left that takes up room.
  QVERIFY(metrics.horizontalAdvance(shown) <= width);
  if (!cut) {
    QCOMPARE(shown, text);
  } else {
    QVERIFY(shown != text);
    // What is shown is the text's start, whole characters only.
    QString start = shown;
    start.remove(QChar(0x2026));
    QVERIFY(text.startsWith(start));
    // A high surrogate at the end would be the first half of a split character. An empty start
    // passes, as with no width.
    QVERIFY(!start.isEmpty() && start.back().isHighSurrogate() ? false : true);
  }
}

QTEST_MAIN(LongCaptionsTest)
#include "tst_long_captions.moc"
