/*
 * Lays a listing out line by line into a PDF and then either puts that file in place or submits it
 * to CUPS. BeginDoc picks the target and opens the painter, PrintLine wraps text and breaks pages,
 * and EndDoc closes the PDF, checks it and delivers it. One document can be open at a time; Drop
 * clears its state after EndDoc, AbortDoc or the destructor. The printer object from Settings
 * outlives the documents and hands its page layout to each new one.
 */
#include "platform/linux/QtPrinter.h"

#include <cups/cups.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMarginsF>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>
#include <QTextLayout>
#include <QTextOption>

#include "store/FileIO.h"

namespace linkshelf {

namespace {

// A margin that printers can print into and that leaves a listing room to
// breathe; the page setup replaces it.
constexpr double kDefaultMarginMm = 15;
constexpr int kPrinterStateStopped = 5;  // IPP "printer-state": stopped

// A modal dialog comes first, so that a new dialog opens above it and not behind it on the main
// window.
QWidget* ActiveParent() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return QApplication::activeWindow();
}

PrintResult Failure(const std::string& why) { return {false, why}; }

QString FromLocal(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

// The destination `name` as CUPS reports it now; unknown when CUPS does not
// answer or knows no such destination.
PrintQueue AskCups(const std::string& name) {
  PrintQueue queue;
  queue.name = name;
  cups_dest_t* dests = nullptr;
  const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
  // The destination and its option strings belong to dests, so all that is needed is copied into
  // queue before cupsFreeDests.
  if (const cups_dest_t* dest = cupsGetDest(name.c_str(), nullptr, count, dests)) {
    queue.known = true;
    auto option = [&](const char* key) { return cupsGetOption(key, dest->num_options, dest->options); };
    if (const char* accepting = option("printer-is-accepting-jobs"))
      queue.accepting = ::strcasecmp(accepting, "false") != 0 && std::strcmp(accepting, "0") != 0;
    if (const char* state = option("printer-state")) queue.paused = std::atoi(state) == kPrinterStateStopped;
    // The message is preferred as the readable text. With an empty message and the reasons
    // "media-empty", the reason becomes "media-empty"; with "none" it stays unset.
    const char* message = option("printer-state-message");
    const char* reasons = option("printer-state-reasons");
    if (message && *message)
      queue.reason = message;
    else if (reasons && *reasons && std::strcmp(reasons, "none") != 0 && std::strcmp(reasons, "paused") != 0)
      queue.reason = reasons;  // "paused" alone says no more than the state
  }
  cupsFreeDests(count, dests);
  return queue;
}

// Hands the spooled PDF to CUPS and checks what became of the job: none at
// all (CUPS says why), cancelled or aborted at once, or waiting.
PrintResult SubmitToCups(const std::string& printer, const QString& file, const std::string& title,
                         const QPageLayout& layout) {
  cups_option_t* options = nullptr;
  int count = 0;
  const QByteArray media = layout.pageSize().key().toUtf8();
  if (!media.isEmpty()) count = cupsAddOption("media", media.constData(), count, &options);
  // CUPS receives the file's content during this call, so EndDoc may remove the spool file
  // afterwards. Job number 0 means that no job was made.
  const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, printer.c_str(), QFile::encodeName(file).constData(), title.c_str(),
                                 count, options);
  cupsFreeOptions(count, options);
  if (job == 0) return Failure("the printer " + printer + " refused the job: " + cupsLastErrorString());

  PrintResult result;
  cups_job_t* jobs = nullptr;
  // Finished jobs are asked for too, since a short job may have ended already. If the list cannot
  // be had the count is not positive, the loop is skipped and the job counts as handed over.
  const int listed = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, printer.c_str(), 1, CUPS_WHICHJOBS_ALL);
  for (int i = 0; i < listed; ++i) {
    if (jobs[i].id != job) continue;
    switch (jobs[i].state) {
      case IPP_JSTATE_HELD:
      case IPP_JSTATE_STOPPED: result.waiting = true; break;
      case IPP_JSTATE_CANCELED: result = Failure("the printer " + printer + " cancelled the job"); break;
      case IPP_JSTATE_ABORTED: result = Failure("the printer " + printer + " could not print the job"); break;
      default: break;
    }
  }
  cupsFreeJobs(listed, jobs);
  // A job sent to a paused queue can be merely pending, which the states above do not show, so the
  // queue itself is asked as well.
  if (result && AskCups(printer).paused) result.waiting = true;
  return result;
}

}  // namespace

