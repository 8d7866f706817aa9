#include "exchange/PrintListing.h"

#include <algorithm>

#include "store/DataFile.h"
#include "store/Record.h"
#include "store/Text.h"

namespace linkshelf {

namespace {

std::string Printable(std::string_view field) {
  std::string text(field);
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

bool EndsWithPdf(const std::string& name) {
  return name.size() >= 4 && IEquals(std::string_view(name).substr(name.size() - 4), ".pdf");
}

}  // namespace

std::vector<PrintRun> BuildListing(std::string_view fileBytes) {
  std::vector<PrintRun> listing;
  listing.push_back({"", false});
  bool records = false;
  ForEachLine(fileBytes, [&](std::string_view line) {
    if (records && !line.empty()) {
      // A line that is not a record prints whole as its category: nothing
      // after the divider goes unprinted.
      const RecordView f = ParseRecordView(line).value_or(RecordView{line, {}, {}, {}, {}, {}});
      const std::pair<const char*, std::string_view> parts[] = {
          {"Category:", f.category}, {"Name:", f.name}, {"Address:", f.address}, {"Description:", f.description}};
      for (const auto& [label, value] : parts) {
        listing.push_back({label, true});
        listing.push_back({Printable(value), false});
      }
      listing.push_back({"", false});
    }
    if (line == kDivider) records = true;
  });
  return listing;
}

ActionResult SendListing(const std::vector<PrintRun>& listing, Printer& printer, const PrintJob& job) {
  if (auto begun = printer.BeginDoc(job); !begun) return begun;
  bool bold = false;
  for (const PrintRun& run : listing) {
    if (run.bold != bold) {
      bold = run.bold;
      printer.SetBold(bold);
    }
    printer.PrintLine(run.text);
  }
  if (bold) printer.SetBold(false);
  return printer.EndDoc();
}

void PrintBookmarks(const DataFile& file, Dialogs& dialogs, Printer& printer, PrintPrompts& prompts) {
  const auto path = file.Path();
  if (!path) {
    dialogs.MsgBox("Linkshelf has no data directory yet, so there is no bookmark file to print. Nothing was printed.",
                   "Error", MsgIcon::Exclamation);
    return;
  }
  const ReadResult read = file.Read();
  if (read.status == ReadStatus::Missing) {
    dialogs.MsgBox("The bookmark file " + path->string() + " does not exist. Nothing was printed.", "Error",
                   MsgIcon::Exclamation);
    return;
  }
  if (read.status == ReadStatus::Failed) {
    dialogs.MsgBox("Linkshelf could not read the bookmark file " + path->string() + ": " + read.error +
                       ". Nothing was printed.",
                   "Error", MsgIcon::Critical);
    return;
  }
  const std::vector<PrintRun> listing = BuildListing(read.bytes);

  if (printer.HasPrinter()) {
    const ActionResult printed = SendListing(listing, printer, {"Linkshelf bookmarks", {}});
    if (printed) dialogs.MsgBox(kPrintedMessage, kAppName);
    else
      dialogs.MsgBox("The printing system did not accept the listing of your bookmarks: " + printed.error +
                         ". Nothing was printed.",
                     "Error", MsgIcon::Critical);
    return;
  }

  if (!prompts.AskYesNo("No printer is set up, so the listing of your bookmarks cannot be printed.\n"
                        "Do you want to save it as a PDF file instead?",
                        kAppName))
    return;
  auto name = prompts.SaveFileName("Save Bookmarks as PDF", "Bookmarks.pdf", "PDF files (*.pdf)");
  if (!name || name->empty()) return;
  if (!EndsWithPdf(*name)) *name += ".pdf";
  const ActionResult saved = SendListing(listing, printer, {"Linkshelf bookmarks", *name});
  if (saved) dialogs.MsgBox("The listing of your bookmarks was saved as " + *name + ".", kAppName);
  else
    dialogs.MsgBox("Linkshelf could not write the PDF file " + *name + ": " + saved.error + ".", "Error",
                   MsgIcon::Critical);
}

}  // namespace linkshelf
