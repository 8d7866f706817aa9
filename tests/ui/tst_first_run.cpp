/*
 * Takes the program through a first start, when no data directory is stored, and tries the
 * directory dialog alone with a volume that is there or gone. In the tests of the whole window the
 * reactions to the message and the dialog are registered before Start(), which runs through both
 * before it returns; the checks after it look at the stored setting and at the files. The working
 * directory belongs to the whole process, so it is saved and put back around each test.
 */
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "UiHarness.h"
#include "ui/ChangeDirectoryDialog.h"

using namespace linkshelf;
using namespace linkshelf::uitest;

namespace {
const QString kFirstRunText = "Please select the directory you would like to use for Linkshelf data files.";

QListWidgetItem* EntryNamed(QListWidget& list, const QString& label) {
  // The first exact match, or null when there is none, which the caller has to check.
  const auto found = list.findItems(label, Qt::MatchExactly);
  return found.isEmpty() ? nullptr : found.front();
}
}  // namespace

class FirstRunTest : public QObject {
  Q_OBJECT
 private slots:
  void init();
  void cleanup();
  void asksForTheDirectoryBeforeTheWindowShows();
  void aNewFolderMadeInTheDialogBecomesTheDirectory();
  void closingTheDirectoryDialogStoresNothing();
  void pickingAVolumeOpensIt_data();
  void pickingAVolumeOpensIt();

 private:
  QString startDir_;
};

// Qt Test runs init() before and cleanup() after each test function, even a failed one, so a
// directory set by one test does not carry over to the next.
void FirstRunTest::init() { startDir_ = QDir::currentPath(); }
void FirstRunTest::cleanup() { QDir::setCurrent(startDir_); }

