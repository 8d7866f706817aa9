#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "store/Record.h"
#include "store/TextEncoding.h"

// The bookmarks whose addresses occur more than once in the collection, by
// the same comparison every batch uses to skip a bookmark already there
// (store/AddressKey.h), and their removal in one rewrite.
namespace linkshelf {

struct DuplicateEntry {
  Record record;
  std::string line;  // the record's line as the file holds it
  // How many lines exactly like this one come before it in the file: which
  // of several identical lines a removal means.
  std::size_t occurrence = 0;
  bool operator==(const DuplicateEntry&) const = default;
};

struct DuplicateGroup {
  std::string address;                  // as the group's first bookmark stores it
  std::vector<DuplicateEntry> entries;  // in file order
};

// Every address held by two or more records, in the order of each one's
// first record.
std::vector<DuplicateGroup> FindDuplicateGroups(std::string_view fileText);

// The file's text without the entries' lines, as the joined text made into
// normal form (what a delete writes; `encoding` is the file's, which the
// normal form counts in); `removed` is how many of them were
// still there. Lines are matched exactly, so an entry changed meanwhile is
// left alone.
std::string WithoutEntries(std::string_view fileText, const std::vector<DuplicateEntry>& entries, std::size_t& removed,
                           FileEncoding encoding = FileEncoding::Utf8);

}  // namespace linkshelf
