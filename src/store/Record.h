#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

// One bookmark as the data file holds it, on one line:
//   Category ">>" Name ">" Address ">" Description ">" LastVisit ">" AddDate ">>>>"
// Every reader parses a line with ParseRecordLine and every writer writes one
// with FormatRecordLine, so the layout is spelled out only here.
namespace linkshelf {

struct Record {
  std::string category;
  std::string name;
  std::string address;
  std::string description;
  std::string lastVisit;
  std::string addDate;
  bool operator==(const Record&) const = default;
};

// A line is a record when it holds Category ">>" Name ">": the first ">>"
// ends the category, the next ">" the name. Fields missing after the name
// read as empty (a hand-edited or truncated line still shows what it has);
// the add date runs to the next ">" or the end of the line. nullopt for a
// line that is not a record (a category line, the divider, text).
std::optional<Record> ParseRecordLine(std::string_view line);

// The same fields as views into the line, for readers that walk a whole
// file and keep only some of them.
struct RecordView {
  std::string_view category, name, address, description, lastVisit, addDate;
};
std::optional<RecordView> ParseRecordView(std::string_view line);
// The lines of a text, each with its record: exactly the lines ForEachLine
// gives and the records ParseRecordView makes of them, for a reader that
// parses every line of a large file. One sweep finds the line ends and the
// ">" marks together, sixty-four bytes at a time.
class RecordSweep {
 public:
  explicit RecordSweep(std::string_view text) : text_(text) { Load(); }
  // The next line and its record (nullopt for a line that is no record);
  // false after the last line.
  bool Next(std::string_view& line, std::optional<RecordView>& record);
  // Whether every byte swept so far, up to the lines given and a little
  // beyond, is ASCII.
  bool AllAscii() const { return ascii_; }

 private:
  void Load();
  std::string_view text_;
  std::size_t block_ = 0;    // where the block of the masks starts
  std::uint64_t marks_ = 0;  // the block's ">" not yet passed, one bit a byte
  std::uint64_t ends_ = 0;   // the same of its CRs
  std::size_t start_ = 0;    // where the next line starts
  bool ascii_ = true;
};

// ParseRecordView for a line whose address is closed by its ">" (the
// description and dates may still be missing); nullopt for any other line.
std::optional<RecordView> ParseRecordViewToAddressEnd(std::string_view line);
// ParseRecordView's category, name and address, the line not looked at
// beyond them (the other fields stay empty): for a reader that needs no
// more, such as the export.
std::optional<RecordView> ParseRecordHead(std::string_view line);

// Whether the line begins with category ">>" (the category in any letter
// case): the lines that count as the category's records.
bool StartsRecordOf(std::string_view line, std::string_view category);
// Category ">>" Name ">": what every line of that bookmark begins with.
std::string RecordLabelKey(std::string_view category, std::string_view name);
// Whether the line holds the ">>" that ends a record's category.
bool HoldsCategoryEnd(std::string_view line);
// Where the record ends whose key (RecordKey) stands in `text` up to
// `keyEnd`: after ">" LastVisit ">" AddDate ">>>>", or npos when the text
// there does not go on so.
std::size_t RecordEndAfterKey(std::string_view text, std::size_t keyEnd);

// The views of a record's own fields, and a record of copies of the texts
// a view shows.
RecordView ViewOf(const Record& record);
Record ToRecord(const RecordView& view);

// The line of a record, without its line end.
std::string FormatRecordLine(const Record& record);
void AppendRecordLine(std::string& out, const RecordView& record);
void AppendRecordLine(std::string& out, const Record& record);
std::size_t RecordLineSize(const RecordView& record);
std::size_t RecordLineSize(const Record& record);

// Category ">>" Name ">" Address ">" Description: what finds a record by text.
std::string RecordKey(const Record& record);

// A record is one line: CR LF, a lone CR and a lone LF each become a single
// space.
std::string FlattenLineBreaks(std::string_view text);
// Every field of the record flattened.
void FlattenRecord(Record& record);

// ">" separates the fields, so no field may hold it; "?" may, except where
// the record's line would then hold the category marker "?>>" (a field
// ending in "?" before a ">" and an empty field, or before the terminator).
bool HasDisallowedCharacter(const Record& record);
// Normalising breaks the line after every "Links-" (any letter case).
bool HasDividerText(std::string_view field);

inline constexpr const char* kDisallowedCharacterMessage = "Disallowed character: ?> in Bookmark";
inline constexpr const char* kDividerTextMessage =
    "The text \"Links-\" cannot be stored in a bookmark: the bookmark file uses it as a marker.";

// Why the record cannot be stored (the message the user sees), or nullopt
// when it can. Fields are taken as they stand: flatten them first.
std::optional<std::string> RecordRefusal(const Record& record);
// FlattenRecord followed by RecordRefusal, with the same result, in one scan
// of each field for the bytes that matter to either (line breaks, ">", "-"):
// the batch writer's check of each bookmark.
std::optional<std::string> FlattenAndScreen(Record& record);
// The same for a record of views: a field that holds a line break is
// flattened into a text appended to `flattened` (whose elements never move)
// and the view pointed at it; other fields keep viewing what they viewed.
std::optional<std::string> FlattenAndScreen(RecordView& record, std::deque<std::string>& flattened);
// Whether FlattenAndScreen would leave the record as it is and let it in:
// no field holds a line break, and none would be refused. It changes
// nothing, so many records can be looked at at once.
bool PassesScreening(const RecordView& record);
// A record missing its category, name or address is skipped without a word.
bool IsIncomplete(const Record& record);

}  // namespace linkshelf
