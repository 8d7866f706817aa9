#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "exchange/PrintListing.h"
#include "fakes/DataFileFixture.h"
#include "fakes/FakePorts.h"
#include "platform/linux/QtPrinter.h"
#include "platform/linux/QtProgress.h"
#include "support/Files.h"

using namespace linkshelf;
namespace fs = std::filesystem;

namespace {

// The output of one of poppler's tools, or a failed test when it cannot run.
QString Run(const QString& tool, const QStringList& args) {
  QProcess process;
  process.start(tool, args);
  if (!process.waitForFinished(60000) || process.exitCode() != 0) return {};
  return QString::fromUtf8(process.readAllStandardOutput());
}

QStringList NonEmptyLines(const QString& text) {
  QStringList lines;
  for (const QString& line : text.split('\n')) {
    const QString trimmed = line.trimmed();
    if (!trimmed.isEmpty()) lines << trimmed;
  }
  return lines;
}

}  // namespace

// Prints through Qt's real print support into a PDF file and reads the text
// back with pdftotext.
class PrintPdfTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void printsTheListingIntoAPdfFile();
  void runsOnFromPageToPageWithoutLosingALine();
  void aPdfFileThatCannotBeCreatedIsAFailure();
  void thePageSetupHoldsForTheNextDocument();
  void withoutAPrinterFilePrintOffersAPdfFile();
  void theTextKeepsAMarginFromThePageEdges();
  void anExistingPdfIsReplacedOnlyWhenTheNewOneIsComplete();

 private:
  fakes::TempDir dir_;
};

void PrintPdfTest::initTestCase() {
  QVERIFY2(!QStandardPaths::findExecutable("pdftotext").isEmpty(), "pdftotext (poppler-utils) is needed");
}

void PrintPdfTest::printsTheListingIntoAPdfFile() {
  const std::string file =
      "News?>>\r\nLinks-\r\nNews>>Daily Paper>http://paper.example/>The daily & more>1/3/99>12/26/98>>>>\r\n"
      "Search>>Köln Finder>http://finder.example/>>>12/24/98>>>>\r\n";
  const QString pdf = QString::fromStdString((dir_.path() / "listing.pdf").string());
  QtPrinter printer;
  const PrintResult result = SendListing(BuildListing(file), printer, {"Linkshelf bookmarks", pdf.toStdString()});
  QVERIFY2(result.ok, result.error.c_str());
  QVERIFY(QFileInfo(pdf).size() > 0);

  QCOMPARE(NonEmptyLines(Run("pdftotext", {"-layout", pdf, "-"})),
           QStringList({"Category:", "News", "Name:", "Daily Paper", "Address:", "http://paper.example/",
                        "Description:", "The daily & more", "Category:", "Search", "Name:", "Köln Finder",
                        "Address:", "http://finder.example/", "Description:"}));
  // The labels are bold, the values regular: the file embeds both weights.
  const QString fonts = Run("pdffonts", {pdf});
  QVERIFY2(fonts.contains(QRegularExpression("Bold", QRegularExpression::CaseInsensitiveOption)), qPrintable(fonts));
  QVERIFY2(NonEmptyLines(fonts).size() >= 4, qPrintable(fonts));  // header, rule, two fonts
}

