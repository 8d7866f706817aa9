/*
 * Checks how a bookmark is bound to a function key and how pressing such a key is reported. The
 * dialog tests load a model, build the dialog on it, type or set a key name, and then read the
 * slot back through QuickLinks to see whether anything was stored. Refusals are read from the
 * recorded messages. The key filter is tested on a plain window of its own, with a second event
 * filter recording what still arrives at the focused control.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <vector>

#include "desktop/QuickLinks.h"
#include "fakes/FakePorts.h"
#include "forms/dialogs/frmQuickLink.h"
#include "ui/QuickLinkDialog.h"
#include "ui/QuickLinkKeys.h"
#include "ui/widgets/TwipsScale.h"

namespace linkshelf {

class TestQuickLinks final : public QObject {
  Q_OBJECT

  struct Slots {
    // Declaration order matters: registry works on settings, and quickLinks on registry, shell and
    // dialogs, so quickLinks comes last and is destroyed first.
    fakes::MemorySettings settings;
    Registry registry{settings};
    fakes::RecordingShell shell;
    fakes::RecordingDialogs dialogs;
    QuickLinks quickLinks{registry, shell, dialogs};
  };

 private slots:
  void dialogMirrorsTheModel() {
    Slots s;
    frmQuickLink model(s.quickLinks, s.dialogs, "http://news.example/", "News");
    model.Form_Load();
    QuickLinkDialog dialog(model);
    const TwipsScale scale(dialog);
    QCOMPARE(dialog.windowTitle(), QString("Set QuickLink Key"));
    QCOMPARE(dialog.size(), scale.Size(4680, 2175));
    auto* keys = dialog.findChild<QComboBox*>("cmbKeys");
    QVERIFY(keys != nullptr);
    QVERIFY(keys->isEditable());
    QCOMPARE(keys->count(), 12);
    QCOMPARE(keys->itemText(0), QString("F1"));
    QCOMPARE(keys->itemText(11), QString("F12"));
    // A combo box selects its first item when it is filled, so an empty text means that selection
    // was undone and no key is offered as a default.
    QCOMPARE(keys->currentText(), QString());
    QCOMPARE(keys->geometry(), scale.Rect({1920, 480, 2295, 315}));
    QCOMPARE(dialog.findChild<QLabel*>("lblKey")->text(), QString("Key:"));
    QCOMPARE(dialog.findChild<QPushButton*>("btnOK")->text(), QString("OK"));
  }

  void okBindsOnlyAnExactKeyName() {
    Slots s;
    frmQuickLink model(s.quickLinks, s.dialogs, "http://news.example/", "News");
    model.Form_Load();
    QuickLinkDialog dialog(model);
    dialog.show();
    auto* keys = dialog.findChild<QComboBox*>("cmbKeys");
    auto* ok = dialog.findChild<QPushButton*>("btnOK");

    QTest::mouseClick(ok, Qt::LeftButton);  // empty: nothing happens
    QVERIFY(dialog.isVisible());
    QVERIFY(s.dialogs.messages.empty());

    QTest::keyClicks(keys->lineEdit(), "f5");
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(dialog.isVisible());
    // One message in all: the earlier click on an empty box added none.
    QCOMPARE(s.dialogs.messages.size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(s.dialogs.messages[0].text), QString("Please select a function button"));
    QCOMPARE(s.quickLinks.Read(5).address, std::string());

    // Without clearing, the new keys could be added to the refused text, giving "f5F5".
    keys->lineEdit()->clear();
    QTest::keyClicks(keys->lineEdit(), "F5");
    QTest::mouseClick(ok, Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Slots are numbered like the keys, from 1, so F5 is slot 5.
    QCOMPARE(s.quickLinks.Read(5).address, std::string("http://news.example/"));
    QCOMPARE(s.quickLinks.Read(5).name, std::string("News"));
  }

  // The box's own completion ignores letter case: Enter, or the focus
  // leaving for OK, would turn "f5" into the list's "F5".
  void aKeyTypedInLowerCaseIsRefusedHoweverTheTypingEnds_data() {
    QTest::addColumn<bool>("pressEnter");
    QTest::newRow("Enter") << true;
    QTest::newRow("OK clicked") << false;
  }
  void aKeyTypedInLowerCaseIsRefusedHoweverTheTypingEnds() {
    QFETCH(bool, pressEnter);
    Slots s;
    frmQuickLink model(s.quickLinks, s.dialogs, "http://news.example/", "News");
    model.Form_Load();
    QuickLinkDialog dialog(model);
    dialog.show();
    dialog.activateWindow();
    // Keyboard focus, and the end of editing when it is lost, need an active window; being exposed
    // is not enough.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto* keys = dialog.findChild<QComboBox*>("cmbKeys");
    auto* ok = dialog.findChild<QPushButton*>("btnOK");
    keys->setFocus();
    QTRY_VERIFY(keys->lineEdit()->hasFocus());
    QTest::keyClicks(keys->lineEdit(), "f5");
    if (pressEnter) {
      QTest::keyClick(keys->lineEdit(), Qt::Key_Return);
    } else {
      // Focus leaves the line edit before the click, so the end of editing is handled first, when
      // completion could change the text.
      ok->setFocus();
      QTest::mouseClick(ok, Qt::LeftButton);
    }
    QCOMPARE(keys->currentText(), QString("f5"));
    QVERIFY(dialog.isVisible());
    // Exactly one message also shows that Enter did not submit the dialog twice.
    QCOMPARE(s.dialogs.messages.size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(s.dialogs.messages[0].text), QString("Please select a function button"));
    QCOMPARE(s.quickLinks.Read(5).address, std::string());
  }

  void closeBoxBindsNothing() {
    Slots s;
    frmQuickLink model(s.quickLinks, s.dialogs, "http://news.example/", "News");
    model.Form_Load();
    QuickLinkDialog dialog(model);
    dialog.show();
    dialog.findChild<QComboBox*>("cmbKeys")->setEditText("F3");
    dialog.reject();
    // Rejecting the dialog must reach the model too, and the valid name F3 in the box must not be
    // bound on the way.
    QVERIFY(model.closed);
    QCOMPARE(s.quickLinks.Read(3).address, std::string());
  }

  void functionKeysReportTheirSlotAndStillReachTheFocusedControl() {
    QWidget window;
    auto* box = new QLineEdit(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(box);
    std::vector<int> opened;
    new QuickLinkKeyFilter(window, [&](int slot) { opened.push_back(slot); });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    box->setFocus();

    struct Seen final : QObject {
      std::vector<int> keys;
      bool eventFilter(QObject*, QEvent* e) override {
        // Returning false passes the event on, so the recorder does not disturb what it watches.
        if (e->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(e)->key();
        // QTest sends separate presses for the modifier keys; dropping them leaves the keys named
        // in the test.
        if (key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt) keys.push_back(key);
        return false;
      }
    } seen;
    box->installEventFilter(&seen);

    QTest::keyClick(box, Qt::Key_F2, Qt::ShiftModifier);
    QTest::keyClick(box, Qt::Key_F12, Qt::ControlModifier | Qt::AltModifier);
    QTest::keyClick(box, Qt::Key_F1);
    QTest::keyClick(box, Qt::Key_F13);
    QTest::keyClick(box, Qt::Key_A);
    QTest::keyPress(box, Qt::Key_F4);
    // F4 is still held down here, and the last argument marks this press as an auto-repeat.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(box, &repeat);

    // Modifiers do not matter, F13 and A have no slot, and the repeated F4 opens nothing more:
    // seven presses reach the box but four slots are reported.
    QCOMPARE(opened, (std::vector<int>{2, 12, 1, 4}));
    QCOMPARE(seen.keys,
             (std::vector<int>{Qt::Key_F2, Qt::Key_F12, Qt::Key_F1, Qt::Key_F13, Qt::Key_A, Qt::Key_F4, Qt::Key_F4}));
    QCOMPARE(box->text(), QString("a"));
  }
};

}  // namespace linkshelf

QTEST_MAIN(linkshelf::TestQuickLinks)
#include "tst_quick_links.moc"
