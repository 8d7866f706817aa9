/*
 * Turns the data file's text into labelled lines and sends them to a printer or, where none is set
 * up, into a PDF file the user names. PrintBookmarks checks the file and the queue, then
 * SendListingOf walks the bytes twice: CountRuns for the total that the progress needs, then
 * ForEachRun, whose runs go straight to the printer through SendRuns. Both walks apply the same
 * test to a line and must change together. BuildListing and the SendListing overloads serve
 * callers that hold a whole listing in memory. The outcome comes back as a PrintResult, which
 * PrintBookmarks turns into a message.
 */
#include "exchange/PrintListing.h"

#include <algorithm>

#include "store/DataFile.h"
#include "store/Record.h"
#include "store/Text.h"

namespace linkshelf {

namespace {

// The length is tested first because size() - 4 is unsigned: for a name such as "a" it would wrap
// round to a huge offset and substr would throw.
bool EndsWithPdf(const std::string& name) {
  return name.size() >= 4 && IEquals(std::string_view(name).substr(name.size() - 4), ".pdf");
}

// The listing's runs in order, each handed to visit(text, bold), the text
// good only for the call: a printer takes them one by one, so the listing
// of a large file is never held whole. visit returns false to stop.
template <class Visit>
void ForEachRun(std::string_view fileBytes, Visit&& visit) {
  if (!visit(std::string_view(), false)) return;
  // One buffer serves every value, so the next field overwrites a run's text; a visitor that keeps
  // it must copy it, as BuildListing does.
  std::string value;
  bool records = false;
  ForEachLine(fileBytes, [&](std::string_view line) {
    // Blank lines add nothing. `records` is still false at the divider itself, being set further
    // down, so that line is not printed; a second divider would print like any other line.
    if (records && !line.empty()) {
      // A line that is not a record prints whole as its category: nothing
      // after the divider goes unprinted.
      const RecordView f = ParseRecordView(line).value_or(RecordView{line, {}, {}, {}, {}, {}});
      const std::pair<std::string_view, std::string_view> parts[] = {
          {"Category:", f.category}, {"Name:", f.name}, {"Address:", f.address}, {"Description:", f.description}};
      for (const auto& [label, field] : parts) {
        if (!visit(label, true)) return false;
        value.assign(field);
        std::replace(value.begin(), value.end(), '\n', ' ');
        if (!visit(std::string_view(value), false)) return false;
      }
      if (!visit(std::string_view(), false)) return false;
    }
    if (line == kDivider) records = true;
    return true;
  });
}

// How many runs ForEachRun hands over.
std::size_t CountRuns(std::string_view fileBytes) {
  std::size_t records = 0;
  bool afterDivider = false;
  ForEachLine(fileBytes, [&](std::string_view line) {
    if (afterDivider && !line.empty()) ++records;
    if (line == kDivider) afterDivider = true;
  });
  // Nine runs per record: four labels, four values and the empty line after them. Two records give
  // 1 + 9 * 2 = 19. Whatever changes the runs ForEachRun hands over must change this sum too, or
  // the progress and the page estimate drift.
  return 1 + 9 * records;
}

}  // namespace

std::vector<PrintRun> BuildListing(std::string_view fileBytes) {
  std::vector<PrintRun> listing;
  ForEachRun(fileBytes, [&](std::string_view text, bool bold) {
    listing.push_back({std::string(text), bold});
    return true;
  });
  return listing;
}

namespace {

// For callers that pass no progress: Continue always answers true, so a listing sent this way is
// never cancelled.
class NoProgress final : public Progress {
 public:
  void Begin(const std::string&) override {}
  bool Continue(int, int) override { return true; }
  void End() override {}
};

// Lines between two looks at the progress: often enough that Cancel answers
// at once, seldom enough that the window's events cost nothing.
constexpr std::size_t kLinesPerStep = 32;

// "Printing page 12 of about 134..." ("Writing" into a PDF file): the pages
// ahead are estimated from the lines the finished pages held.
std::string PageText(const PrintJob& job, int page, std::size_t linesBeforePage, std::size_t lines) {
  std::string text = (job.pdfFile.empty() ? "Printing page " : "Writing page ") + std::to_string(page);
  if (page > 1 && linesBeforePage > 0) {
    // On page 3 with 100 lines before it, a page holds 100 / 2 = 50 lines. 450 lines then make 9
    // pages; 451 give 9.02, which adding 0.999 and cutting off the fraction raises to 10. The max
    // keeps the total from falling below the page already reached.
    const double perPage = static_cast<double>(linesBeforePage) / (page - 1);
    const int pages = std::max(page, static_cast<int>(static_cast<double>(lines) / perPage + 0.999));
    text += " of about " + std::to_string(pages);
  }
  return text + "...";
}

}  // namespace

PrintResult SendListing(const std::vector<PrintRun>& listing, Printer& printer, const PrintJob& job) {
  NoProgress none;
  return SendListing(listing, printer, job, none);
}

namespace {

// SendListing of the `count` runs that forEach(visit) hands over.
template <class ForEach>
PrintResult SendRuns(std::size_t count, ForEach&& forEach, Printer& printer, const PrintJob& job, Progress& progress) {
  // A document that cannot be begun returns before progress.Begin; past this point each way out
  // calls progress.End once and closes the document with either AbortDoc or EndDoc.
  if (auto begun = printer.BeginDoc(job); !begun) return begun;
  progress.Begin(job.pdfFile.empty() ? "Printing the listing of your bookmarks..."
                                     : "Saving the listing of your bookmarks as " + job.pdfFile + "...");
  const int steps = static_cast<int>(count);
  int page = 0;
  std::size_t linesBeforePage = 0;
  bool bold = false;
  std::size_t i = 0;
  bool cancelled = false;
  forEach([&](std::string_view text, bool runBold) {
    if (runBold != bold) {
      bold = runBold;
      printer.SetBold(bold);
    }
    printer.PrintLine(text);
    // Asked after printing, since a line may have moved on to a new page. `i` is not raised yet,
    // so linesBeforePage counts the lines before the one just printed.
    if (printer.PageNumber() != page) {
      page = printer.PageNumber();
      linesBeforePage = i;
      progress.Describe(PageText(job, page, linesBeforePage, count));
    }
    ++i;
    // Asked after runs 32, 64, 96 and so on. Returning false stops forEach at once, so `cancelled`
    // still holds the answer after the walk.
    cancelled = i % kLinesPerStep == 0 && !progress.Continue(static_cast<int>(i), steps);
    return !cancelled;
  });
  if (cancelled) {
    printer.AbortDoc();
    progress.End();
    PrintResult stopped{false, "printing was cancelled"};
    stopped.cancelled = true;
    return stopped;
  }
  if (bold) printer.SetBold(false);
  progress.Continue(steps, steps);
  PrintResult ended = printer.EndDoc();
  progress.End();
  return ended;
}

// The listing of the file's bytes sent as it is made.
PrintResult SendListingOf(std::string_view fileBytes, Printer& printer, const PrintJob& job, Progress& progress) {
  return SendRuns(
      CountRuns(fileBytes), [&](const auto& visit) { ForEachRun(fileBytes, visit); }, printer, job, progress);
}

}  // namespace

PrintResult SendListing(const std::vector<PrintRun>& listing, Printer& printer, const PrintJob& job,
                        Progress& progress) {
  return SendRuns(
      listing.size(),
      [&](const auto& visit) {
        for (const PrintRun& run : listing)
          if (!visit(std::string_view(run.text), run.bold)) return;
      },
      printer, job, progress);
}

void PrintBookmarks(const DataFile& file, Dialogs& dialogs, Printer& printer, PrintPrompts& prompts,
                    Progress& progress) {
  const auto path = file.Path();
  if (!path) {
    dialogs.MsgBox("Linkshelf has no data directory yet, so there is no bookmark file to print. Nothing was printed.",
                   "Error", MsgIcon::Exclamation);
    return;
  }
  // Held to the end of the function, since the listing is made from views into read.bytes while it
  // is being printed.
  const ReadResult read = file.Read();
  if (read.status == ReadStatus::Missing) {
    dialogs.MsgBox("The bookmark file " + path->string() + " does not exist. Nothing was printed.", "Error",
                   MsgIcon::Exclamation);
    return;
  }
  if (read.status == ReadStatus::Failed) {
    dialogs.MsgBox(
        "Linkshelf could not read the bookmark file " + path->string() + ": " + read.error + ". Nothing was printed.",
        "Error", MsgIcon::Critical);
    return;
  }

  if (printer.HasPrinter()) {
    // The printing system's own print call may take a job for a queue that
    // refuses it and lose it without a word: ask the queue first.
    const PrintQueue queue = printer.DefaultQueue();
    const std::string reason = queue.reason.empty() ? std::string() : " (it reports: " + queue.reason + ")";
    // Refuses only on a definite answer: when `known` is false the job is sent and its own result
    // decides.
    if (queue.known && !queue.accepting) {
      dialogs.MsgBox("The printer " + queue.name + " does not accept print jobs at present" + reason +
                         ". Nothing was printed. Enable the printer, or choose another one as the default, "
                         "and print again.",
                     "Error", MsgIcon::Exclamation);
      return;
    }
    const PrintResult printed = SendListingOf(read.bytes, printer, {"Linkshelf bookmarks", {}}, progress);
    // Comes before the test for failure, because SendRuns reports a cancel as a failed result too.
    if (printed.cancelled) {
      dialogs.MsgBox("Printing was cancelled. Nothing was printed.", kAppName);
    } else if (!printed) {
      dialogs.MsgBox("The printing system did not accept the listing of your bookmarks: " + printed.error +
                         ". Nothing was printed.",
                     "Error", MsgIcon::Critical);
    } else if (printed.waiting || (queue.known && queue.paused)) {
      dialogs.MsgBox("The printer " + (queue.name.empty() ? std::string("in use") : queue.name) + " is paused" +
                         reason +
                         ", so the listing of your bookmarks waits in its queue. It prints when the printer is "
                         "resumed.",
                     kAppName, MsgIcon::Information);
    } else {
      dialogs.MsgBox(kPrintedMessage, kAppName);
    }
    return;
  }

  if (!prompts.AskYesNo("No printer is set up, so the listing of your bookmarks cannot be printed.\n"
                        "Do you want to save it as a PDF file instead?",
                        kAppName))
    return;
  auto name = prompts.SaveFileName("Save Bookmarks as PDF", "Bookmarks.pdf", "PDF files (*.pdf)");
  // No name, or an empty one, counts as backing out: nothing is written and no message is shown.
  if (!name || name->empty()) return;
  if (!EndsWithPdf(*name)) *name += ".pdf";
  const PrintResult saved =
      SendListingOf(read.bytes, printer, {"Linkshelf bookmarks", *name, ModeCeiling(*path)}, progress);
  if (saved.cancelled) {
    dialogs.MsgBox("Saving was cancelled. No PDF file was written.", kAppName);
  } else if (saved) {
    dialogs.MsgBox("The listing of your bookmarks was saved as " + *name + ".", kAppName);
  } else {
    dialogs.MsgBox("Linkshelf could not write the PDF file " + *name + ": " + saved.error + ".", "Error",
                   MsgIcon::Critical);
  }
}

}  // namespace linkshelf