QtPrinter::QtPrinter() = default;
QtPrinter::~QtPrinter() { Drop(); }

QPrinter& QtPrinter::Settings() {
  if (!settings_) {
    settings_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    if (!printer.isNull()) settings_->setPrinterName(printer.printerName());
    settings_->setPageMargins(QMarginsF(kDefaultMarginMm, kDefaultMarginMm, kDefaultMarginMm, kDefaultMarginMm),
                              QPageLayout::Millimeter);
  }
  return *settings_;
}

bool QtPrinter::HasPrinter() { return !QPrinterInfo::defaultPrinter().isNull(); }

PrintQueue QtPrinter::DefaultQueue() {
  const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
  if (printer.isNull()) return {};
  return AskCups(printer.printerName().toStdString());
}

void QtPrinter::Drop() {
  // The painter ends and goes before pdf_, the device it paints on. Each step allows for a member
  // that is not set, so Drop may be called at any time.
  if (painter_ && painter_->isActive()) painter_->end();
  painter_.reset();
  pdf_.reset();
  pdfFile_.reset();  // removes the unfinished file; the old one stays
  spool_.reset();
  page_ = 0;
}

PrintResult QtPrinter::BeginDoc(const PrintJob& job) {
  if (painter_ && painter_->isActive()) return Failure("another document is being printed");
  QPrinter& settings = Settings();
  pdf_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  pdf_->setOutputFormat(QPrinter::PdfFormat);
  if (job.pdfFile.empty()) {
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    if (printer.isNull()) return Failure("no printer is set up");
    // Not Qt's printer state: it calls a paused queue an error, while CUPS
    // takes jobs for it that wait. What CUPS does with the job is checked.
    jobTarget_ = printer.printerName().toStdString();
    // The page setup may have run while another printer was the default.
    if (settings.printerName() != printer.printerName()) {
      // Choosing another printer can change the layout to suit that printer, so the paper,
      // orientation and margins are taken first and put back.
      const QPageLayout layout = settings.pageLayout();
      settings.setPrinterName(printer.printerName());
      settings.setPageLayout(layout);
    }
    spool_ = std::make_unique<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("linkshelf-print-XXXXXX.pdf")));
    if (!spool_->open()) {
      // The text is copied out before Drop destroys the object that holds it; the PDF file branch
      // below does the same.
      const std::string why = spool_->errorString().toStdString();
      Drop();
      return Failure("the document cannot be prepared for printing: " + why);
    }
    pdf_->setOutputFileName(spool_->fileName());
  } else {
    jobTarget_ = job.pdfFile;
    pdfFile_ = std::make_unique<PendingReplacement>(job.pdfFile, job.modeCeiling);
    if (!pdfFile_->Status()) {
      const std::string why = pdfFile_->Status().error;
      Drop();
      return Failure(why);
    }
    pdf_->setOutputFileName(FromLocal(pdfFile_->Path().string()));
  }
  // The layout and title must be set before the painter begins, as an active QPrinter no longer
  // takes such changes.
  pdf_->setPageLayout(settings.pageLayout());
  pdf_->setDocName(QString::fromStdString(job.title));
  jobTitle_ = job.title;

  painter_ = std::make_unique<QPainter>();
  if (!painter_->begin(pdf_.get())) {
    Drop();
    return Failure(job.pdfFile.empty() ? "the printer " + jobTarget_ + " could not start the document"
                                       : "the file cannot be created");
  }
  font_ = painter_->font();
  font_.setBold(false);
  // No ligatures: an address must read back from the PDF as it was printed ("fi", not one glyph for both).
  font_.setStyleStrategy(QFont::PreferNoShaping);
  y_ = 0;
  page_ = 1;
  pageFailed_ = false;
  return {};
}