void PrintPdfTest::runsOnFromPageToPageWithoutLosingALine() {
  std::string file = "Links-\r\n";
  const std::string longAddress = "http://long.example/" + std::string(400, 'x');
  for (int i = 0; i < 120; ++i)
    file += "Cat>>Site " + std::to_string(i) + ">" + (i == 7 ? longAddress : "http://s/") + ">>>1/1/99>>>>\r\n";
  const QString pdf = QString::fromStdString((dir_.path() / "long.pdf").string());
  QtPrinter printer;
  QVERIFY(SendListing(BuildListing(file), printer, {"Linkshelf bookmarks", pdf.toStdString()}).ok);

  const QString info = Run("pdfinfo", {pdf});
  const auto pages = QRegularExpression("Pages:\\s+(\\d+)").match(info).captured(1).toInt();
  QVERIFY2(pages > 5, qPrintable(info));
  const QString text = Run("pdftotext", {pdf, "-"});
  int from = 0;
  for (int i = 0; i < 120; ++i) {
    from = text.indexOf(QString("Site %1\n").arg(i), from);
    QVERIFY2(from >= 0, qPrintable(QString("Site %1 is missing or out of order").arg(i)));
  }
  // The long address wraps instead of running off the page (its lines may
  // run on to the next page: pdftotext ends each page with a form feed).
  QVERIFY(QString(text).remove(QChar('\n')).remove(QChar('\f')).contains(QString::fromStdString(longAddress)));
}

void PrintPdfTest::aPdfFileThatCannotBeCreatedIsAFailure() {
  QtPrinter printer;
  const std::string pdf = (dir_.path() / "no-such-folder" / "x.pdf").string();
  const PrintResult begun = printer.BeginDoc({"Linkshelf bookmarks", pdf});
  if (begun.ok) {
    printer.PrintLine("x");
    QVERIFY(!printer.EndDoc().ok);
  } else {
    QVERIFY(!begun.error.empty());
  }
  QVERIFY(!QFileInfo::exists(QString::fromStdString(pdf)));
}

void PrintPdfTest::thePageSetupHoldsForTheNextDocument() {
  QtPrinter printer;
  const std::string file = "Links-\r\nA>>N>http://a/>>>1/1/99>>>>\r\n";
  auto pageSize = [&](const char* name) {
    const QString pdf = QString::fromStdString((dir_.path() / name).string());
    if (!SendListing(BuildListing(file), printer, {"Linkshelf bookmarks", pdf.toStdString()}).ok) return QString();
    return QRegularExpression("Page size:\\s+([0-9.]+ x [0-9.]+)").match(Run("pdfinfo", {pdf})).captured(1);
  };
  const QString before = pageSize("before.pdf");
  QVERIFY(!before.isEmpty());

  // The user picks landscape and confirms; a cancelled dialog would change nothing.
  bool answered = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QPageSetupDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    if (auto* landscape = dialog->findChild<QRadioButton*>("landscape")) {
      landscape->click();
      answered = true;
    }
    dialog->accept();
  });
  printer.PageSetup();
  QVERIFY(answered);
  const QStringList wide = pageSize("after.pdf").split(" x ");
  const QStringList tall = before.split(" x ");
  QCOMPARE(wide.size(), 2);
  QCOMPARE(wide[0], tall[1]);
  QCOMPARE(wide[1], tall[0]);
}

// File > Print... through the Qt question, save dialog and printer, on a
// machine without a printer.
void PrintPdfTest::withoutAPrinterFilePrintOffersAPdfFile() {
  if (!QPrinterInfo::defaultPrinter().isNull()) QSKIP("this machine has a default printer");
  fakes::DataFileFixture fx;
  fx.Write("Links-\r\nNews>>Daily Paper>http://paper.example/>>>1/1/99>>>>\r\n");
  const QString chosen = QString::fromStdString((dir_.path() / "from-dialog").string());
  QStringList seen;
  int fileTries = 0;
  std::function<void()> answer = [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      seen << box->text();
      box->button(QMessageBox::Yes)->click();
    } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
      if (seen.size() < 2) seen << dialog->windowTitle();
      // Typed into the name box, as a user would: the dialog reads the box
      // when it is accepted. Once the box holds the name, accept.
      auto* box = dialog->findChild<QLineEdit*>("fileNameEdit");
      if (box) box->setText(chosen);
      if ((box && dialog->selectedFiles().value(0).startsWith(chosen)) || ++fileTries > 200) {
        static_cast<QDialog*>(dialog)->accept();  // the file dialog's own accept, which takes the chosen name
        return;
      }
    }
    if (seen.size() < 2 || qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
      QTimer::singleShot(10, answer);
  };
  QTimer::singleShot(10, answer);
  QtPrinter printer;
  QtPrintPrompts prompts;
  QtProgress progress;
  PrintBookmarks(fx.file, fx.dialogs, printer, prompts, progress);

  QCOMPARE(seen.size(), 2);
  QVERIFY(seen[0].startsWith("No printer is set up"));
  QCOMPARE(seen[1], QString("Save Bookmarks as PDF"));
  QCOMPARE(fx.dialogs.messages.size(), std::size_t{1});
  QCOMPARE(QString::fromStdString(fx.dialogs.messages[0].text),
           "The listing of your bookmarks was saved as " + chosen + ".pdf.");
  QVERIFY(NonEmptyLines(Run("pdftotext", {chosen + ".pdf", "-"})).contains("Daily Paper"));
}

