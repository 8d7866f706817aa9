/*
 * Takes the find window through its layout, searching, opening results, resizing and closing, over
 * a data file in a temporary folder. Window builds the form, shows the dialog through the host and
 * hands out its controls. Typing starts a search whose result arrives later through the event
 * loop, so those checks wait with QTRY, while Enter and the Search button fill the list before the
 * key or click returns. A closed dialog deletes itself, so a test has to reset the dialog pointer
 * after a close, or the destructor of Window would delete it a second time.
 */
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <cstdlib>
#include <memory>
#include <string>

#include "fakes/DataFileFixture.h"
#include "forms/dialogs/frmFindBookmark.h"
#include "ui/FindBookmarkDialog.h"
#include "ui/QtFormHost.h"
#include "ui/widgets/TwipsScale.h"

using namespace linkshelf;

namespace {

// Jazz clubs stands in the field after the address, which has no column in the list. Finding Blue
// Note by those words shows that the search looks beyond the visible columns.
const std::string kFile = fakes::CrLf({
    "News?>>",
    "Music?>>",
    "Links-",
    "News>>Daily Paper>http://paper.example/>>1/3/99>12/26/98>>>>",
    "Music>>Blue Note>http://bluenote.example/>Jazz clubs>>12/27/98>>>>",
});

QString Cell(const QTreeView& list, int row, int column) { return list.model()->index(row, column).data().toString(); }

// One window over a data file in a temporary folder, with in-memory
// settings, message boxes and shell.
struct Window {
  // The order of these members matters: the form is built from parts of fx, so fx comes first and,
  // as members are destroyed in reverse, outlives the form.
  fakes::DataFileFixture fx;
  frmFindBookmark form{fx.registry, fx.file, fx.dialogs, fx.shell};
  QWidget owner;  // stands for the main window
  QtFormHost host;
  FindBookmarkDialog* dialog = nullptr;

  explicit Window(const std::string& bytes = kFile) {
    // The file is on disk before the form is shown.
    fx.Write(bytes);
    host.SetMainWindow(&owner, {});
    dialog = Show();
  }
  // Deleting null does nothing, which is what a test relies on when it resets the pointer after a
  // close.
  ~Window() { delete dialog; }  // normally the window deletes itself when closed
  // File > Find: the host shows the window modeless; the one open window of the model.
  FindBookmarkDialog* Show() {
    host.Show(form, ShowMode::Modeless);
    FindBookmarkDialog* shown = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
      auto* find = qobject_cast<FindBookmarkDialog*>(window);
      // A closed dialog can still be waiting for its deferred deletion, so hidden ones do not
      // count.
      if (!find || !find->isVisible()) continue;
      if (shown) return nullptr;  // two windows for one model
      shown = find;
    }
    return shown;
  }
  // The three accessors use the pointers unchecked, so dialog has to point to a live window when
  // they are called.
  QLineEdit& Text() const { return *dialog->findChild<QLineEdit*>("txtSrchString"); }
  QTreeView& List() const { return *dialog->findChild<QTreeView*>("lstBookmarks"); }
  QPushButton& Search() const { return *dialog->findChild<QPushButton*>("cmdSearch"); }
};

// The four columns fill the list's width in equal shares.
void ExpectColumnsShareTheWidth(const QTreeView& list) {
  const auto* header = list.header();
  int sum = 0;
  for (int i = 0; i < header->count(); ++i) {
    sum += header->sectionSize(i);
    // A width that four does not divide leaves some pixels over: 402 may come out as 101, 101, 100
    // and 100. Hence one pixel of play between columns, and one per column for the sum. A failed
    // check leaves only this helper; the calling test is marked as failed but runs on.
    QVERIFY(std::abs(header->sectionSize(i) - header->sectionSize(0)) <= 1);
  }
  QVERIFY(std::abs(sum - list.viewport()->width()) <= header->count());
}

}  // namespace

class FindBookmarkTest : public QObject {
  Q_OBJECT
 private slots:
  void showsTheDesignedWindow();
  void searchesOnEnterCtrlEnterAndTheButton_data();
  void searchesOnEnterCtrlEnterAndTheButton();
  void clickingAnEntryOpensItsAddress();
  void anOpenWindowComesToTheFrontWithItsTextAndList();
  void resizingLaysTheControlsOut();
  void listsAHundredThousandMatchesAtOnce();
  void listsTheMatchesWhileTheUserTypes();
  void aLargeFileIsSearchedWithoutBlockingTheWindow();
  void remembersItsSizeWhenClosed();
};

void FindBookmarkTest::showsTheDesignedWindow() {
  Window w;
  QCOMPARE(w.dialog->windowTitle(), QString("Find Bookmark"));
  QVERIFY(w.dialog->isWindow());
  QVERIFY(!w.dialog->isModal());
  QCOMPARE(w.Search().text(), QString("Search"));
  const auto* header = w.List().header();
  QCOMPARE(header->count(), 4);
  QStringList captions;
  for (int i = 0; i < 4; ++i) captions << w.List().model()->headerData(i, Qt::Horizontal).toString();
  QCOMPARE(captions, QStringList({"Name", "Address", "Category", "Last Visit"}));
  // The design is measured in twips, so expected positions go through the scale and no pixel count
  // is fixed here.
  const TwipsScale scale(*w.dialog);
  QCOMPARE(w.List().geometry().top(), scale.Y(720));
  ExpectColumnsShareTheWidth(w.List());
}