void FirstRunTest::asksForTheDirectoryBeforeTheWindowShows() {
  App app;
  // Started from somewhere else (./run.sh in the source checkout): the
  // dialog opens in the documents folder, not there.
  QVERIFY(QDir::setCurrent(QString::fromStdString(app.folders.data.string())));
  const fs::path documents = app.folders.home / "Documents";
  // Old gives the dialog's list a subdirectory to open.
  fs::create_directories(documents / "Old");
  app.volumes.documents = documents.string();
  app.volumes.home = app.folders.home.string();

  // Both callbacks add to this list, which records their order and also proves that they ran;
  // checks inside a callback that is never called could not fail.
  std::vector<QString> seen;
  WhenMessage(app.dialogs, [&](const QString& shown) {
    seen.push_back("message");
    // A failed check in a callback leaves only the callback: the test is marked as failed, but
    // Start() carries on.
    QCOMPARE(shown, "Linkshelf: " + kFirstRunText);
    QVERIFY(!app.window.isVisible());
  });
  WhenShown<ChangeDirectoryDialog>(app.host, [&](ChangeDirectoryDialog& dialog) {
    seen.push_back("directory");
    QCOMPARE(dialog.windowTitle(), QString("Change Directory"));
    QVERIFY(!(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    // Equal minimum and maximum sizes are how Qt keeps a window from being resized.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QVERIFY(!app.window.isVisible());
    auto* path = dialog.findChild<QLineEdit*>("txtPath");
    auto* list = dialog.findChild<QListWidget*>("Dir1");
    QVERIFY(path && list);
    // The expected path is resolved first, because a temporary folder may be reached through a
    // symbolic link.
    QCOMPARE(path->text(), QString::fromStdString(fs::canonical(documents).string()));
    QListWidgetItem* old = EntryNamed(*list, "Old");
    QVERIFY(old);
    // A double-click is a click and then the second press, as the window
    // system delivers it.
    const QPoint at = list->visualItemRect(old).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    // The double-click opened it: its entry is now the open directory, the
    // last of the parents, and it has no subdirectories.
    QCOMPARE(list->currentItem()->text(), QString("Old"));
    QCOMPARE(list->currentRow(), list->count() - 1);
    // A folder pasted into the box, with the blanks a paste brings, opens on Enter.
    path->setFocus();
    // With everything selected the typed path replaces the old one instead of being added to it.
    path->selectAll();
    QTest::keyClicks(path, " " + QString::fromStdString(app.folders.data.string()) + " ");
    QTest::keyClick(path, Qt::Key_Return);
    // Enter in the box opens the folder only; it must not press OK and close the dialog.
    QVERIFY(dialog.isVisible());
    QCOMPARE(list->currentItem()->text(), QString("data"));
    QCOMPARE(path->text(), QString::fromStdString(fs::canonical(app.folders.data).string()));
    QTest::mouseClick(dialog.findChild<QPushButton*>("cmdOk"), Qt::LeftButton);
  });

  QVERIFY(app.Start());

  QCOMPARE(seen, (std::vector<QString>{"message", "directory"}));
  QCOMPARE(app.Unexpected(), std::vector<std::string>{});
  const fs::path data = fs::canonical(app.folders.data);
  QCOMPARE(app.registry.GetAppSetting(kAppName, kSettings, "Directory"), data.string());
  // The new data file has just the links line and no categories, which is why no category button
  // is visible below.
  QCOMPARE(ReadFile(data / "Bookmarks.bkm"), std::string("-Links-\r\n"));
  QVERIFY(app.window.isVisible());
  QCOMPARE(app.window.windowTitle(), QString("Linkshelf - /Bookmarks.bkm"));
  for (int n = 1; n <= 11; ++n) QVERIFY(!app.Find(qPrintable(QString("Cat%1").arg(n)))->isVisible());
}

// Without a documents folder the dialog starts at home, where the user
// makes the folder for the data and OK takes it.
void FirstRunTest::aNewFolderMadeInTheDialogBecomesTheDirectory() {
  App app;
  // The working directory is set to a folder other than home, so a dialog that opens at home did
  // not get there by way of it.
  QVERIFY(QDir::setCurrent(QString::fromStdString(app.folders.data.string())));
  // This folder is named but not created, which is what sends the dialog to home.
  app.volumes.documents = (app.folders.home / "Documents").string();
  app.volumes.home = app.folders.home.string();
  // The message still needs an answer, though its text is checked in the test above.
  WhenMessage(app.dialogs, [](const QString&) {});
  QString prompt;
  WhenShown<ChangeDirectoryDialog>(app.host, [&](ChangeDirectoryDialog& dialog) {
    auto* path = dialog.findChild<QLineEdit*>("txtPath");
    QCOMPARE(path->text(), QString::fromStdString(fs::canonical(app.folders.home).string()));
    // Queued before the click, because the folder's name is asked for while the click is being
    // handled.
    app.dialogs.AnswerNext([&](const QtDialogs::Question& question) {
      prompt = QString::fromStdString(question.title + ": " + question.text);
      return std::optional<std::string>("Bookmarks");
    });
    QTest::mouseClick(dialog.findChild<QPushButton*>("cmdNewFolder"), Qt::LeftButton);
    // The new folder is already the open one, so OK takes it without a further step.
    QCOMPARE(dialog.findChild<QListWidget*>("Dir1")->currentItem()->text(), QString("Bookmarks"));
    QTest::mouseClick(dialog.findChild<QPushButton*>("cmdOk"), Qt::LeftButton);
  });

  QVERIFY(app.Start());

  QCOMPARE(app.Unexpected(), std::vector<std::string>{});
  const fs::path made = fs::canonical(app.folders.home) / "Bookmarks";
  QCOMPARE(prompt,
           QString::fromStdString("New Folder: Name of the new folder in " + made.parent_path().string() + ":"));
  QCOMPARE(app.registry.GetAppSetting(kAppName, kSettings, "Directory"), made.string());
  QCOMPARE(ReadFile(made / "Bookmarks.bkm"), std::string("-Links-\r\n"));
  // Nothing was written to the working directory.
  QVERIFY(!fs::exists(app.folders.data / "Bookmarks.bkm"));
}

void FirstRunTest::closingTheDirectoryDialogStoresNothing() {
  App app;
  QVERIFY(QDir::setCurrent(QString::fromStdString(app.folders.data.string())));
  WhenMessage(app.dialogs, [](const QString&) {});
  bool closed = false;
  // close() returns true when the dialog did close, and the flag stays false if the callback never
  // runs, so one check covers both.
  WhenShown<ChangeDirectoryDialog>(app.host, [&](ChangeDirectoryDialog& dialog) { closed = dialog.close(); });

  QVERIFY(app.Start());

  QVERIFY(closed);
  QCOMPARE(app.Unexpected(), std::vector<std::string>{});
  // Empty is the default handed in, which comes back only when no directory is stored.
  QCOMPARE(app.registry.GetAppSetting(kAppName, kSettings, "Directory", "Empty"), std::string("Empty"));
  QVERIFY(fs::is_empty(app.folders.data));
  QVERIFY(app.window.isVisible());
}

void FirstRunTest::pickingAVolumeOpensIt_data() {
  QTest::addColumn<bool>("mounted");
  QTest::newRow("mounted volume") << true;
  QTest::newRow("volume that is gone") << false;
}

void FirstRunTest::pickingAVolumeOpensIt() {
  QFETCH(bool, mounted);
  TempHome folders;
  IniSettings settings;
  Registry registry(settings);
  QtDialogs dialogs;
  dialogs.Script();
  fakes::FakeVolumes volumes;
  // The folder named gone is never created under the temporary root, so this volume cannot be
  // opened.
  const std::string volume = mounted ? folders.data.string() : (folders.root.path() / "gone").string();
  volumes.volumes = {"/", volume};
  frmChngDirectory model(registry, dialogs, volumes);
  model.Form_Load();
  ChangeDirectoryDialog dialog(model);
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));

  QString message;
  if (!mounted) {
    // Registered for the missing volume only, as the mounted one should raise no message.
    WhenMessage(dialogs, [&](const QString& shown) { message = shown; });
  }
  auto* drives = dialog.findChild<QComboBox*>("Drive1");
  QCOMPARE(drives->count(), 2);
  drives->setFocus();
  // The second volume is picked with a key because Qt emits a combo box's activated signal for a
  // user's choice but not for setCurrentIndex().
  drives->setCurrentIndex(0);
  QTest::keyClick(drives, Qt::Key_Down);  // the user picks the second volume

  auto* list = dialog.findChild<QListWidget*>("Dir1");
  if (mounted) {
    QCOMPARE(drives->currentIndex(), 1);
    QCOMPARE(list->currentItem()->text(), QString("data"));
  } else {
    QCOMPARE(message, QString::fromStdString("Error: Please insert a disk into drive " + volume +
                                             " before trying to access it."));
    // After the message the choice falls back to the first volume and the list stays at the root,
    // so the OK below stores / and not the missing path.
    QCOMPARE(drives->currentIndex(), 0);
    QCOMPARE(list->currentItem()->text(), QString("/"));
  }
  // Nothing is stored until OK.
  QCOMPARE(registry.GetAppSetting(kAppName, kSettings, "Directory", "Empty"), std::string("Empty"));
  QTest::mouseClick(dialog.findChild<QPushButton*>("cmdOk"), Qt::LeftButton);
  QVERIFY(!dialog.isVisible());
  QCOMPARE(registry.GetAppSetting(kAppName, kSettings, "Directory"),
           mounted ? fs::canonical(folders.data).string() : std::string("/"));
  // No question or message was left without an answer in either case.
  QVERIFY(dialogs.unanswered.empty());
}

QTEST_MAIN(FirstRunTest)
#include "tst_first_run.moc"
