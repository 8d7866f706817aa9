#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "store/DataFile.h"
#include "store/Record.h"

// The program's one add routine, for any number of bookmarks: the Add
// dialog adds a batch of one, paste, merge and the importers add theirs in
// one go. The file is read once, each bookmark is checked by the add rules,
// every accepted one is applied in memory exactly as the same adds one after
// the other would leave the file, and the file is written once, atomically.
//
// The rules, per bookmark (fields flattened first: a line break becomes a
// space):
// - a field holding ">", or a record line that would hold "?>>", is refused
//   with "Disallowed character: ?> in Bookmark"; a field holding "Links-" is
//   refused with the divider message;
// - a bookmark without category, name or address is skipped without a word;
// - a category that has a category line (any letter case) gets the record
//   appended at the end of the file, on a line of its own;
// - a new category gets its line in front of all other category lines, the
//   rest of the file re-broken, and the record after it.
namespace linkshelf {

enum class AddStatus { Added, Refused, Skipped };

struct AddOutcome {
  AddStatus status = AddStatus::Added;
  std::string reason;  // the message for the user when refused
  bool operator==(const AddOutcome&) const = default;
};

enum class BatchStatus {
  Written,         // the accepted bookmarks are in the file
  NothingToWrite,  // none was accepted; the file was not touched
  ReadFailed,      // the file could not be read; nothing was written (the user has been told)
  WriteFailed,     // the file could not be written and holds what it held (the user has been told)
};

struct BatchResult {
  BatchStatus status = BatchStatus::NothingToWrite;
  std::vector<AddOutcome> outcomes;  // one per bookmark, in order
  std::size_t added = 0;             // the bookmarks accepted
  bool Written() const { return status == BatchStatus::Written; }
};

// Applies the bookmarks to the file's bytes in memory. Status is Written
// when any was accepted (`bytes` then holds the new file), else
// NothingToWrite.
BatchResult AddBookmarksToText(std::string& bytes, const std::vector<Record>& bookmarks);
// The same, flattening the bookmarks in place and moving the accepted ones'
// texts into the file instead of copying them: afterwards an accepted
// bookmark's fields are unspecified, a refused or skipped one keeps its own.
BatchResult AddBookmarksToText(std::string& bytes, std::vector<Record>&& bookmarks);

// The same for bookmarks given as views (an importer's texts, the lines of
// another file), which the file is laid out from where they stand: nothing
// is copied per bookmark. A field holding a line break is flattened into a
// text of the call's own; the views given are not changed.
BatchResult AddBookmarksToText(std::string& bytes, const std::vector<RecordView>& bookmarks);

// Reads the data file, applies the bookmarks and writes the file once. A
// missing file counts as an empty one.
BatchResult AddBookmarks(const DataFile& file, const std::vector<Record>& bookmarks);

}  // namespace linkshelf