// Without a page setup the text stands 15 mm from the paper's edges (a
// printer's own minimum of a few millimetres cuts lines off or crowds them).
void PrintPdfTest::theTextKeepsAMarginFromThePageEdges() {
  const std::string file = "Links-\r\nNews>>Daily Paper>http://paper.example/>>>1/1/99>>>>\r\n";
  const QString pdf = QString::fromStdString((dir_.path() / "margins.pdf").string());
  QtPrinter printer;
  QVERIFY(SendListing(BuildListing(file), printer, {"Linkshelf bookmarks", pdf.toStdString()}).ok);
  const QString boxes = Run("pdftotext", {"-bbox", pdf, "-"});
  const auto word = QRegularExpression("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"").match(boxes);
  QVERIFY2(word.hasMatch(), qPrintable(boxes));
  const double fifteenMm = 15 / 25.4 * 72;  // in points
  QVERIFY2(word.captured(1).toDouble() >= fifteenMm - 1, qPrintable(word.captured(0)));
  QVERIFY2(word.captured(2).toDouble() >= fifteenMm - 1, qPrintable(word.captured(0)));
}

// A PDF written over an earlier one: the earlier stays whole until the new
// one is complete, a dropped document leaves it as it was, and the new file
// is never more open than the job allows.
void PrintPdfTest::anExistingPdfIsReplacedOnlyWhenTheNewOneIsComplete() {
  const std::string file = "Links-\r\nNews>>Daily Paper>http://paper.example/>>>1/1/99>>>>\r\n";
  const fs::path folder = dir_.path() / "replace";
  fs::create_directories(folder);
  const fs::path target = folder / "list.pdf";
  QtPrinter printer;
  QVERIFY(SendListing(BuildListing(file), printer, {"Linkshelf bookmarks", target.string()}).ok);
  const std::string earlier = testing_support::ReadFile(target);

  QVERIFY(printer.BeginDoc({"Linkshelf bookmarks", target.string(), 0600}).ok);
  printer.PrintLine("A new listing");
  QCOMPARE(testing_support::ReadFile(target), earlier);
  printer.AbortDoc();
  QCOMPARE(testing_support::ReadFile(target), earlier);
  QCOMPARE(testing_support::Entries(folder), std::set<std::string>{"list.pdf"});

  const mode_t previous = ::umask(022);
  QVERIFY(printer.BeginDoc({"Linkshelf bookmarks", target.string(), 0600}).ok);
  printer.PrintLine("A new listing");
  QCOMPARE(testing_support::ReadFile(target), earlier);
  const PrintResult ended = printer.EndDoc();
  ::umask(previous);
  QVERIFY2(ended.ok, ended.error.c_str());
  QVERIFY(NonEmptyLines(Run("pdftotext", {QString::fromStdString(target.string()), "-"})).contains("A new listing"));
  QCOMPARE(static_cast<unsigned>(fs::status(target).permissions()), 0600u);
  QCOMPARE(testing_support::Entries(folder), std::set<std::string>{"list.pdf"});
}

QTEST_MAIN(PrintPdfTest)
#include "tst_print_pdf.moc"
