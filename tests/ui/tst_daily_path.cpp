/*
 * Drives the main window and its Add dialog with synthetic mouse, keyboard and wheel input, then
 * compares widget texts and the bytes of the data file with exact expectations. Each test builds
 * its own App, gives it a file with UseData and only then calls Start, so no state passes from one
 * test to the next. Input goes to real widgets found by object name, and the results are read back
 * through those widgets, app.Data(), app.shell and app.model. Steps for a dialog or message are
 * registered before the input that opens it. Many tests end by requiring that app.Unexpected() is
 * empty.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>

#include "UiHarness.h"
#include "ui/AddBookmarkDialog.h"

using namespace linkshelf;
using namespace linkshelf::uitest;

namespace {

// Ends each line with CR LF, the last one too, so a final "" in the list gives an empty line at
// the end: {"a", ""} becomes "a\r\n\r\n".
std::string Lines(std::initializer_list<std::string> lines) {
  std::string out;
  for (const auto& line : lines) out += line + "\r\n";
  return out;
}

// The fields are category, name, address, description, last visit and addition date; here the last
// visit is empty, which leaves ">>" before the date. These strings must stay above kTwoCategories,
// because objects at namespace scope in one file are initialised in the order of their definitions
// and kTwoCategories copies them.
const std::string kCourier = "News>>Daily Courier>http://courier.example/>Morning paper>>10/02/98>>>>";
const std::string kLexa = "Search>>Lexa Search>http://www.lexa.example/>A search engine>12/20/98>12/01/98>>>>";
const std::string kPeople = "Search>>People Finder>http://people.example/>Find a person>>12/02/98>>>>";
// As the program leaves a file after normalising it (an empty line at the end).
const std::string kTwoCategories = Lines({"News?>>", "Search?>>", "Links-", kLexa, kCourier, kPeople, ""});

// Changes the first occurrence only. When `from` does not occur, find gives npos and replace
// throws std::out_of_range, so a misspelt expectation cannot pass as the unchanged text.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

}  // namespace

// Qt Test runs the private slots as tests, in the order declared here. A slot whose name ends in
// _data is not a test itself: it fills the table for the slot of the same name, which then runs
// once for each row.
class DailyPathTest : public QObject {
  Q_OBJECT
 private slots:
  void openingACategoryListsItsBookmarks();
  void clickingABookmarkFillsThePanel();
  void aBookmarkWithoutANameHasARowToClick();
  void editedNameIsWrittenWhenTheBoxLosesTheFocus();
  void refusedEditPutsTheOldTextBackAndTheFocusMovesOn();
  void goWritesThePendingEditThenTheVisit();
  void addThroughTheDialogPresetsTheFocusedCategory();
  void addingANewCategoryPutsItOnTheFirstButton();
  void addAnotherKeepsTheDialogOpenForTheNext();
  void closeBoxOfTheAddDialogAddsNothing();
  void aWindows1252CategoryIsShownAndPickedAsItIs();
  void theCategoryIsKeptAsTyped_data();
  void theCategoryIsKeptAsTyped();
  void deleteKeysOnACategoryButtonDelete_data();
  void deleteKeysOnACategoryButtonDelete();
  void deleteKeysInsideABoxEditTheText_data();
  void deleteKeysInsideABoxEditTheText();
  void scrollBarStepShowsTheNextCategories();
  void theWheelScrollsTheColumnFromAnywhereOverIt_data();
  void theWheelScrollsTheColumnFromAnywhereOverIt();
  void enterPressesTheFocusedButton();
  void aLongAddressShowsItsStart();
  void theThumbKeepsOneSizeAndAPageClickStepsOne();
  void closingTheWindowUnloadsTheModel();

 private:
  // Started on kTwoCategories with "Search" open and "People Finder" shown.
  static bool StartWithPeopleFinder(App& app);
};

// Returns the outcome because QVERIFY leaves its function with a plain return, which a bool
// function cannot use. Callers wrap the call in QVERIFY, so a failed start ends their test at
// once.
bool DailyPathTest::StartWithPeopleFinder(App& app) {
  app.UseData(kTwoCategories);
  if (!app.Start()) return false;
  // The category has to be open before its row can be clicked. Rows are numbered on through the
  // categories: News holds bookmark1, so Search's two records get bookmark2 and bookmark3.
  QTest::mouseClick(app.Find<QPushButton>("Cat2"), Qt::LeftButton);
  QTest::mouseClick(app.Find("bookmark3"), Qt::LeftButton);
  return app.Find<QLineEdit>("txtName")->text() == "People Finder";
}

void DailyPathTest::openingACategoryListsItsBookmarks() {
  App app;
  app.UseData(kTwoCategories);
  QVERIFY(app.Start());
  auto* cat1 = app.Find<QPushButton>("Cat1");
  auto* cat2 = app.Find<QPushButton>("Cat2");
  QCOMPARE(cat1->text(), QString("News"));
  QCOMPARE(cat2->text(), QString("Search"));
  // The row widget can be found before its category is opened; it is merely hidden, so the check
  // is on visibility and not on a null pointer.
  QVERIFY(!app.Find("bookmark1")->isVisible());

  QTest::mouseClick(cat1, Qt::LeftButton);
  // The focus matters beyond looks: the Add dialog and the delete keys take their category from
  // the focused button.
  QVERIFY(cat1->hasFocus());
  auto* row1 = app.Find<QLabel>("bookmark1");
  QVERIFY(row1->isVisible());
  QCOMPARE(row1->text(), QString("Daily Courier"));
  // Cat2 slid down by one row to make room.
  QCOMPARE(cat2->y(), (720 + 360 + 360) / 15);

  // Opening the other category closes the first (one open at a time).
  QTest::mouseClick(cat2, Qt::LeftButton);
  // At 15 twips to a pixel this is 1080 / 15 = 72. With News's single row open it was 1440 / 15 =
  // 96, so closing News moved the button back up by 24 pixels, although two rows opened below it.
  QCOMPARE(cat2->y(), (720 + 360) / 15);
  QCOMPARE(app.Find<QLabel>("bookmark2")->text(), QString("Lexa Search"));
  QCOMPARE(app.Find<QLabel>("bookmark3")->text(), QString("People Finder"));
  QVERIFY(app.Find("bookmark2")->isVisible());
  QVERIFY(!row1->isVisible());
  QCOMPARE(app.Unexpected(), std::vector<std::string>{});
}

void DailyPathTest::clickingABookmarkFillsThePanel() {
  App app;
  QVERIFY(StartWithPeopleFinder(app));
  QCOMPARE(app.Find<QLineEdit>("txtAddress")->text(), QString("http://people.example/"));
  QCOMPARE(app.Find<QPlainTextEdit>("txtDescription")->toPlainText(), QString("Find a person"));
  QCOMPARE(app.Find<QLineEdit>("txtAdditionDate")->text(), QString("12/02/98"));
  QVERIFY(app.Find("txtName")->isEnabled());
  // The last visit is set by "Go!" and not by typing, so its box shows text without taking any.
  QVERIFY(app.Find<QLineEdit>("txtLstVisit")->isReadOnly());

  // The selected row is told from the others by its text colour alone, red against black, so the
  // palette is what has to be compared.
  auto color = [&](const char* row) { return app.Find(row)->palette().color(QPalette::WindowText); };
  QCOMPARE(color("bookmark3"), QColor(255, 0, 0));
  QCOMPARE(color("bookmark2"), QColor(0, 0, 0));
  // The label did not take the focus from the category button.
  QVERIFY(app.Find("Cat2")->hasFocus());
  // Looking at a bookmark must not write: the file still equals the start text byte for byte.
  QCOMPARE(app.Data(), kTwoCategories);
  QCOMPARE(app.Unexpected(), std::vector<std::string>{});
}

// A file from elsewhere may hold a record with an empty name.
void DailyPathTest::aBookmarkWithoutANameHasARowToClick() {
  App app;
  // In "News>>>http" the first two signs end the category and the third ends an empty name. The
  // nameless record stands before the Courier in the file and so gets the first row.
  app.UseData(Lines({"News?>>", "Links-", "News>>>http://nameless.example/>Kept>>10/03/98>>>>", kCourier, ""}));
  QVERIFY(app.Start());
  QTest::mouseClick(app.Find<QPushButton>("Cat1"), Qt::LeftButton);
  auto* row = app.Find<QLabel>("bookmark1");
  QVERIFY(row && row->isVisible());
  QCOMPARE(row->text(), QString("(no name)"));
  QTest::mouseClick(row, Qt::LeftButton);
  QCOMPARE(app.Find<QLineEdit>("txtAddress")->text(), QString("http://nameless.example/"));
  // The placeholder belongs to the row's label only. The box shows the stored empty name, so the
  // placeholder is not offered as text to edit.
  QCOMPARE(app.Find<QLineEdit>("txtName")->text(), QString());
  QCOMPARE(row->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  QCOMPARE(app.Unexpected(), std::vector<std::string>{});
}

void DailyPathTest::editedNameIsWrittenWhenTheBoxLosesTheFocus() {
  App app;
  QVERIFY(StartWithPeopleFinder(app));
  auto* name = app.Find<QLineEdit>("txtName");
  QTest::mouseClick(name, Qt::LeftButton);
  QVERIFY(name->hasFocus());
  // Selecting first makes the typed text replace the old name; without it the letters would be
  // inserted at the caret.
  name->selectAll();
  QTest::keyClicks(name, "Person Finder");
  // Nothing is written while the box has the focus.
  QCOMPARE(app.Data(), kTwoCategories);

  // Tab moves the focus, and losing the focus is what triggers the write, so the file can be
  // compared right after the key.
  QTest::keyClick(name, Qt::Key_Tab);
  QVERIFY(app.Find("txtAddress")->hasFocus());
  // The expected file differs in the name only, which shows that the write left the other records,
  // the header lines and the empty line at the end alone.
  QCOMPARE(app.Data(), Replaced(kTwoCategories, "People Finder", "Person Finder"));
  QCOMPARE(app.Find<QLabel>("bookmark3")->text(), QString("Person Finder"));

  // Tabbing on through the other boxes without typing changes nothing.
  const std::string written = app.Data();
  // Leaving a box without typing must not alter the file, not even its line ends or the order of
  // its records.
  QTest::keyClick(app.Find("txtAddress"), Qt::Key_Tab);
  QVERIFY(app.Find("txtDescription")->hasFocus());
  QTest::keyClick(app.Find("txtDescription"), Qt::Key_Tab);
  QCOMPARE(app.Data(), written);
  QCOMPARE(app.Unexpected(), std::vector<std::string>{});
}

void DailyPathTest::refusedEditPutsTheOldTextBackAndTheFocusMovesOn() {
  App app;
  QVERIFY(StartWithPeopleFinder(app));
  auto* name = app.Find<QLineEdit>("txtName");
  QTest::mouseClick(name, Qt::LeftButton);
  // The ">" separates the fields of a record, so a name holding one would push every later field
  // out of its place.
  QTest::keyClicks(name, ">");

  // The refusal is shown while the focus is on its way to the next box.
  QString message;
  // Registered before the Tab because the message appears while that key is still being handled;
  // `message` is captured by reference and read afterwards.
  WhenMessage(app.dialogs, [&](const QString& shown) { message = shown; });
  QTest::keyClick(name, Qt::Key_Tab);

  QCOMPARE(message, QString("Error: Disallowed character: ?> in Bookmark"));
  // The whole old name is back, so it does not matter at which caret position the ">" went in.
  QCOMPARE(name->text(), QString("People Finder"));
  QCOMPARE(app.Data(), kTwoCategories);
  // A window manager gives the activation back to the window once the box
  // has gone; the offscreen platform leaves that to the test.
  app.window.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&app.window));
  // The focus returns through events, so this polls for a while instead of checking once.
  QTRY_VERIFY(app.Find("txtAddress")->hasFocus());
  // The model keeps its own name for the focused control, and it has to agree with the widget that
  // really has the focus.
  QCOMPARE(app.model.ActiveControl, std::string("txtAddress"));
  // The address box stashed its own text, so leaving it rewrites the same record.
  QTest::keyClick(app.Find("txtAddress"), Qt::Key_Tab);
  QCOMPARE(app.Data(), kTwoCategories);
  QCOMPARE(app.Unexpected(), std::vector<std::string>{});
}

void DailyPathTest::goWritesThePendingEditThenTheVisit() {
  App app;
  app.UseData(kTwoCategories);
  QVERIFY(app.Start());
  QTest::mouseClick(app.Find<QPushButton>("Cat2"), Qt::LeftButton);
  QTest::mouseClick(app.Find("bookmark2"), Qt::LeftButton);
  auto* address = app.Find<QLineEdit>("txtAddress");
  QTest::mouseClick(address, Qt::LeftButton);
  address->selectAll();
  QTest::keyClicks(address, "http://lexa.example/");

  // "Go!" takes the focus before its click, so the typed address is written first.
  QTest::mouseClick(app.Find<QPushButton>("btnGo"), Qt::LeftButton);

  // One entry with the typed address shows both that the edit came first and that a single click
  // opened a single page.
  QCOMPARE(app.shell.opened, std::vector<std::string>{"http://lexa.example/"});
  QCOMPARE(app.Find<QLineEdit>("txtLstVisit")->text(), QString("12/24/98"));
  // Both changes land in the same record: the new address, and the last visit going from 12/20/98
  // to 12/24/98. The addition date 12/01/98 stays.
  QCOMPARE(app.Data(), Replaced(kTwoCategories, kLexa,
                                "Search>>Lexa Search>http://lexa.example/>A search engine>12/24/98>12/01/98>>>>"));
  QCOMPARE(app.Unexpected(), std::vector<std::string>{});
}

void DailyPathTest::addThroughTheDialogPresetsTheFocusedCategory() {
  App app;
  app.UseData(kTwoCategories);
  QVERIFY(app.Start());
  auto* search = app.Find<QPushButton>("Cat2");
  QTest::mouseClick(search, Qt::LeftButton);
  QVERIFY(search->hasFocus());

  // Set inside the handler, so that the test fails if the dialog never appears; otherwise the
  // checks in the handler would be skipped without a trace.
  bool shown = false;
  // The dialog is modal, so its steps have to be in place before the shortcut is sent. A failing
  // check in here returns from the lambda only, not from the test function.
  WhenShown<AddBookmarkDialog>(app.host, [&](AddBookmarkDialog& dialog) {
    shown = true;
    QCOMPARE(dialog.windowTitle(), QString("Add Bookmark"));
    // A fixed-size dialog with a close button only: minimising the modal
    // dialog would hide the whole program.
    QVERIFY(!(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    // Minimised anyway (a window manager's menu offers it): back at once.
    dialog.showMinimized();
    QTRY_VERIFY(!dialog.isMinimized());
    QVERIFY(dialog.isVisible());
    auto* category = dialog.findChild<QComboBox*>("cmbCategory");
    // Taken from the button that had the focus when the shortcut was pressed.
    QCOMPARE(category->currentText(), QString("Search"));
    QCOMPARE(dialog.findChild<QLineEdit*>("txtAdditionDate")->text(), QString("12/24/98"));
    auto* name = dialog.findChild<QLineEdit*>("txtName");
    name->setFocus();
    QTest::keyClicks(name, "Maps");
    // Tab selects a box's text; the address box puts the caret behind "http://" instead.
    QTest::keyClick(name, Qt::Key_Tab);
    auto* address = dialog.findChild<QLineEdit*>("txtAddress");
    QVERIFY(address->hasFocus());
    QVERIFY(!address->hasSelectedText());
    QTest::keyClicks(address, "maps.example/");
    QCOMPARE(address->text(), QString("http://maps.example/"));
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnAdd"), Qt::LeftButton);
  });
  // Sent to the category button so that it keeps the focus, which decides the preset category.
  QTest::keyClick(search, Qt::Key_B, Qt::ControlModifier);

  QVERIFY(shown);
  QVERIFY(!QApplication::activeModalWidget());
  // Adding to an existing category appends one record and leaves all earlier bytes as they were.
  // Description and last visit are empty, hence the three signs between address and date.
  QCOMPARE(app.Data(), kTwoCategories + "Search>>Maps>http://maps.example/>>>12/24/98>>>>\r\n");
  QCOMPARE(app.Unexpected(), std::vector<std::string>{});
}

void DailyPathTest::addingANewCategoryPutsItOnTheFirstButton() {
  App app;
  app.UseData(kTwoCategories);
  QVERIFY(app.Start());

  // "Go!" is a button too, but it names no category.
  app.Find("btnGo")->setFocus();
  QVERIFY(app.Find("btnGo")->hasFocus());

  WhenShown<AddBookmarkDialog>(app.host, [&](AddBookmarkDialog& dialog) {
    auto* category = dialog.findChild<QComboBox*>("cmbCategory");
    // With the focus on a button that is no category nothing is preset, yet the list still offers
    // both existing categories.
    QCOMPARE(category->currentText(), QString());
    QCOMPARE(category->count(), 2);
    category->setFocus();
    QTest::keyClicks(category, "Tools");
    auto* name = dialog.findChild<QLineEdit*>("txtName");
    name->setFocus();
    QTest::keyClicks(name, "Compiler");
    auto* address = dialog.findChild<QLineEdit*>("txtAddress");
    address->setFocus();
    address->selectAll();
    QTest::keyClicks(address, "http://cc.example/");
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnAdd"), Qt::LeftButton);
  });
  app.window.findChild<QAction*>("mnuAddBookmark")->trigger();

  QVERIFY(!QApplication::activeModalWidget());
  // The new category pushes the others down by one button, so Search goes from Cat2 to Cat3.
  QCOMPARE(app.Find<QPushButton>("Cat1")->text(), QString("Tools"));
  QCOMPARE(app.Find<QPushButton>("Cat3")->text(), QString("Search"));
  QVERIFY(app.Data().find("Tools>>Compiler>http://cc.example/>>>12/24/98>>>>") != std::string::npos);
  QCOMPARE(app.Unexpected(), std::vector<std::string>{});
}

void DailyPathTest::addAnotherKeepsTheDialogOpenForTheNext() {
  App app;
  app.UseData(kTwoCategories);
  QVERIFY(app.Start());

  int added = 0;
  WhenShown<AddBookmarkDialog>(app.host, [&](AddBookmarkDialog& dialog) {
    auto* category = dialog.findChild<QComboBox*>("cmbCategory");
    auto* name = dialog.findChild<QLineEdit*>("txtName");
    auto* address = dialog.findChild<QLineEdit*>("txtAddress");
    auto* description = dialog.findChild<QPlainTextEdit*>("txtDescription");
    category->setFocus();
    // A category may be preset from the focused button; selecting it lets "Tools" replace it
    // instead of being added to it.
    category->lineEdit()->selectAll();
    QTest::keyClicks(category, "Tools");
    name->setFocus();
    QTest::keyClicks(name, "Compiler");
    address->setFocus();
    address->selectAll();
    QTest::keyClicks(address, "http://cc.example/");
    description->setFocus();
    QTest::keyClicks(description, "Builds things");
    // This box has to be ticked before "Add" is clicked, as it decides whether the dialog stays
    // open afterwards.
    QTest::mouseClick(dialog.findChild<QCheckBox*>("chkMore"), Qt::LeftButton);
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnAdd"), Qt::LeftButton);
    ++added;

    // Still open, ready for the next one, with the focus on the category.
    QVERIFY(dialog.isVisible());
    QVERIFY(category->hasFocus());
    QCOMPARE(category->currentText(), QString("Tools"));
    QCOMPARE(name->text(), QString());
    QCOMPARE(address->text(), QString("http://"));
    QCOMPARE(description->toPlainText(), QString());
    // The main window behind it already shows the new category.
    QCOMPARE(app.Find<QPushButton>("Cat1")->text(), QString("Tools"));
    // With the box ticked "Add" no longer closes the dialog, so the test has to, or the modal
    // dialog would keep the key click below from returning.
    dialog.close();
  });
  // Sent to whichever widget has the focus after the start, since the category is typed in any
  // case.
  QTest::keyClick(app.window.focusWidget(), Qt::Key_B, Qt::ControlModifier);

  QCOMPARE(added, 1);
  QVERIFY(!QApplication::activeModalWidget());
  QVERIFY(app.Data().find("Tools>>Compiler>http://cc.example/>Builds things>>12/24/98>>>>") != std::string::npos);
  QCOMPARE(app.Unexpected(), std::vector<std::string>{});
}

void DailyPathTest::closeBoxOfTheAddDialogAddsNothing() {
  App app;
  app.UseData(kTwoCategories);
  QVERIFY(app.Start());
  WhenShown<AddBookmarkDialog>(app.host, [&](AddBookmarkDialog& dialog) {
    auto* name = dialog.findChild<QLineEdit*>("txtName");
    name->setFocus();
    QTest::keyClicks(name, "Half typed");
    dialog.close();
  });
  app.window.findChild<QAction*>("mnuAddBookmark")->trigger();

  QVERIFY(!QApplication::activeModalWidget());
  // The model must learn of the closing as well, not just the widget: its form counts as unloaded
  // again.
  QVERIFY(!app.model.AddBookmarkForm().loaded);
  QCOMPARE(app.Data(), kTwoCategories);
  QCOMPARE(app.Unexpected(), std::vector<std::string>{});
}

void DailyPathTest::aWindows1252CategoryIsShownAndPickedAsItIs() {
  App app;
  // The byte E9 is "é" in Windows-1252 but no valid UTF-8 by itself, while the labels are compared
  // with the UTF-8 pair C3 A9. A hex escape takes in every hex digit that follows it, so the
  // character after \xE9 must not be one.
  const std::string file = "Caf\xE9?>>\r\nLinks-\r\n";
  app.UseData(file);
  QVERIFY(app.Start());
  QCOMPARE(app.Find<QPushButton>("Cat1")->text(), QString::fromUtf8("Caf\xC3\xA9"));

  WhenShown<AddBookmarkDialog>(app.host, [&](AddBookmarkDialog& dialog) {
    auto* category = dialog.findChild<QComboBox*>("cmbCategory");
    QCOMPARE(category->itemText(0), QString::fromUtf8("Caf\xC3\xA9"));
    // Picked from the list and not typed, so this checks that an item's text finds its way back to
    // the file's own bytes.
    category->setCurrentIndex(0);
    auto* name = dialog.findChild<QLineEdit*>("txtName");
    name->setFocus();
    QTest::keyClicks(name, "Menu");
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnAdd"), Qt::LeftButton);
  });
  app.window.findChild<QAction*>("mnuAddBookmark")->trigger();

  QCOMPARE(app.Data(), file + "Caf\xE9>>Menu>http://>>>12/24/98>>>>\r\n");
  QCOMPARE(app.Unexpected(), std::vector<std::string>{});
}

void DailyPathTest::theCategoryIsKeptAsTyped_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("expectedEnd");  // how the file ends after the add
  // The first line end closes the previous record and two empty lines follow it; after the new
  // record comes one more empty line.
  QTest::newRow("the start of an existing name makes a new category")
      << "Se"
      << "\r\n\r\n\r\nSe>>Maps>http://>>>12/24/98>>>>\r\n\r\n";
  // No new category arises, so the record is simply appended and no empty line follows it. The
  // record keeps the lower-case spelling although the header line says "Search".
  QTest::newRow("another letter case adds to the existing one, as typed")
      << "search"
      << "\r\nsearch>>Maps>http://>>>12/24/98>>>>\r\n";
}

void DailyPathTest::theCategoryIsKeptAsTyped() {
  QFETCH(QString, typed);
  QFETCH(QString, expectedEnd);
  App app;
  app.UseData(kTwoCategories);
  QVERIFY(app.Start());
  WhenShown<AddBookmarkDialog>(app.host, [&](AddBookmarkDialog& dialog) {
    auto* category = dialog.findChild<QComboBox*>("cmbCategory");
    category->setFocus();
    category->lineEdit()->selectAll();
    // An editable QComboBox completes typed text from its list by default, without regard to case,
    // which would turn "Se" into "Search".
    QTest::keyClicks(category, typed);
    QCOMPARE(category->currentText(), typed);
    auto* name = dialog.findChild<QLineEdit*>("txtName");
    QTest::keyClick(category, Qt::Key_Tab);
    QVERIFY(name->hasFocus());
    // Checked again after the Tab, because a combo box can also adjust its text to a list item
    // when it loses the focus.
    QCOMPARE(category->currentText(), typed);
    QTest::keyClicks(name, "Maps");
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnAdd"), Qt::LeftButton);
  });
  app.window.findChild<QAction*>("mnuAddBookmark")->trigger();
  const std::string data = app.Data();
  // Only the end is compared, since the row for a new category also changes the file further up.
  QVERIFY2(data.ends_with(expectedEnd.toStdString()), data.c_str());
  // A new category needs a header line of its own besides the record.
  if (typed == "Se") QVERIFY(data.find("\r\nSe?>>\r\n") != std::string::npos);
  QCOMPARE(app.Unexpected(), std::vector<std::string>{});
}

void DailyPathTest::deleteKeysOnACategoryButtonDelete_data() {
  QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
  QTest::addColumn<QString>("gone");  // a text no longer in the file
  QTest::addColumn<QString>("kept");
  // The kept text is the other bookmark of the same category, so deleting too much would be
  // noticed.
  QTest::newRow("Del: the selected bookmark")
      << Qt::KeyboardModifiers() << "People Finder" << QString::fromStdString(kLexa);
  // Shift widens the deletion from one bookmark to the whole category; the header line of the
  // other category has to remain.
  QTest::newRow("Shift+Del: the focused category") << Qt::KeyboardModifiers(Qt::ShiftModifier) << "Search?>>"
                                                   << "News?>>";
}

void DailyPathTest::deleteKeysOnACategoryButtonDelete() {
  QFETCH(Qt::KeyboardModifiers, modifiers);
  QFETCH(QString, gone);
  QFETCH(QString, kept);
  App app;
  QVERIFY(StartWithPeopleFinder(app));
  // A precondition for both rows: the same keys edit text when a box has the focus.
  QVERIFY(app.Find("Cat2")->hasFocus());

  QTest::keyClick(app.Find("Cat2"), Qt::Key_Delete, modifiers);

  QCOMPARE(app.Data().find(gone.toStdString()), std::string::npos);
  QVERIFY(app.Data().find(kept.toStdString()) != std::string::npos);
  QCOMPARE(app.Unexpected(), std::vector<std::string>{});
}

void DailyPathTest::deleteKeysInsideABoxEditTheText_data() {
  QTest::addColumn<QString>("box");
  QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
  QTest::addColumn<QString>("expected");  // the box's text after the key, caret at its start
  // The caret is at the start, so plain Del turns "People Finder" into "eople Finder". The Shift
  // rows select everything first and expect an empty box.
  QTest::newRow("Del in txtName") << "txtName" << Qt::KeyboardModifiers() << "eople Finder";
  QTest::newRow("Shift+Del in txtName") << "txtName" << Qt::KeyboardModifiers(Qt::ShiftModifier) << "";
  QTest::newRow("Del in txtDescription") << "txtDescription" << Qt::KeyboardModifiers() << "ind a person";
  QTest::newRow("Shift+Del in txtDescription") << "txtDescription" << Qt::KeyboardModifiers(Qt::ShiftModifier) << "";
}

void DailyPathTest::deleteKeysInsideABoxEditTheText() {
  QFETCH(QString, box);
  QFETCH(Qt::KeyboardModifiers, modifiers);
  QFETCH(QString, expected);
  App app;
  QVERIFY(StartWithPeopleFinder(app));
  QWidget* widget = app.window.findChild<QWidget*>(box);
  QTest::mouseClick(widget, Qt::LeftButton);
  QVERIFY(widget->hasFocus());
  // Del deletes the character after the caret; Shift+Del cuts the selection.
  if (auto* line = qobject_cast<QLineEdit*>(widget)) {
    // The click left the caret wherever it landed; a fixed position makes the expected text exact.
    line->setCursorPosition(0);
    if (modifiers & Qt::ShiftModifier) line->selectAll();
  } else {
    auto* text = qobject_cast<QPlainTextEdit*>(widget);
    QTextCursor cursor = text->textCursor();
    cursor.setPosition(0);
    // KeepAnchor leaves the anchor at 0 while the caret goes to the end, which selects the whole
    // text.
    if (modifiers & Qt::ShiftModifier) cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    // textCursor() returns a copy, so the widget's caret and selection change only when the cursor
    // is set back.
    text->setTextCursor(cursor);
  }

  QTest::keyClick(widget, Qt::Key_Delete, modifiers);

  const QString now = qobject_cast<QLineEdit*>(widget) ? qobject_cast<QLineEdit*>(widget)->text()
                                                       : qobject_cast<QPlainTextEdit*>(widget)->toPlainText();
  QCOMPARE(now, expected);
  // While the box keeps the focus the edit stays unwritten, so the unchanged file checked next
  // speaks for the bookmark and not for the edited text.
  QVERIFY(widget->hasFocus());
  // Neither the bookmark nor its category was deleted.
  QCOMPARE(app.Data(), kTwoCategories);
  QCOMPARE(app.Find<QPushButton>("Cat2")->text(), QString("Search"));
  QCOMPARE(app.Unexpected(), std::vector<std::string>{});
}

void DailyPathTest::scrollBarStepShowsTheNextCategories() {
  App app;
  std::string bytes;
  for (int i = 1; i <= 14; ++i) bytes += "Topic " + std::to_string(i) + "?>>\r\n";
  app.UseData(bytes + "Links-\r\n");
  QVERIFY(app.Start());
  auto* bar = app.Find<QScrollBar>("VScroll1");
  // The column has buttons up to Cat11, so 14 categories leave 14 - 11 = 3 steps; at value 3 the
  // last button would show Topic 14.
  QCOMPARE(bar->maximum(), 3);
  QCOMPARE(app.Find<QPushButton>("Cat1")->text(), QString("Topic 1"));

  // Goes through the bar's own step action, so the test does not depend on where the style draws
  // the arrows.
  bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  QCOMPARE(bar->value(), 1);
  QCOMPARE(app.Find<QPushButton>("Cat1")->text(), QString("Topic 2"));
  QCOMPARE(app.Find<QPushButton>("Cat11")->text(), QString("Topic 12"));

  bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
  QCOMPARE(bar->value(), 0);
  QCOMPARE(app.Find<QPushButton>("Cat1")->text(), QString("Topic 1"));
  QCOMPARE(app.Unexpected(), std::vector<std::string>{});
}

namespace {
// Gives the header lines "Topic 1" to "Topic N" and the "Links-" line, with no records; a count of
// 0 leaves just "Links-".
std::string Topics(int count) {
  std::string bytes;
  for (int i = 1; i <= count; ++i) bytes += "Topic " + std::to_string(i) + "?>>\r\n";
  return bytes + "Links-\r\n";
}

void Wheel(QWidget* over, QPoint at, int notches) {
  // Qt counts 120 units for one wheel notch, and positive means away from the user. The event can
  // live on the stack because sendEvent delivers it before returning and does not take ownership.
  QWheelEvent wheel(at, over->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(over, &wheel);
}
}  // namespace

void DailyPathTest::theWheelScrollsTheColumnFromAnywhereOverIt_data() {
  QTest::addColumn<QString>("over");
  // These name the widget under the pointer. The same notch has to reach the column whether a
  // button, the window's client area or the bar itself receives the event first.
  QTest::newRow("a category button") << "Cat3";
  QTest::newRow("the column between the buttons") << "client";
  QTest::newRow("the scroll bar") << "VScroll1";
}

void DailyPathTest::theWheelScrollsTheColumnFromAnywhereOverIt() {
  QFETCH(QString, over);
  App app;
  app.UseData(Topics(14));
  QVERIFY(app.Start());
  QWidget* widget = app.window.findChild<QWidget*>(over);
  QVERIFY(widget);
  // The client area: a point in the column's left margin, left of the buttons.
  const QPoint at = over == "client" ? QPoint(5, 100) : widget->rect().center();
  Wheel(widget, at, -1);  // one notch towards the user: down
  QCOMPARE(app.Find<QScrollBar>("VScroll1")->value(), 1);
  QCOMPARE(app.Find<QPushButton>("Cat1")->text(), QString("Topic 2"));
  // The details half of the window is not the column.
  Wheel(app.Find("client"), QPoint(app.Find("client")->width() - 5, 100), 1);
  // The notch sent here was upwards on purpose: from 1 it would have gone back to 0, so the
  // unchanged value shows it was ignored.
  QCOMPARE(app.Find<QScrollBar>("VScroll1")->value(), 1);
  QCOMPARE(app.Unexpected(), std::vector<std::string>{});
}

void DailyPathTest::enterPressesTheFocusedButton() {
  App app;
  app.UseData(kTwoCategories);
  QVERIFY(app.Start());
  auto* search = app.Find<QPushButton>("Cat2");
  search->setFocus();
  // Outside a dialog a QPushButton answers to Space but by default not to Enter, so this needs
  // handling by the program.
  QTest::keyClick(search, Qt::Key_Return);
  QCOMPARE(app.Find<QLabel>("bookmark2")->text(), QString("Lexa Search"));
  QVERIFY(app.Find("bookmark2")->isVisible());
  QTest::mouseClick(app.Find("bookmark2"), Qt::LeftButton);
  auto* go = app.Find<QPushButton>("btnGo");
  go->setFocus();
  // The keypad's Enter is a different key code from Return and carries the keypad modifier, so it
  // is tried separately.
  QTest::keyClick(go, Qt::Key_Enter, Qt::KeypadModifier);
  QCOMPARE(app.shell.opened, std::vector<std::string>{"http://www.lexa.example/"});
  QCOMPARE(app.Unexpected(), std::vector<std::string>{});
}

void DailyPathTest::aLongAddressShowsItsStart() {
  App app;
  // Long enough to overflow the box, which makes the caret position decide which part can be seen.
  const std::string address = "http://www.example.com/" + std::string(200, 'x') + "/end.html";
  app.UseData(Lines({"News?>>", "Links-",
                     "News>>A very long name that goes on and on and on and on and on>" + address + ">d>>1/1/99>>>>"}));
  QVERIFY(app.Start());
  QTest::mouseClick(app.Find<QPushButton>("Cat1"), Qt::LeftButton);
  QTest::mouseClick(app.Find("bookmark1"), Qt::LeftButton);
  QCOMPARE(app.Find<QLineEdit>("txtAddress")->text(), QString::fromStdString(address));
  // QLineEdit's setText leaves the caret at the end and scrolls there; position 0 keeps the start
  // in view.
  QCOMPARE(app.Find<QLineEdit>("txtAddress")->cursorPosition(), 0);
  QCOMPARE(app.Find<QLineEdit>("txtName")->cursorPosition(), 0);
}

void DailyPathTest::theThumbKeepsOneSizeAndAPageClickStepsOne() {
  // Asks the style for the slider's rectangle and returns its height. The option is filled by hand
  // because QScrollBar's initStyleOption is protected; range, page step and position must be the
  // bar's own, as the style derives the thumb from them.
  const auto thumb = [](QScrollBar& bar) {
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.subControls = QStyle::SC_All;
    option.orientation = bar.orientation();
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = bar.sliderPosition();
    option.sliderValue = bar.value();
    option.singleStep = bar.singleStep();
    option.pageStep = bar.pageStep();
    return bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar).height();
  };
  int empty = 0;
  {
    // The inner block destroys this first App before the second one is built, and only the
    // measured height outlives it.
    App app;
    app.UseData("-Links-\r\n");
    QVERIFY(app.Start());
    empty = thumb(*app.Find<QScrollBar>("VScroll1"));
  }
  App app;
  app.UseData(Topics(14));
  QVERIFY(app.Start());
  auto* bar = app.Find<QScrollBar>("VScroll1");
  // The range grows from that of an empty list to 0..3, which would normally change a proportional
  // thumb.
  QCOMPARE(thumb(*bar), empty);
  QVERIFY(empty < bar->height() / 4);
  // A page click moves by one category just like an arrow, whatever page step the thumb's size
  // calls for.
  bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  QCOMPARE(bar->value(), 1);
  QCOMPARE(app.Find<QPushButton>("Cat1")->text(), QString("Topic 2"));
}

void DailyPathTest::closingTheWindowUnloadsTheModel() {
  App app;
  app.UseData(kTwoCategories);
  QVERIFY(app.Start());
  // Has to exist before Exit is triggered, since a spy records only what is emitted after its
  // construction.
  QSignalSpy ended(&app.window, &MainWindow::unloaded);
  app.window.findChild<QAction*>("mnuFileExit")->trigger();
  QVERIFY(app.model.unloaded);
  QVERIFY(!app.window.isVisible());
  // Exactly one: closing the window and unloading the model must not each announce the end.
  QCOMPARE(ended.count(), 1);
}

// Supplies main() with the application object the widgets need. The .moc include below it is
// required because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(DailyPathTest)
#include "tst_daily_path.moc"
