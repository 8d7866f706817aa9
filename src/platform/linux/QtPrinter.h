#pragma once

#include <memory>

#include <QFont>

#include "ports/Printer.h"

class QPainter;
class QPrinter;

namespace linkshelf {

// The printer port over Qt's print support: the desktop's default printer
// (CUPS) or a PDF file. The page setup's choices (paper, orientation,
// margins) are kept for the session and hold for every later document,
// printed or saved as PDF.
class QtPrinter final : public Printer {
 public:
  QtPrinter();
  ~QtPrinter() override;

  bool HasPrinter() override;
  ActionResult BeginDoc(const PrintJob& job) override;
  void SetBold(bool bold) override;
  void PrintLine(std::string_view text) override;
  ActionResult EndDoc() override;
  void PageSetup() override;

 private:
  QPrinter& Settings();

  std::unique_ptr<QPrinter> settings_;  // the page setup's choices; also the printer's jobs
  std::unique_ptr<QPrinter> pdf_;       // the PDF file's job, while one runs
  std::unique_ptr<QPainter> painter_;
  QPrinter* job_ = nullptr;
  std::string jobTarget_;  // the printer's name or the PDF file, for messages
  QFont font_;
  double y_ = 0;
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
