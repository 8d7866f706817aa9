/*
 * Runs the bookmark import through its menu action in a real window, then checks the dialogs it
 * raised and the buttons it filled. The answers to the picker and to the summary are queued first,
 * because the import runs to its end inside trigger(). The expected captions are read back from
 * the data file, so the window is held to the file and not to fixed names.
 */
#include <QAction>
#include <QPushButton>
#include <QTest>

#include "UiHarness.h"
#include "forms/main/FileCommands.h"
#include "platform/linux/QtProgress.h"
#include "store/Readers.h"

using namespace linkshelf;
using namespace linkshelf::uitest;

// File > Import > Netscape Bookmarks in the real window: the picker as the
// desktop's dialog is asked, one summary, the column rebuilt from the file.
class FileImportTest : public QObject {
  Q_OBJECT
 private slots:
  void importFillsTheColumnAndSummarisesOnce();
};

void FileImportTest::importFillsTheColumnAndSummarisesOnce() {
  App app;
  QtProgress progress;
  // Declared after app, so it is destroyed before the model it was given.
  const FileCommands commands(app.model, progress);
  // The data file starts with no category and no bookmark lines, so what the last checks count
  // came from the import.
  app.UseData("-Links-\r\n");
  fs::create_directories(app.folders.data / "Netscape");
  const fs::path html = app.folders.data / "Netscape" / "bookmarks.html";
  WriteFile(html, ReadFile(fs::path(LINKSHELF_FIXTURES) / "netscape" / "firefox-like.html"));
  QVERIFY(app.Start());

  QtDialogs::Question picker;
  // The callback copies the question out, so its fields can be compared after trigger() has
  // returned.
  app.dialogs.AnswerNext([&](const QtDialogs::Question& question) {
    picker = question;
    return std::optional<std::string>(html.string());
  });
  QString summary;
  WhenMessage(app.dialogs, [&](const QString& text) { summary = text; });
  auto* item = app.window.findChild<QAction*>("mnuImpNetBook");
  QVERIFY(item);
  QVERIFY(item->isEnabled());
  item->trigger();

  QCOMPARE(QString::fromStdString(picker.kind), QString("open"));
  QCOMPARE(QString::fromStdString(picker.text), QString(kImportFilter));
  QCOMPARE(QString::fromStdString(picker.details),
           QString::fromStdString((app.folders.data / "Netscape").string() + "/"));
  QVERIFY2(summary.startsWith("Linkshelf: "), qPrintable(summary));
  QVERIFY2(summary.contains(" bookmarks were imported from "), qPrintable(summary));
  QStringList unexpected;
  for (const std::string& seen : app.Unexpected()) unexpected << QString::fromStdString(seen);
  QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join("; ")));

  // The buttons show the file's categories, newest first, as the column reads them.
  const std::vector<std::string> categories = CategoryNames(app.Data());
  QVERIFY(categories.size() >= 5);
  QVERIFY(GetNumLinks(app.Data()) > 20);
  // Buttons count from 1 and the vector from 0, so Cat1 shows categories[0]. Qt reads & in a
  // caption as a shortcut mark, so it is dropped on both sides.
  for (int n = 1; n <= 5; ++n) {
    auto* button = app.Find<QPushButton>(qPrintable(QString("Cat%1").arg(n)));
    QVERIFY(button && button->isVisible());
    QCOMPARE(button->text().remove('&'),
             QString::fromStdString(categories[static_cast<std::size_t>(n - 1)]).remove('&'));
  }
}

QTEST_MAIN(FileImportTest)
#include "tst_file_import.moc"
