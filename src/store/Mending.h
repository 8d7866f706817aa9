#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "store/DataFile.h"
#include "store/Record.h"

// Changes to many listed bookmarks at once (the link check's mend): each
// record is deleted or given another address, all in one read and one
// write. A record is found by its key (store/Record.h RecordKey) as it was
// listed; one the file no longer holds so was changed meanwhile and is left
// alone.
namespace linkshelf {

struct RecordChange {
  Record record;                          // as it was listed
  std::optional<std::string> newAddress;  // nullopt: delete the record
};

struct MendResult {
  bool written = false;  // the file was rewritten
  bool failed = false;   // it could not be read or written: the user has been told
  std::size_t done = 0;
  std::vector<std::size_t> changedMeanwhile;                 // indexes into the changes
  std::vector<std::pair<std::size_t, std::string>> refused;  // an address that cannot be stored, and why
  std::string text;                                          // the file's text as written
};

// The changes applied in memory to the file's text as read, in one pass
// over its lines however many there are; `text` ends as the joined text,
// in its normal form when anything was done. The steps of ApplyToFile.
MendResult ApplyChanges(std::string& text, FileEncoding encoding, const std::vector<RecordChange>& changes);

// Read, ApplyChanges, one atomic rewrite.
MendResult ApplyToFile(const DataFile& file, const std::vector<RecordChange>& changes);

}  // namespace linkshelf
