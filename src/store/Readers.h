#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/Record.h"

// Reading the data file's text: finding one record or category line in the
// joined text, and the category lines and a category's records in the
// file's lines. Deleting, the in-place edits and "Go!" all find the record
// they rewrite through FindRecord, so they agree on which record a key means.
namespace linkshelf {

// A stretch [begin, end) of the joined text, 0-based.
struct TextSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// The first record whose key matches, ignoring letter case, from the start
// of its key through its ">>>>". An occurrence counts only where a record
// can start (the start of the text, or right after ">>>>", "?>>" or
// "Links-") and where the key is followed by ">" LstVisit ">" AddDate
// ">>>>": so "News>>Paper>..." never hits "Sports News>>Paper>...", and a
// description "desc" never hits one that reads "description".
std::optional<TextSpan> FindRecord(std::string_view joined, std::string_view key);

// The first category line of the name ("News?>>", never the end of
// "Sports News?>>"), ignoring letter case. None for an empty name.
std::optional<TextSpan> FindCategoryLine(std::string_view joined, std::string_view category);

// The category a line names: the text before its first "?>>"; none when the
// line holds no "?>>".
std::optional<std::string_view> CategoryOfLine(std::string_view line);

// Every line's category, in file order, duplicates and empty names included
// (the Add dialog's list).
std::vector<std::string> CategoryLineNames(std::string_view bytes);

// The categories in the order the column shows them: the category lines
// above the divider, each name once, empty names left out. The column, its
// count and its steps all work on this one list, so the scroll range always
// matches what scrolling can reach.
std::vector<std::string> CategoryNames(std::string_view bytes);

// The record of a line when the line belongs to the category shown as
// `caption`: it begins with caption ">>" in any letter case and parses as a
// record.
std::optional<Record> RecordOfCategory(std::string_view line, std::string_view caption);

// The name of the category's record with this index (0: the first in the
// file); none when the category has fewer records.
std::optional<std::string> RecordNameAt(std::string_view bytes, std::string_view caption, std::size_t index);

// How many records the category has.
std::size_t CountRecords(std::string_view bytes, std::string_view caption);

// The last record whose line begins with category ">>" name ">" (any letter
// case): what a bookmark label shows.
std::optional<Record> FindShownRecord(std::string_view bytes, std::string_view category, std::string_view name);

}  // namespace linkshelf
