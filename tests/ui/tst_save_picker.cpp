/*
 * Answers the real Qt file dialogs that QtDialogs opens and checks what comes back. Opening one
 * blocks the test until the dialog closes, so a timer is queued first; the dialog's own event loop
 * runs it, and its callback finds the dialog and types, cancels or reads it. The save cases check
 * the returned path, while the open case copies what the dialog shows into locals and compares
 * them after it has closed.
 */
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <string>

#include "fakes/FakePorts.h"
#include "forms/main/FileCommands.h"
#include "platform/linux/QtDialogs.h"

using namespace linkshelf;

// The real Qt save picker, answered by typing a name into it as a user does.
class SavePickerTest : public QObject {
  Q_OBJECT
 private slots:
  void aBareNameGetsTheChosenTypesExtension_data();
  void aBareNameGetsTheChosenTypesExtension();
  void cancelChoosesNothing();
  void anOpenPickerShowsItsTitleAndMatchesAnyLetterCase();
};

namespace {

// Types `name` into the next modal file dialog and presses its Save button.
void TypeIntoNextPicker(const QString& name, bool cancel = false) {
  // The callback queues itself again until the dialog is up, so it needs a handle on itself.
  // Capturing by value keeps that handle, the name and the flag valid after this helper has
  // returned, which is before the first timer fires.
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
    // Return in the name field accepts the dialog, which lets the waiting SaveFileName call
    // return.
    QTest::keyClick(edit, Qt::Key_Return);
  };
  QTimer::singleShot(10, *attempt);
}

}  // namespace

void SavePickerTest::aBareNameGetsTheChosenTypesExtension_data() {
  QTest::addColumn<QString>("filter");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("saved");
  QTest::newRow("bookmark file") << "Bookmarks (*.bkm)"
                                 << "Work"
                                 << "Work.bkm";
  QTest::newRow("already has it") << "Bookmarks (*.bkm)"
                                  << "Work.bkm"
                                  << "Work.bkm";
  // Only a name without an extension is completed: this one must not become Work.old.bkm.
  QTest::newRow("another extension is kept") << "Bookmarks (*.bkm)"
                                             << "Work.old"
                                             << "Work.old";
  QTest::newRow("first of two patterns") << "Netscape Bookmarks (*.html *.htm)"
                                         << "export"
                                         << "export.html";
  // Stays as typed, neither export.html nor export.htm.html.
  QTest::newRow("second pattern typed") << "Netscape Bookmarks (*.html *.htm)"
                                        << "export.htm"
                                        << "export.htm";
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

// What the import's picker shows under its first filter, read off the real
// dialog while it is up.
void SavePickerTest::anOpenPickerShowsItsTitleAndMatchesAnyLetterCase() {
  fakes::TempDir dir;
  // Three names end in one of the filter's patterns once case is ignored. notes.txt does not, and
  // page.html.txt has .html only in the middle.
  for (const char* name : {"Export.HTML", "old.Htm", "bookmarks.html", "notes.txt", "page.html.txt"})
    std::ofstream(dir.path() / name) << "x";
  QString title, filter;
  QStringList listed;
  bool ownDialog = false;
  // Capturing by reference works here because OpenFileName keeps this function, and so its locals,
  // alive until the dialog is closed.
  auto attempt = std::make_shared<std::function<void()>>();
  *attempt = [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) {
      QTimer::singleShot(10, *attempt);
      return;
    }
    // The desktop's own chooser would match the patterns letter for letter.
    ownDialog = dialog->testOption(QFileDialog::DontUseNativeDialog);
    title = dialog->windowTitle();
    filter = dialog->selectedNameFilter();
    auto* view = dialog->findChild<QListView*>("listView");
    auto* model = dialog->findChild<QFileSystemModel*>();
    const auto names = [&] {
      QStringList shown;
      if (!view || !model) return shown;
      for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
        shown << model->index(row, 0, view->rootIndex()).data().toString();
      // Sorting makes the result independent of the view's order. Ignoring case puts
      // bookmarks.html before Export.HTML; by character code the capital E would come first.
      shown.sort(Qt::CaseInsensitive);
      return shown;
    };
    const QStringList expected{"bookmarks.html", "Export.HTML", "old.Htm"};
    // The file system model fills in the background, so the list is polled for up to 5 seconds
    // instead of being read once.
    QTRY_COMPARE_WITH_TIMEOUT(names(), expected, 5000);
    listed = names();
    dialog->reject();
  };
  QTimer::singleShot(10, *attempt);
  QtDialogs dialogs;
  const auto chosen = dialogs.OpenFileName({kImportNetscapeTitle, kImportFilter, dir.path().string(), {}});
  QVERIFY(!chosen);
  QVERIFY(ownDialog);
  QCOMPARE(title, QString("Import Netscape Bookmarks"));
  QCOMPARE(filter, QString("HTML Files (*.html *.htm)"));
  QCOMPARE(listed, (QStringList{"bookmarks.html", "Export.HTML", "old.Htm"}));
}

QTEST_MAIN(SavePickerTest)
#include "tst_save_picker.moc"
