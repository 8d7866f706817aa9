#pragma once

#include <string>

#include "store/DataFile.h"
#include "store/Readers.h"

// Removing text from the data file: one record, or one category line. Both
// work on the joined text, write the rest back and normalise the file. A key
// that is not in the file leaves the file as it was.
namespace linkshelf {

// ReadFailed and WriteFailed: the user has been told, naming the file.
enum class DeleteOutcome { Deleted, NotFound, ReadFailed, WriteFailed };

// RecordKey (store/Record.h) builds the key DelBookmark looks for.

// Removes the first record whose key matches (ignoring letter case).
DeleteOutcome DelBookmark(const DataFile& file, const std::string& category, const std::string& name,
                          const std::string& address, const std::string& description);

// Removes the first category line of the name; the category's records stay.
DeleteOutcome DeleteCategoryLine(const DataFile& file, const std::string& category);

}  // namespace linkshelf
