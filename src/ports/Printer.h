#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ports/ActionResult.h"

// The printing system: one document at a time, printed as lines of text in
// the printer's current font, each line regular or bold. The document goes
// either to the default printer or, when the user chose so, into a PDF file.
namespace linkshelf {

struct PrintResult {
  bool ok = true;
  std::string error;  // the reason, for the user, when !ok
  // The printing system took the job but keeps it waiting (a paused queue,
  // a held job): it prints once the queue is resumed.
  bool waiting = false;
  bool cancelled = false;  // the user stopped it; nothing was printed
  explicit operator bool() const { return ok; }
};

struct PrintJob {
  std::string title;    // the document's name in the printer queue
  std::string pdfFile;  // empty: the default printer; otherwise the PDF file to write
  // Permission bits the PDF file never gets beyond (the data file's).
  unsigned modeCeiling = 07777;
};

// What the printing system says of the default printer's queue before a
// document is sent to it.
struct PrintQueue {
  std::string name;
  bool known = false;     // the printing system answered
  bool accepting = true;  // it takes new jobs
  bool paused = false;    // stopped: jobs wait in it until it is resumed
  std::string reason;     // the queue's own account of its state, when it gives one
};

class Printer {
 public:
  virtual ~Printer() = default;
  // Whether a default printer is set up to print on.
  virtual bool HasPrinter() = 0;
  // The default printer's queue as the printing system reports it now.
  virtual PrintQueue DefaultQueue() = 0;
  virtual PrintResult BeginDoc(const PrintJob& job) = 0;
  virtual void SetBold(bool bold) = 0;
  // Prints the text and ends the line; a text too wide for the page wraps,
  // and the text runs on to a new page when the page is full.
  virtual void PrintLine(std::string_view text) = 0;
  // The page being printed on, from 1; 0 while no document is begun.
  virtual int PageNumber() const = 0;
  // Ends the document and hands it over: to the printing system, which may
  // refuse it, or into the PDF file.
  virtual PrintResult EndDoc() = 0;
  // Drops the document begun: nothing is printed, an existing PDF file stays as it was.
  virtual void AbortDoc() = 0;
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
