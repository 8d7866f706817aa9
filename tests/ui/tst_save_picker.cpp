#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <string>

#include "fakes/FakePorts.h"
#include "platform/linux/QtDialogs.h"

using namespace linkshelf;

// The real Qt save picker, answered by typing a name into it as a user does.
class SavePickerTest : public QObject {
  Q_OBJECT
 private slots:
  void aBareNameGetsTheChosenTypesExtension_data();
  void aBareNameGetsTheChosenTypesExtension();
  void cancelChoosesNothing();
};

namespace {

// Types `name` into the next modal file dialog and presses its Save button.
void TypeIntoNextPicker(const QString& name, bool cancel = false) {
  auto attempt = std::make_shared<std::function<void()>>();
  *attempt = [=] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) {
      QTimer::singleShot(10, *attempt);
      return;
    }
    if (cancel) {
      dialog->reject();
      return;
    }
    auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
    QVERIFY(edit);
    edit->setText(name);
    QTest::keyClick(edit, Qt::Key_Return);
  };
  QTimer::singleShot(10, *attempt);
}

}  // namespace

void SavePickerTest::aBareNameGetsTheChosenTypesExtension_data() {
  QTest::addColumn<QString>("filter");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("saved");
  QTest::newRow("bookmark file") << "Bookmarks (*.bkm)" << "Work" << "Work.bkm";
  QTest::newRow("already has it") << "Bookmarks (*.bkm)" << "Work.bkm" << "Work.bkm";
  QTest::newRow("another extension is kept") << "Bookmarks (*.bkm)" << "Work.old" << "Work.old";
  QTest::newRow("first of two patterns") << "Netscape Bookmarks (*.html *.htm)" << "export" << "export.html";
  QTest::newRow("second pattern typed") << "Netscape Bookmarks (*.html *.htm)" << "export.htm" << "export.htm";
}

void SavePickerTest::aBareNameGetsTheChosenTypesExtension() {
  QFETCH(QString, filter);
  QFETCH(QString, typed);
  QFETCH(QString, saved);
  fakes::TempDir dir;
  const std::string folder = dir.path().string();
  TypeIntoNextPicker(typed);
  QtDialogs dialogs;
  const auto chosen = dialogs.SaveFileName({"New Bookmarks File", filter.toStdString(), folder, {}});
  QVERIFY(chosen);
  QCOMPARE(QString::fromStdString(*chosen), QString::fromStdString(folder) + "/" + saved);
}

void SavePickerTest::cancelChoosesNothing() {
  fakes::TempDir dir;
  TypeIntoNextPicker({}, true);
  QtDialogs dialogs;
  QVERIFY(!dialogs.SaveFileName({"New Bookmarks File", "Bookmarks (*.bkm)", dir.path().string(), {}}));
}

QTEST_MAIN(SavePickerTest)
#include "tst_save_picker.moc"
