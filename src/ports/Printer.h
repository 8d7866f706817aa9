#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ports/ActionResult.h"

// The printing system: one document at a time, printed as lines of text in
// the printer's current font, each line regular or bold. The document goes
// either to the default printer or, when the user chose so, into a PDF file.
namespace linkshelf {

struct PrintJob {
  std::string title;    // the document's name in the printer queue
  std::string pdfFile;  // empty: the default printer; otherwise the PDF file to write
};

class Printer {
 public:
  virtual ~Printer() = default;
  // Whether a default printer is set up to print on.
  virtual bool HasPrinter() = 0;
  virtual ActionResult BeginDoc(const PrintJob& job) = 0;
  virtual void SetBold(bool bold) = 0;
  // Prints the text and ends the line; a text too wide for the page wraps,
  // and the text runs on to a new page when the page is full.
  virtual void PrintLine(std::string_view text) = 0;
  // Ends the document and hands it over: to the printing system, which may
  // refuse it, or into the PDF file.
  virtual ActionResult EndDoc() = 0;
  // The desktop's page setup; its choices hold for the next documents.
  virtual void PageSetup() = 0;
};

// What the print command asks the user when there is no printer. It stands
// here until the Dialogs port has a yes/no question and a save-file picker
// of its own.
class PrintPrompts {
 public:
  virtual ~PrintPrompts() = default;
  virtual bool AskYesNo(const std::string& text, const std::string& title) = 0;
  // The file the user chose; none when cancelled.
  virtual std::optional<std::string> SaveFileName(const std::string& title, const std::string& suggestedName,
                                                  const std::string& filter) = 0;
};

}  // namespace linkshelf
