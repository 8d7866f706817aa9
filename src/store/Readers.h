#pragma once

#include <cstddef>
#include <functional>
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
// The same names handed to `visit` one by one as views into `bytes`, with
// no list and no copy of a name: what a file of a million categories needs
// at start-up. `visit` returns false to stop.
void ForEachCategoryName(std::string_view bytes, const std::function<bool(std::string_view name)>& visit);

// The record of a line when the line belongs to the category shown as
// `caption`: it begins with caption ">>" in any letter case and parses as a
// record.
std::optional<Record> RecordOfCategory(std::string_view line, std::string_view caption);

// The name of the category's record with this index (0: the first in the
// file); none when the category has fewer records.
std::optional<std::string> RecordNameAt(std::string_view bytes, std::string_view caption, std::size_t index);

// The last record whose line begins with category ">>" name ">" (any letter
// case): what a bookmark label shows.
std::optional<Record> FindShownRecord(std::string_view bytes, std::string_view category, std::string_view name);

// The record readers of the main window, over the file's bytes (the caller
// reads the file once). Record numbers count from 0. A line that is not a
// well-formed record gives empty fields: nothing is guessed from a damaged
// line.

// Lines that hold ">>" and no "?>>", wherever they stand.
std::size_t GetNumLinks(std::string_view bytes);
// Lines that begin with category ">>" (any letter case); 0 for an empty
// name. Counted in full: a category is not limited to 16 bits of bookmarks.
std::size_t HowManyLinksInCat(std::string_view bytes, std::string_view category);
// The Name or Address of the category's record with this number (lines that
// begin with category ">>"); empty when the category has fewer records.
std::string GetLinksNameFromCategory(std::string_view bytes, std::string_view category, std::size_t index);
std::string GetLinksAddressFromCategory(std::string_view bytes, std::string_view category, std::size_t index);
// The whole line of the record with this number, counting the lines that
// hold ">>" after the first line that is exactly "Links-"; empty when there
// are fewer, or no divider.
std::string GetLink(std::string_view bytes, std::size_t index);
// Every record GetLink reaches, in order, read in one pass: what a merge
// takes from the other file. A line that is not a well-formed record comes
// out with empty fields (the add rules then skip it).
std::vector<Record> RecordsAfterDivider(std::string_view bytes);
// The same as views into `bytes`.
std::vector<RecordView> RecordViewsAfterDivider(std::string_view bytes);
// One field of a record line by its key: "Category", "Name", "Address",
// "Description", "LstVisit", "AddDate" (exact, case-sensitive); empty for any
// other key and for a line that is not a record.
std::string ExplodeLink(std::string_view line, std::string_view key);

}  // namespace linkshelf
