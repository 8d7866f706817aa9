/*
 * Checks that the main window follows its data file when another program replaces it, and that a
 * deletion can be undone and redone from the keyboard. Each test writes the file before Start(),
 * then changes it, once by a rename on disk and once through the delete action.
 */
#include <QAction>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "UiHarness.h"

using namespace linkshelf;
using namespace linkshelf::uitest;

// The data file changed by another program while the window is open, the
// way sync tools and editors write: a new file renamed over the old one.
class FileWatchTest : public QObject {
  Q_OBJECT
 private slots:
  void aSyncStyleReplaceShowsInTheColumn();
  void undoAndRedoFromTheOptionsMenu();
};

void FileWatchTest::aSyncStyleReplaceShowsInTheColumn() {
  App app;
  // One category, so Cat1 shows News and Cat2 is hidden. The replacement puts Synced first, which
  // moves News to Cat2.
  app.UseData("News?>>\r\nLinks-\r\nNews>>Paper>http://b/>>>1/1/99>>>>\r\n");
  QVERIFY(app.Start());
  auto* cat1 = app.Find<QPushButton>("Cat1");
  auto* cat2 = app.Find<QPushButton>("Cat2");
  QVERIFY(cat1 && cat2);
  QCOMPARE(cat1->text(), QString("News"));
  QVERIFY(!cat2->isVisible());

  // Written in full under another name in the same folder, so the rename replaces the data file in
  // one step. The path then names a different file, which a watch tied to the old one would not
  // follow.
  const fs::path incoming = app.folders.data / ".Bookmarks.bkm.syncing";
  WriteFile(incoming,
            "Synced?>>\r\nNews?>>\r\nLinks-\r\nNews>>Paper>http://b/>>>1/1/99>>>>\r\n"
            "Synced>>From afar>http://far/>>>1/2/99>>>>\r\n");
  fs::rename(incoming, app.DataPath());

  // Within a second, with no event of the window's own.
  QTRY_COMPARE_WITH_TIMEOUT(cat1->text(), QString("Synced"), 1000);
  // Only the caption of Cat1 is waited for; the rest of the column has to be up to date by then.
  QCOMPARE(cat2->text(), QString("News"));
  QVERIFY(cat2->isVisible());
  QVERIFY(app.Unexpected().empty());
}

void FileWatchTest::undoAndRedoFromTheOptionsMenu() {
  App app;
  app.UseData("News?>>\r\nSearch?>>\r\nLinks-\r\nNews>>Lexa Search>http://b/>>>1/1/99>>>>\r\n");
  QVERIFY(app.Start());
  // The whole text is kept, so undo has to give back the same bytes and not just the deleted
  // entry.
  const std::string before = app.Data();
  // Picks News and then its only bookmark, which is the one the delete action takes, as the undo
  // caption shows.
  app.model.Cat_Click(1);
  app.model.bookmark_Click(1);
  auto* del = app.window.findChild<QAction*>("mnuDeleteBookmark");
  auto* undo = app.window.findChild<QAction*>("mnuOptionsUndo");
  auto* redo = app.window.findChild<QAction*>("mnuOptionsRedo");
  QVERIFY(del && undo && redo);
  QVERIFY(!undo->isEnabled());
  QCOMPARE(undo->shortcuts(), QList<QKeySequence>{QKeySequence("Ctrl+Z")});
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  QCOMPARE(redo->shortcuts(), (QList<QKeySequence>{QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")}));
  del->trigger();
  QVERIFY(app.Data().find("Lexa Search") == std::string::npos);
  QCOMPARE(undo->text(), QString("&Undo Delete 'Lexa Search'"));
  QVERIFY(undo->isEnabled());

  // A focused text box would take Ctrl+Z for its own undo, so the focus goes to a button and the
  // key reaches the menu action.
  app.Find<QPushButton>("Cat1")->setFocus();
  QTest::keyClick(&app.window, Qt::Key_Z, Qt::ControlModifier);
  QCOMPARE(app.Data(), before);
  QCOMPARE(redo->text(), QString("&Redo Delete 'Lexa Search'"));
  QTest::keyClick(&app.window, Qt::Key_Y, Qt::ControlModifier);
  QVERIFY(app.Data().find("Lexa Search") == std::string::npos);
  QVERIFY(app.Unexpected().empty());
}

QTEST_MAIN(FileWatchTest)
#include "tst_file_watch.moc"
