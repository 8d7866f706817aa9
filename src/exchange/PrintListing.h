#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ports/Ports.h"
#include "ports/Printer.h"
#include "ports/Progress.h"
#include "store/DataFile.h"

// The printed listing of the collection: every bookmark's category, name,
// address and description under bold labels, in file order, with no title,
// header or page number.
namespace linkshelf {

// One printed line.
struct PrintRun {
  std::string text;
  bool bold = false;
  bool operator==(const PrintRun&) const = default;
};

inline constexpr const char* kPrintedMessage =
    "You printer should now be printing the contents of your bookmarks file.";

// The listing of the data file's bytes: an empty opening line, then for each
// non-empty line after the divider line "Links-" the four labels, each
// followed by its value on a line of its own, and an empty line. The
// listing's text was written as "value, line feed, carriage return" and
// then a line end; the pair only ends the line here, so a value is never
// followed by an extra empty line. A lone LF inside a field prints as a
// blank, and a line without the separators prints with empty fields.
std::vector<PrintRun> BuildListing(std::string_view fileBytes);

// Hands the listing to the printer as one document, switching bold on and
// off only where the weight changes. `progress` shows the page being
// printed and how many there will be; a cancel there drops the document
// (the result is then `cancelled`) and nothing is printed.
PrintResult SendListing(const std::vector<PrintRun>& listing, Printer& printer, const PrintJob& job,
                        Progress& progress);
PrintResult SendListing(const std::vector<PrintRun>& listing, Printer& printer, const PrintJob& job);

// File > Print...: prints the listing of the current data file on the
// default printer and says that printing has started once the printing
// system took the job. A queue that does not accept jobs is told before
// anything is sent; a paused one takes the job, which waits, and the user is
// told so. Without a printer it says so and offers to save the listing as a
// PDF file, never more open than the data file; a refused job, an
// unwritable PDF file and an unreadable data file are each reported with
// the file and the reason.
void PrintBookmarks(const DataFile& file, Dialogs& dialogs, Printer& printer, PrintPrompts& prompts,
                    Progress& progress);

}  // namespace linkshelf
