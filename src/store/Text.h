#pragma once

#include <cstddef>
#include <cstdint>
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

// Calls visit(line) for the lines of `bytes` that begin with `prefix`, ASCII
// letter case folded: exactly the lines of ForEachLine for which IStartsWith
// holds, in order. A walk with a call per line costs several times a read of
// a large file; this one tests a block of bytes at a time for a line start
// followed by the prefix's first and last characters, a loop the compiler
// turns into vector instructions, and looks closely only at those places.
template <class Visit>
void ForEachLineStartingWith(std::string_view bytes, std::string_view prefix, Visit&& visit);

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

template <class Visit>
void ForEachLineStartingWith(std::string_view bytes, std::string_view prefix, Visit&& visit) {
  if (prefix.empty()) return ForEachLine(bytes, visit);
  // No line holds a CR.
  if (prefix.find('\r') != npos || prefix.size() > bytes.size()) return;
  const auto* const data = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  const std::size_t length = prefix.size();
  // A byte that is a letter matches in either case: with bit 5 set both
  // spellings give the small letter, and nothing else does.
  const auto anchor = [](char c, unsigned char& set, unsigned char& value) {
    const char folded = FoldAscii(c);
    set = folded >= 'a' && folded <= 'z' ? 0x20 : 0;
    value = static_cast<unsigned char>(folded);
  };
  unsigned char firstSet = 0, first = 0, lastSet = 0, last = 0;
  anchor(prefix.front(), firstSet, first);
  anchor(prefix.back(), lastSet, last);
  // Whether the line starting at `at` (a candidate) is one of ForEachLine's
  // and begins with the prefix; then visits it. False: the visitor ended the walk.
  const auto look = [&](std::size_t at) {
    if (at > 0) {
      const unsigned char before = data[at - 1];
      // After a lone LF a line goes on; the LF of a CR LF is no line's start.
      if (before == '\n' ? at < 2 || data[at - 2] != '\r' : data[at] == '\n') return true;
    }
    if (!IStartsWith(bytes.substr(at), prefix)) return true;
    const void* cr = std::memchr(data + at + length, '\r', size - at - length);
    const std::size_t end = cr ? static_cast<std::size_t>(static_cast<const unsigned char*>(cr) - data) : size;
    const std::string_view line(bytes.data() + at, end - at);
    if constexpr (std::is_same_v<decltype(visit(line)), bool>) {
      return visit(line);
    } else {
      visit(line);
      return true;
    }
  };
  if (!look(0)) return;
  const auto candidate = [&](std::size_t at) {
    const unsigned char before = data[at - 1];
    return ((before == '\r') | (before == '\n')) & ((data[at] | firstSet) == first) &
           ((data[at + length - 1] | lastSet) == last);
  };
  constexpr std::size_t kBlock = 64;
  // Every place from 1 to `final` has the whole prefix's room after it.
  const std::size_t final = size - length;
  std::size_t at = 1;
  for (; at + kBlock - 1 <= final; at += kBlock) {
    unsigned char flags[kBlock];
    for (std::size_t k = 0; k < kBlock; ++k) flags[k] = candidate(at + k) ? 1 : 0;
    std::uint64_t words[kBlock / 8];
    std::memcpy(words, flags, sizeof words);
    std::uint64_t any = 0;
    for (const std::uint64_t w : words) any |= w;
    if (any == 0) continue;
    for (std::size_t k = 0; k < kBlock; ++k)
      if (flags[k] && !look(at + k)) return;
  }
  for (; at <= final; ++at)
    if (candidate(at) && !look(at)) return;
}

// 0-based position of the first occurrence of needle at or after from,
// ignoring ASCII letter case; npos when there is none.
std::size_t IFind(std::string_view hay, std::string_view needle, std::size_t from = 0);
inline bool IContains(std::string_view hay, std::string_view needle) { return IFind(hay, needle) != npos; }

}  // namespace linkshelf
