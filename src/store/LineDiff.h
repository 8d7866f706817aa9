#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Changes of a text by lines, for the undo history: what one write took out
// and put in, and where, so that the change can be taken back (or made
// again) in the text as it is later, after other programs' changes, without
// keeping the whole text. A line here is what runs up to and including a LF
// or a CR that no LF follows; the last may have no end.
namespace linkshelf {

struct LineHunk {
  std::size_t beforeLine = 0;  // where the lines stood in the text before (from 0)
  std::size_t afterLine = 0;   // and where the new ones stand in the text after
  std::vector<std::string> removed;
  std::vector<std::string> added;
  // The unchanged lines just above and just below; nullopt at the text's
  // start or end.
  std::optional<std::string> above, below;
};

// The text's lines, each with its line end.
std::vector<std::string_view> SplitLines(std::string_view text);

// The hunks that turn `before` into `after`, in the text's order. Common
// lines at the start and end are passed over first, so one change in one
// place costs the size of that place, not of the text; what remains is
// matched on the lines that occur once on each side (an import that puts
// categories at the top and bookmarks at the end is two hunks).
std::vector<LineHunk> DiffLines(std::string_view before, std::string_view after);

// Takes the hunks back (`backward`: their added lines are replaced by the
// removed ones) or makes them again, in `text` as it is now: each hunk's
// lines are looked for by content, among several places the one whose
// neighbours are still the hunk's, then the one nearest where it stood; a
// hunk that only put lines back is placed by its neighbours. False, and the
// text untouched, when the text no longer holds what a hunk left there.
bool ApplyHunks(std::string& text, const std::vector<LineHunk>& hunks, bool backward);

// The bytes the hunks keep.
std::size_t HunkBytes(const std::vector<LineHunk>& hunks);

}  // namespace linkshelf
