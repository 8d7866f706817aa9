#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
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

// Calls visit(line) for the lines of `bytes` in order, exactly the lines
// SplitLines gives, as views into `bytes`: a reader that looks at every line
// of a large file copies none of them. A visitor that returns bool ends the
// walk by returning false.
template <class Visit>
void ForEachLine(std::string_view bytes, Visit&& visit) {
  const char* const data = bytes.data();
  const std::size_t size = bytes.size();
  std::size_t start = 0;
  while (start < size) {
    const void* cr = std::memchr(data + start, '\r', size - start);
    const std::size_t end = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - data) : size;
    const std::string_view line(data + start, end - start);
    if constexpr (std::is_same_v<decltype(visit(line)), bool>) {
      if (!visit(line)) return;
    } else {
      visit(line);
    }
    start = end + 1;
    if (start < size && data[end] == '\r' && data[start] == '\n') ++start;
  }
}

// The "joined text": every line of `bytes` concatenated without line ends
// (every CR LF and every lone CR removed).
std::string JoinedText(std::string_view bytes);
// The same done to a text the caller owns, without a second copy of it.
void JoinLinesInPlace(std::string& bytes);

// Inline: the readers fold and compare at nearly every byte they look at.
inline char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
std::string LowerAscii(std::string_view s);
// "1 bookmark was", "3 bookmarks were": a count with the word that goes with it.
std::string Count(std::size_t n, const char* one, const char* many);
inline bool IEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}
bool IStartsWith(std::string_view s, std::string_view prefix);

// 0-based position of the first occurrence of needle at or after from,
// ignoring ASCII letter case; npos when there is none.
std::size_t IFind(std::string_view hay, std::string_view needle, std::size_t from = 0);
inline bool IContains(std::string_view hay, std::string_view needle) { return IFind(hay, needle) != npos; }

}  // namespace linkshelf
