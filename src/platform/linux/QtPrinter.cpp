#include "platform/linux/QtPrinter.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextLayout>
#include <QTextOption>

namespace linkshelf {

namespace {

QWidget* ActiveParent() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return QApplication::activeWindow();
}

ActionResult Failure(const std::string& why) { return {false, why}; }

}  // namespace

QtPrinter::QtPrinter() = default;
QtPrinter::~QtPrinter() {
  if (painter_ && painter_->isActive()) painter_->end();
}

QPrinter& QtPrinter::Settings() {
  if (!settings_) {
    settings_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    if (!printer.isNull()) settings_->setPrinterName(printer.printerName());
  }
  return *settings_;
}

bool QtPrinter::HasPrinter() { return !QPrinterInfo::defaultPrinter().isNull(); }

ActionResult QtPrinter::BeginDoc(const PrintJob& job) {
  if (painter_ && painter_->isActive()) return Failure("another document is being printed");
  QPrinter& settings = Settings();
  if (job.pdfFile.empty()) {
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    if (printer.isNull()) return Failure("no printer is set up");
    jobTarget_ = printer.printerName().toStdString();
    if (printer.state() == QPrinter::Error) return Failure("the printer " + jobTarget_ + " reports an error");
    // The page setup may have run while another printer was the default.
    if (settings.printerName() != printer.printerName()) {
      const QPageLayout layout = settings.pageLayout();
      settings.setPrinterName(printer.printerName());
      settings.setPageLayout(layout);
    }
    settings.setOutputFormat(QPrinter::NativeFormat);
    job_ = &settings;
  } else {
    jobTarget_ = job.pdfFile;
    pdf_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    pdf_->setOutputFormat(QPrinter::PdfFormat);
    pdf_->setOutputFileName(QString::fromStdString(job.pdfFile));
    pdf_->setPageLayout(settings.pageLayout());
    job_ = pdf_.get();
  }
  job_->setDocName(QString::fromStdString(job.title));

  painter_ = std::make_unique<QPainter>();
  if (!painter_->begin(job_)) {
    painter_.reset();
    job_ = nullptr;
    pdf_.reset();
    return Failure(job.pdfFile.empty() ? "the printer " + jobTarget_ + " could not start the document"
                                       : "the file cannot be created");
  }
  font_ = painter_->font();
  font_.setBold(false);
  // No ligatures: an address must read back from the PDF as it was printed ("fi", not one glyph for both).
  font_.setStyleStrategy(QFont::PreferNoShaping);
  y_ = 0;
  pageFailed_ = false;
  return {};
}

void QtPrinter::SetBold(bool bold) { font_.setBold(bold); }

void QtPrinter::PrintLine(std::string_view text) {
  if (!painter_ || !painter_->isActive()) return;
  const QRect page = painter_->viewport();
  QTextLayout layout(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), font_, job_);
  QTextOption option;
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
    if (y_ > 0 && y_ + line.height() > page.height()) {
      if (!job_->newPage()) pageFailed_ = true;
      y_ = 0;
    }
    line.draw(painter_.get(), QPointF(0, y_ - line.y()));
    y_ += line.height();
  }
}

ActionResult QtPrinter::EndDoc() {
  if (!painter_) return Failure("no document was begun");
  const bool ended = painter_->end();
  painter_.reset();
  const bool pdf = job_ == pdf_.get();
  const QPrinter::PrinterState state = job_->printerState();
  job_ = nullptr;
  pdf_.reset();
  if (pdf) {
    const QFileInfo written(QString::fromStdString(jobTarget_));
    if (!ended || pageFailed_ || state == QPrinter::Error || !written.exists() || written.size() == 0)
      return Failure("the file could not be written");
    return {};
  }
  if (!ended || pageFailed_ || state == QPrinter::Error || state == QPrinter::Aborted)
    return Failure("the printer " + jobTarget_ + " did not accept the document");
  return {};
}

void QtPrinter::PageSetup() {
  QPageSetupDialog dialog(&Settings(), ActiveParent());
  dialog.exec();
}

bool QtPrintPrompts::AskYesNo(const std::string& text, const std::string& title) {
  QMessageBox box(QMessageBox::Question, QString::fromStdString(title), QString::fromStdString(text),
                  QMessageBox::Yes | QMessageBox::No, ActiveParent());
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::Yes);
  return box.exec() == QMessageBox::Yes;
}

std::optional<std::string> QtPrintPrompts::SaveFileName(const std::string& title, const std::string& suggestedName,
                                                        const std::string& filter) {
  const QString chosen =
      QFileDialog::getSaveFileName(ActiveParent(), QString::fromStdString(title),
                                   QDir::home().filePath(QString::fromStdString(suggestedName)),
                                   QString::fromStdString(filter));
  if (chosen.isEmpty()) return std::nullopt;
  return chosen.toStdString();
}

}  // namespace linkshelf