void FindBookmarkTest::searchesOnEnterCtrlEnterAndTheButton_data() {
  // The number picks the case of the switch in the test. The two Enter keys need rows of their own
  // because Qt reports the main one as Key_Return and the keypad's as Key_Enter.
  QTest::addColumn<int>("how");
  QTest::newRow("Enter") << 0;
  QTest::newRow("Ctrl+Enter") << 1;
  QTest::newRow("keypad Enter") << 2;
  QTest::newRow("Search button") << 3;
}

void FindBookmarkTest::searchesOnEnterCtrlEnterAndTheButton() {
  QFETCH(int, how);
  Window w;
  // With this engine switched on a web search row follows the matches, so the one match below
  // makes two rows.
  w.fx.settings.Set("Search", "LEngine", "1");
  QTest::keyClicks(&w.Text(), "jazz clubs");
  // Typing alone has not filled the list yet, so the rows counted below come from the key or the
  // button.
  QCOMPARE(w.List().model()->rowCount(), 0);
  switch (how) {
    case 0: QTest::keyClick(&w.Text(), Qt::Key_Return); break;
    case 1: QTest::keyClick(&w.Text(), Qt::Key_Return, Qt::ControlModifier); break;
    case 2: QTest::keyClick(&w.Text(), Qt::Key_Enter, Qt::KeypadModifier); break;
    default: QTest::mouseClick(&w.Search(), Qt::LeftButton); break;
  }
  QCOMPARE(w.List().model()->rowCount(), 2);
  QCOMPARE(Cell(w.List(), 0, 0), QString("Blue Note"));
  QCOMPARE(Cell(w.List(), 0, 1), QString("http://bluenote.example/"));
  QCOMPARE(Cell(w.List(), 0, 2), QString("Music"));
  // Of the two date fields of Blue Note only the second is filled, and the last visit is the
  // first, so the column is empty.
  QCOMPARE(Cell(w.List(), 0, 3), QString(""));
  QCOMPARE(Cell(w.List(), 1, 0), QString("Search Lycos"));
  QCOMPARE(Cell(w.List(), 1, 1), QString("https://search.lycos.com/web/?q=jazz%20clubs"));
  QCOMPARE(w.Text().text(), QString("jazz clubs"));  // the key did not clear the box
}

void FindBookmarkTest::clickingAnEntryOpensItsAddress() {
  Window w;
  w.fx.settings.Set("Search", "YEngine", "1");
  QTest::keyClicks(&w.Text(), "paper");
  QTest::keyClick(&w.Text(), Qt::Key_Return);
  QCOMPARE(w.List().model()->rowCount(), 2);
  for (int row : {0, 1}) {
    // visualRect() gives viewport coordinates, so the click goes to the viewport and not to the
    // list itself.
    const QRect cell = w.List().visualRect(w.List().model()->index(row, 0));
    QTest::mouseClick(w.List().viewport(), Qt::LeftButton, {}, cell.center());
  }
  QCOMPARE(w.fx.shell.opened,
           (std::vector<std::string>{"http://paper.example/", "https://search.yahoo.com/search?p=paper"}));
}

void FindBookmarkTest::anOpenWindowComesToTheFrontWithItsTextAndList() {
  Window w;
  QTest::keyClicks(&w.Text(), "note");
  QTest::keyClick(&w.Text(), Qt::Key_Return);
  w.dialog->showMinimized();
  // Show() returns null when it finds two windows, so this also rules out a second one beside the
  // minimized first.
  QCOMPARE(w.Show(), w.dialog);
  QVERIFY(!w.dialog->isMinimized());
  QCOMPARE(w.Text().text(), QString("note"));
  QCOMPARE(w.List().model()->rowCount(), 1);

  // Closed, it forgets both; the next one starts empty.
  QTest::keyClick(&w.Text(), Qt::Key_Escape);  // Esc closes it as the close box does
  QVERIFY(!w.dialog->isVisible());
  w.dialog = nullptr;  // deleted by its close
  // Deferred deletion otherwise waits for the event loop. Sending it by hand makes sure the old
  // dialog is gone before the host is asked for the next.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  auto* fresh = w.Show();
  QVERIFY(fresh);
  w.dialog = fresh;
  QCOMPARE(w.Text().text(), QString(""));
  QCOMPARE(w.List().model()->rowCount(), 0);
}

