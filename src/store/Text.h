#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Text rules shared by every reader and writer of the data file. The file is
// bytes in the locale's encoding; markers and names are compared without
// regard to letter case, folding ASCII letters only, so multi-byte UTF-8
// sequences are compared byte for byte.
namespace linkshelf {

inline constexpr std::string_view kCrLf = "\r\n";
inline constexpr std::size_t npos = std::string_view::npos;

// CR LF or a lone CR ends a line; a lone LF is an ordinary character of the
// line. The last line may lack its end. "a\r\n\r\nb" gives {"a", "", "b"}.
std::vector<std::string> SplitLines(std::string_view bytes);

// The "joined text": every line concatenated without line ends.
std::string JoinLines(const std::vector<std::string>& lines);

char FoldAscii(char c);
std::string LowerAscii(std::string_view s);
bool IEquals(std::string_view a, std::string_view b);
bool IStartsWith(std::string_view s, std::string_view prefix);

// 0-based position of the first occurrence of needle at or after from,
// ignoring ASCII letter case; npos when there is none.
std::size_t IFind(std::string_view hay, std::string_view needle, std::size_t from = 0);
// Last occurrence that starts at or before `before` (npos: anywhere).
std::size_t IRFind(std::string_view hay, std::string_view needle, std::size_t before = npos);
inline bool IContains(std::string_view hay, std::string_view needle) {
  return IFind(hay, needle) != npos;
}

}  // namespace linkshelf
