#include "store/Text.h"

#include <algorithm>

namespace linkshelf {

std::vector<std::string> SplitLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r') continue;
    lines.emplace_back(bytes.substr(start, i - start));
    if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < bytes.size()) lines.emplace_back(bytes.substr(start));
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::size_t total = 0;
  for (const auto& l : lines) total += l.size();
  std::string joined;
  joined.reserve(total);
  for (const auto& l : lines) joined += l;
  return joined;
}

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = FoldAscii(c);
  return out;
}

bool IEquals(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

bool IStartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && IEquals(s.substr(0, prefix.size()), prefix);
}

std::size_t IFind(std::string_view hay, std::string_view needle, std::size_t from) {
  if (from > hay.size()) return npos;
  if (needle.empty()) return from;
  const char first = FoldAscii(needle[0]);
  const std::size_t last = hay.size() - std::min(hay.size(), needle.size());
  if (needle.size() > hay.size()) return npos;
  for (std::size_t i = from; i <= last; ++i) {
    if (FoldAscii(hay[i]) == first && IEquals(hay.substr(i, needle.size()), needle)) return i;
  }
  return npos;
}

std::size_t IRFind(std::string_view hay, std::string_view needle, std::size_t before) {
  if (needle.size() > hay.size()) return npos;
  std::size_t i = std::min(before, hay.size() - needle.size());
  for (;; --i) {
    if (IEquals(hay.substr(i, needle.size()), needle)) return i;
    if (i == 0) return npos;
  }
}

}  // namespace linkshelf