void FindBookmarkTest::resizingLaysTheControlsOut() {
  Window w;
  const TwipsScale scale(*w.dialog);
  w.dialog->resize(scale.Size(9480, 6795));
  // The list ends at 240 + 8910 = 9150 twips and the button at 6000 + 3150 = 9150, so their right
  // edges line up, 330 short of the width of 9480.
  QTRY_COMPARE(w.List().geometry(), scale.Rect({240, 720, 8910, 4830}));
  QCOMPARE(w.Text().geometry(), scale.Rect({240, 240, 5550, 375}));
  QCOMPARE(w.Search().geometry(), scale.Rect({6000, 240, 3150, 375}));
  ExpectColumnsShareTheWidth(w.List());
}

void FindBookmarkTest::listsTheMatchesWhileTheUserTypes() {
  Window w;
  w.fx.settings.Set("Search", "LEngine", "1");
  QTest::keyClicks(&w.Text(), "clubs");
  QTRY_COMPARE(w.List().model()->rowCount(), 2);
  QCOMPARE(Cell(w.List(), 0, 0), QString("Blue Note"));
  QCOMPARE(Cell(w.List(), 1, 0), QString("Search Lycos"));  // the web searches stay at the end
  // More words narrow it, in any order, accents and case aside.
  w.Text().insert(QString::fromUtf8(" J\xC3\xA0zz"));  // typed with a compose key
  // The address is waited for because the row count stays at two and would not tell the new result
  // from the old one.
  QTRY_COMPARE(Cell(w.List(), 1, 1), QString("https://search.lycos.com/web/?q=clubs%20J%C3%A0zz"));
  QCOMPARE(Cell(w.List(), 0, 0), QString("Blue Note"));
  QTest::keyClicks(&w.Text(), " paper");
  // Blue Note does not contain paper, and a match needs all the words, so only the web search row
  // is left.
  QTRY_COMPARE(w.List().model()->rowCount(), 1);
  QCOMPARE(Cell(w.List(), 0, 0), QString("Search Lycos"));
  // An emptied box empties the list.
  w.Text().clear();
  QTRY_COMPARE(w.List().model()->rowCount(), 0);
}

// The search runs off the window's thread: while it reads and searches a
// large file the window goes on taking events.
void FindBookmarkTest::aLargeFileIsSearchedWithoutBlockingTheWindow() {
  std::string bytes = "Bulk?>>\r\nLinks-\r\n";
  for (int i = 0; i < 200000; ++i)
    bytes += "Bulk>>Site " + std::to_string(i) + ">http://site" + std::to_string(i) + ".example/>>>1/1/99>>>>\r\n";
  Window w(bytes);
  // The numbers run from 0 to 199999, so only the last entry contains 199999 and one row is due.
  QTest::keyClicks(&w.Text(), "site 199999");
  // Typing returned before any search: the list is filled later, from the result handed back.
  QCOMPARE(w.List().model()->rowCount(), 0);
  bool ticked = false;
  // A zero timer fires as soon as the event loop gets a turn, so a search that held the window's
  // thread would hold this up too.
  QTimer::singleShot(0, &w.owner, [&] { ticked = true; });
  QTRY_VERIFY(ticked);
  QTRY_COMPARE(w.List().model()->rowCount(), 1);
  QCOMPARE(Cell(w.List(), 0, 0), QString("Site 199999"));
}

void FindBookmarkTest::remembersItsSizeWhenClosed() {
  Window w;
  const TwipsScale scale(*w.dialog);
  w.dialog->resize(scale.Size(7000, 5000));
  QTRY_COMPARE(w.dialog->size(), scale.Size(7000, 5000));
  w.dialog->close();
  w.dialog = nullptr;
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(w.fx.settings.Get("Find", "Width"));
  // The first dialog is destroyed by now, so the size of this one cannot be taken over from it.
  w.dialog = w.Show();
  QVERIFY(w.dialog);
  QCOMPARE(w.dialog->size(), scale.Size(7000, 5000));
}

void FindBookmarkTest::listsAHundredThousandMatchesAtOnce() {
  std::string bytes = "Bulk?>>\r\nLinks-\r\n";
  for (int i = 0; i < 100000; ++i)
    bytes += "Bulk>>Site " + std::to_string(i) + ">http://site" + std::to_string(i) + ".example/>>>1/1/99>>>>\r\n";
  Window w(bytes);
  // The field separator > occurs in each bookmark line, so one key asks for the whole file. No web
  // search is switched on, so the count is exactly the 100000 entries, and the last is row 99999.
  QTest::keyClicks(&w.Text(), ">");
  QTest::keyClick(&w.Text(), Qt::Key_Return);
  QCOMPARE(w.List().model()->rowCount(), 100000);
  w.List().scrollToBottom();
  QCOMPARE(Cell(w.List(), 99999, 0), QString("Site 99999"));
  QVERIFY(w.List().verticalScrollBar()->value() == w.List().verticalScrollBar()->maximum());
  // Rows are painted from the model; no row has a widget of its own.
  QVERIFY(!w.List().indexWidget(w.List().model()->index(0, 0)));
}

QTEST_MAIN(FindBookmarkTest)
#include "tst_find_bookmark.moc"
