#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/FileIO.h"
#include "store/Record.h"
#include "store/TextEncoding.h"

// The bookmarks whose addresses occur more than once in the collection, by
// the same comparison every batch uses to skip a bookmark already there
// (store/AddressKey.h), and their removal in one rewrite.
namespace linkshelf {

// One bookmark of a group: views into the text the list holds.
struct DuplicateEntry {
  std::string_view line;     // the record's line as the file holds it
  std::string_view address;  // within the line
  // The record's fields, views into the line.
  RecordView Fields() const;
  // How many lines exactly like this one come before it in the file: which
  // of several identical lines a removal means. Counted when asked for
  // (identical lines hold the same address, so only the group is looked
  // at), as long as the list it came from lives.
  std::size_t Occurrence() const;

 private:
  friend struct DuplicateSearch;
  const DuplicateEntry* group_ = nullptr;  // the group's first entry
  std::size_t index_ = 0;                  // this one's place in the group
};

struct DuplicateGroup {
  std::string_view address;                 // as the group's first bookmark stores it
  std::span<const DuplicateEntry> entries;  // in file order
};

// Every address held by two or more records, in the order of each one's
// first record, with the text the groups are views into. It can be moved,
// and the views stay valid, but not copied.
class DuplicateList {
 public:
  DuplicateList() = default;
  DuplicateList(DuplicateList&&) noexcept = default;
  DuplicateList& operator=(DuplicateList&&) noexcept = default;
  DuplicateList(const DuplicateList&) = delete;
  DuplicateList& operator=(const DuplicateList&) = delete;

  std::size_t size() const { return groups_.size(); }
  bool empty() const { return groups_.empty(); }
  const DuplicateGroup& operator[](std::size_t group) const { return groups_[group]; }
  auto begin() const { return groups_.begin(); }
  auto end() const { return groups_.end(); }

 private:
  friend struct DuplicateSearch;
  std::shared_ptr<const void> text_;  // what the views point into
  std::vector<DuplicateEntry> entries_;
  std::vector<DuplicateGroup> groups_;
};

// The groups of a text (in UTF-8, as the program holds the data file).
DuplicateList FindDuplicateGroups(std::string text);
// The groups of the data file's bytes as read: in UTF-8, or else in
// Windows-1252, which is decoded first, as DataFile reads such a file.
DuplicateList FindDuplicateGroups(FileBytes bytes);
// The groups of the data file at `path`, read as ReadWholeFile reads it
// (with its refusals, and as FindDuplicateGroups(FileBytes) takes the
// bytes), each part grouped as it comes in; `into` is set only if the read
// succeeds.
ReadResult FindDuplicateGroups(const std::filesystem::path& path, DuplicateList& into);

// Whether the search may sweep the text with 64-byte registers where the
// processor has them (it does unless told otherwise); off, it sweeps as on
// a processor without them. For tests of both ways.
void AllowWideDuplicateSweep(bool allow);

// The file's text without the entries' lines, as the joined text made into
// normal form (what a delete writes; `encoding` is the file's, which the
// normal form counts in); `removed` is how many of them were
// still there. Lines are matched exactly, so an entry changed meanwhile is
// left alone.
std::string WithoutEntries(std::string_view fileText, const std::vector<DuplicateEntry>& entries, std::size_t& removed,
                           FileEncoding encoding = FileEncoding::Utf8);

}  // namespace linkshelf
