#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "ports/Dialogs.h"
#include "store/DataFile.h"
#include "store/Record.h"
#include "store/TextEncoding.h"

// The program's one add routine, for any number of bookmarks, and the one
// way every batch is told: the Add dialog adds a batch of one, paste, a drop
// on a category button, the favorites window, the browser import and merge
// add theirs in one go. The file is read once, each bookmark is checked by
// the add rules, every accepted one is applied in memory exactly as the same
// adds one after the other would leave the file, and the file is written
// once, atomically.
//
// The rules, per bookmark (fields flattened first: a line break becomes a
// space):
// - a field holding ">", or a record line that would hold "?>>", is refused
//   with "Disallowed character: ?> in Bookmark"; a field holding "Links-" is
//   refused with the divider message. Text from another program (a browser
//   file, a shortcut, a drop) is not the user's to mend, so there a ">" is
//   stored as "›" (U+203A) in the category, name and description and as
//   "%3E" in the address, and the bookmark is told as changed;
// - in a Windows-1252 file, a bookmark with a character the code page
//   cannot hold is refused on its own; the others are written;
// - a bookmark without category, name or address is skipped;
// - a bookmark whose address is already in its category, among the file's
//   records of that category or the batch's earlier bookmarks into it, is
//   skipped and told (addresses compared by AddressKey; the stored text is
//   never changed by the comparison): importing a collection again, or
//   merging a file with itself, changes nothing;
// - a category that has a category line (any letter case) gets the record
//   appended at the end of the file, on a line of its own;
// - a new category gets its line in front of all other category lines, the
//   rest of the file re-broken, and the record after it. The new categories
//   of one batch stand in the order the batch brings them (an exported file
//   imported again keeps its order), all in front of the older ones.
namespace linkshelf {

// Where a batch's texts come from.
enum class BatchSource {
  Own,      // typed by the user (the Add dialog), or a bookmark of the window (paste)
  Outside,  // files and drops: browser bookmark files, another data file, shortcut files, dropped links
};

// Whether a bookmark whose address its category already holds is added.
// Only the user's explicit "add it anyway" keeps one.
enum class DuplicateRule { Skip, Keep };

struct BatchRules {
  BatchSource source = BatchSource::Own;
  FileEncoding encoding = FileEncoding::Utf8;  // the data file's
  DuplicateRule duplicates = DuplicateRule::Skip;
};

inline constexpr const char* kCodePageRefusal =
    "The bookmark file is in the Windows-1252 code page, which cannot hold every character of this bookmark.";
inline constexpr const char* kIncompleteReason = "it has no category, name or address";
// The reason of a bookmark skipped as already there, completed by its category.
inline constexpr const char* kAlreadyThereReason = "Skipped, already in category ";
// What stands for ">" in text from outside: in a text field, and in an address.
inline constexpr std::string_view kGreaterThanInText = "\xE2\x80\xBA";
inline constexpr std::string_view kGreaterThanInAddress = "%3E";
inline constexpr const char* kChangedReason =
    "stored with \"\xE2\x80\xBA\" in place of \">\" (an address with \"%3E\")";

// Skipped: it has no category, name or address. AlreadyThere: its address
// is in its category already (the reason names the category).
enum class AddStatus { Added, Refused, Skipped, AlreadyThere };

struct AddOutcome {
  AddStatus status = AddStatus::Added;
  std::string reason;    // the message for the user when refused or already there
  bool changed = false;  // added with its ">" replaced
  bool operator==(const AddOutcome&) const = default;
};

// A line of a batch's summary: a bookmark ("Name <address>") or another
// thing the source held (a path), and what became of it.
struct BatchNote {
  std::string what;
  std::string reason;
  bool operator==(const BatchNote&) const = default;
};

enum class BatchStatus {
  Written,         // the accepted bookmarks are in the file
  NothingToWrite,  // none was accepted; the file was not touched
  ReadFailed,      // the file could not be read; nothing was written (the user has been told)
  WriteFailed,     // the file could not be written and holds what it held (the user has been told)
  Cancelled,       // the user stopped it before the write; the file holds what it held
};

struct BatchResult {
  BatchStatus status = BatchStatus::NothingToWrite;
  BatchSource source = BatchSource::Own;
  std::vector<AddOutcome> outcomes;  // one per bookmark, in order
  std::size_t added = 0;             // the bookmarks accepted
  std::size_t changed = 0;           // of those, the ones with ">" replaced
  std::size_t alreadyThere = 0;      // skipped: the address was in the category already
  // The refused, skipped and changed bookmarks, in order, for the summary.
  std::vector<BatchNote> notes;
  // The whole file as AddBookmarks wrote it (UTF-8), for a caller that
  // rebuilds the column from it instead of reading the file back.
  std::string text;
  bool Written() const { return status == BatchStatus::Written; }
};

// Applies the bookmarks to the file's bytes in memory. Status is Written
// when any was accepted (`bytes` then holds the new file), else
// NothingToWrite.
BatchResult AddBookmarksToText(std::string& bytes, const std::vector<Record>& bookmarks, const BatchRules& rules = {});
// The same, flattening the bookmarks in place and moving the accepted ones'
// texts into the file instead of copying them: afterwards an accepted
// bookmark's fields are unspecified, a refused or skipped one keeps its own.
BatchResult AddBookmarksToText(std::string& bytes, std::vector<Record>&& bookmarks, const BatchRules& rules = {});

// The same for bookmarks given as views (an importer's texts, the lines of
// another file), which the file is laid out from where they stand: nothing
// is copied per bookmark. A field holding a line break or a replaced ">"
// is made into a text of the call's own; the views given are not changed.
BatchResult AddBookmarksToText(std::string& bytes, const std::vector<RecordView>& bookmarks,
                               const BatchRules& rules = {});

// What a long batch shows meanwhile (the File menu's progress view).
struct BatchProgress {
  // Asked once the batch is laid out in memory: false cancels, and nothing
  // is written.
  std::function<bool()> goOn;
  // Called before the user is told anything and before the file is
  // written: a message must not stand under the progress view.
  std::function<void()> close;
};

// The batch entry: reads the data file, applies the bookmarks by its rules
// (the file's own encoding) and writes the file once. A missing file counts
// as an empty one; a file that cannot be read is told of and never rebuilt
// from nothing.
BatchResult AddBookmarks(const DataFile& file, const std::vector<Record>& bookmarks,
                         BatchSource source = BatchSource::Own, DuplicateRule duplicates = DuplicateRule::Skip);
BatchResult AddBookmarks(const DataFile& file, const std::vector<RecordView>& bookmarks, BatchSource source,
                         const BatchProgress& progress = {});

// How a batch is told to the user.
struct BatchTelling {
  std::string title;  // the message's title
  // What was done, completing "N bookmarks were ...": "imported from
  // /home/me/bookmarks.html", "added to News".
  std::string done;
  // Only when something was not plain (a bookmark refused, skipped or
  // changed): a drop on a category button shows its result in the column.
  bool onlyExceptions = false;
};

// The one summary every batch ends with: how many were added, how many of
// them changed, how many were skipped as already in their category, how
// many other items were not added, each listed in the details with the
// reason. `earlier`: what the source's reader passed over before
// the batch. Nothing when the file could not be read or written (the user
// has been told, naming it) or the batch was cancelled. A batch told only
// for its exceptions that is one bookmark of the user's own (the Add
// dialog, paste) is told by its refusal alone, titled "Error", as the Add
// dialog has always told it; one skipped for an empty box is not told; one
// already there gets the summary.
void ShowBatchSummary(Dialogs& dialogs, const BatchResult& result, const BatchTelling& telling,
                      const std::vector<BatchNote>& earlier = {});

// One line per note, "what: reason", for a message's details.
std::string NoteLines(const std::vector<BatchNote>& notes);

}  // namespace linkshelf
