#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Finding one record or category line in the joined text of the data file,
// and the rules for text that a record can carry. Deleting, the in-place
// edits and "Go!" all find the record they rewrite through FindRecord, so
// they agree on which record a key means.
namespace linkshelf {

// Category ">>" Name ">" Address ">" Description: finds a record by text.
std::string RecordKey(const std::string& category, const std::string& name, const std::string& address,
                      const std::string& description);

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

// A record is one line: CR LF, a lone CR and a lone LF each become a single
// space.
std::string FlattenLineBreaks(std::string_view text);

// ">" separates the fields and "?" followed by ">>" would read as a category
// line, so neither may stand in a field.
bool HasDisallowedCharacter(std::string_view field);
// Normalising breaks the line after every "Links-" (any letter case).
bool HasDividerText(std::string_view field);

inline constexpr const char* kDisallowedCharacterMessage = "Disallowed character: ?> in Bookmark";
inline constexpr const char* kDividerTextMessage =
    "The text \"Links-\" cannot be stored in a bookmark: the bookmark file uses it as a marker.";

}  // namespace linkshelf
