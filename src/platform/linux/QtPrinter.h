#pragma once

#include <memory>
#include <string>

#include <QFont>

#include "ports/Printer.h"

class QPainter;
class QPrinter;
class QTemporaryFile;

namespace linkshelf {

class PendingReplacement;

// The printer port over Qt's print support and CUPS. Every document is laid
// out by Qt into a PDF: a PDF file the user chose is written beside its
// target and renamed over it only when complete; a printed document is
// handed to CUPS by libcups, whose answer (the job's number, or why there is
// none) and the job's state are checked, as Qt's own CUPS engine does not.
// The page setup's choices (paper, orientation, margins; 15 mm margins
// until the user chooses) are kept for the session and hold for every later
// document, printed or saved as PDF.
class QtPrinter final : public Printer {
 public:
  QtPrinter();
  ~QtPrinter() override;

  bool HasPrinter() override;
  // The CUPS destination of the default printer: "printer-is-accepting-jobs",
  // "printer-state" (stopped is paused) and the state's message or reasons.
  PrintQueue DefaultQueue() override;
  PrintResult BeginDoc(const PrintJob& job) override;
  void SetBold(bool bold) override;
  void PrintLine(std::string_view text) override;
  int PageNumber() const override { return page_; }
  PrintResult EndDoc() override;
  void AbortDoc() override;
  void PageSetup() override;

 private:
  QPrinter& Settings();
  void Drop();

  std::unique_ptr<QPrinter> settings_;           // the page setup's choices and the default printer
  std::unique_ptr<QPrinter> pdf_;                // the document being laid out, always a PDF
  std::unique_ptr<PendingReplacement> pdfFile_;  // the PDF file the user chose, until complete
  std::unique_ptr<QTemporaryFile> spool_;        // the PDF for the printer, until CUPS has it
  std::unique_ptr<QPainter> painter_;
  std::string jobTarget_;  // the printer's name or the PDF file, for messages
  std::string jobTitle_;
  QFont font_;
  double y_ = 0;
  int page_ = 0;
  bool pageFailed_ = false;
};

// The print command's questions as Qt dialogs, parented to the active window.
class QtPrintPrompts final : public PrintPrompts {
 public:
  bool AskYesNo(const std::string& text, const std::string& title) override;
  std::optional<std::string> SaveFileName(const std::string& title, const std::string& suggestedName,
                                          const std::string& filter) override;
};

}  // namespace linkshelf
