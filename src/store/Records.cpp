#include "store/Records.h"

#include "store/DataFile.h"
#include "store/Text.h"

namespace linkshelf {

namespace {

bool EndsWithAt(std::string_view text, std::size_t end, std::string_view marker) {
  return end >= marker.size() && IEquals(text.substr(end - marker.size(), marker.size()), marker);
}

// Where the joined text can begin a line of the format: lines are joined
// without breaks, so the previous line's last marker is all that is left.
bool StartsLine(std::string_view joined, std::size_t at) {
  return at == 0 || EndsWithAt(joined, at, kTerminator) || EndsWithAt(joined, at, kCategoryMark) ||
         EndsWithAt(joined, at, kDivider);
}

}  // namespace

std::string RecordKey(const std::string& category, const std::string& name, const std::string& address,
                      const std::string& description) {
  return category + ">>" + name + ">" + address + ">" + description;
}

std::optional<TextSpan> FindRecord(std::string_view joined, std::string_view key) {
  if (key.empty()) return std::nullopt;
  for (std::size_t at = IFind(joined, key); at != npos; at = IFind(joined, key, at + 1)) {
    if (!StartsLine(joined, at)) continue;
    const std::size_t visitSeparator = at + key.size();
    if (visitSeparator >= joined.size() || joined[visitSeparator] != '>') continue;
    // Walking the two date fields rather than taking the first ">>>>" keeps a
    // record with empty dates (">>>>>>") from ending too early.
    const std::size_t dateSeparator = joined.find('>', visitSeparator + 1);
    if (dateSeparator == npos) continue;
    const std::size_t terminator = joined.find('>', dateSeparator + 1);
    if (terminator == npos || joined.substr(terminator, kTerminator.size()) != kTerminator) continue;
    return TextSpan{at, terminator + kTerminator.size()};
  }
  return std::nullopt;
}

std::optional<TextSpan> FindCategoryLine(std::string_view joined, std::string_view category) {
  if (category.empty()) return std::nullopt;
  const std::string line = std::string(category) + std::string(kCategoryMark);
  for (std::size_t at = IFind(joined, line); at != npos; at = IFind(joined, line, at + 1)) {
    if (StartsLine(joined, at)) return TextSpan{at, at + line.size()};
  }
  return std::nullopt;
}

std::string FlattenLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    out += (c == '\r' || c == '\n') ? ' ' : c;
  }
  return out;
}

bool HasDisallowedCharacter(std::string_view field) { return field.find_first_of(">?") != npos; }

bool HasDividerText(std::string_view field) { return IContains(field, kDivider); }

}  // namespace linkshelf