void QtPrinter::SetBold(bool bold) { font_.setBold(bold); }

void QtPrinter::PrintLine(std::string_view text) {
  if (!painter_ || !painter_->isActive()) return;
  const QRect page = painter_->viewport();
  // Measured against pdf_, so that line heights are in the same device units as the viewport and
  // y_.
  QTextLayout layout(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), font_, pdf_.get());
  QTextOption option;
  // Breaks between words where it can, and inside a word where it must, so a long address without
  // spaces stays within the page width.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  double height = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(page.width());
    line.setPosition(QPointF(0, height));
    height += line.height();
  }
  layout.endLayout();

  painter_->setFont(font_);
  for (int i = 0; i < layout.lineCount(); ++i) {
    const QTextLine line = layout.lineAt(i);
    // On a page 1000 high with y_ at 980, a line of 30 goes to a new page, while at 970 it just
    // fits. The test for y_ > 0 keeps a line taller than the page from leaving an empty page
    // before it.
    if (y_ > 0 && y_ + line.height() > page.height()) {
      // PrintLine returns nothing, so the failure is remembered here and EndDoc reports it.
      if (!pdf_->newPage()) pageFailed_ = true;
      ++page_;
      y_ = 0;
    }
    // draw adds the line's own position within the layout, which is taken off here. A third line
    // with y 60 that opens a new page is drawn with offset -60 and lands at the top.
    line.draw(painter_.get(), QPointF(0, y_ - line.y()));
    y_ += line.height();
  }
}

PrintResult QtPrinter::EndDoc() {
  if (!painter_) return Failure("no document was begun");
  // Ending the painter finishes the PDF, so the printer state and file size are read only after
  // it.
  const bool ended = painter_->end();
  painter_.reset();
  const QPrinter::PrinterState state = pdf_->printerState();
  const bool laidOut = ended && !pageFailed_ && state != QPrinter::Error && state != QPrinter::Aborted;
  PrintResult result;
  if (pdfFile_) {
    const QFileInfo written(FromLocal(pdfFile_->Path().string()));
    // An empty or missing file is never committed, so a failed document does not replace the
    // user's earlier one.
    if (!laidOut || !written.exists() || written.size() == 0) {
      result = Failure("the file could not be written");
    } else if (const FileResult committed = pdfFile_->Commit(); !committed) {
      result = Failure(committed.error);
    }
  } else if (!laidOut || !spool_ || QFileInfo(spool_->fileName()).size() == 0) {
    result = Failure("the document for the printer " + jobTarget_ + " could not be made");
  } else {
    result = SubmitToCups(jobTarget_, spool_->fileName(), jobTitle_, Settings().pageLayout());
  }
  Drop();
  return result;
}

void QtPrinter::AbortDoc() { Drop(); }

void QtPrinter::PageSetup() {
  // The dialog stores accepted choices in the settings printer itself, so its result is not
  // needed. A document already begun keeps the layout it copied.
  QPageSetupDialog dialog(&Settings(), ActiveParent());
  dialog.exec();
}

bool QtPrintPrompts::AskYesNo(const std::string& text, const std::string& title) {
  QMessageBox box(QMessageBox::Question, QString::fromStdString(title), QString::fromStdString(text),
                  QMessageBox::Yes | QMessageBox::No, ActiveParent());
  // Plain text, so that a name containing something like "<b>" is shown as written. Escape or
  // closing the box counts as No.
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::Yes);
  return box.exec() == QMessageBox::Yes;
}

std::optional<std::string> QtPrintPrompts::SaveFileName(const std::string& title, const std::string& suggestedName,
                                                        const std::string& filter) {
  const QString chosen = QFileDialog::getSaveFileName(ActiveParent(), QString::fromStdString(title),
                                                      QDir::home().filePath(QString::fromStdString(suggestedName)),
                                                      QString::fromStdString(filter));
  if (chosen.isEmpty()) return std::nullopt;
  return chosen.toStdString();
}

}  // namespace linkshelf
