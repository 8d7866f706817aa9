#include "store/Text.h"

#include <algorithm>
#include <cstring>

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

std::string JoinedText(std::string_view bytes) {
  std::string joined;
  joined.reserve(bytes.size());
  ForEachLine(bytes, [&](std::string_view line) { joined += line; });
  return joined;
}

void JoinLinesInPlace(std::string& bytes) {
  std::size_t kept = 0;
  ForEachLine(bytes, [&](std::string_view line) {
    // A line never starts before the bytes kept so far end, so moving it
    // down cannot overwrite a line still to come.
    const auto from = static_cast<std::size_t>(line.data() - bytes.data());
    if (from != kept) std::memmove(bytes.data() + kept, line.data(), line.size());
    kept += line.size();
  });
  bytes.resize(kept);
}

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = FoldAscii(c);
  return out;
}

bool IStartsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && IEquals(s.substr(0, prefix.size()), prefix);
}

namespace {

// Positions where `hay` holds one letter in either case (or one other byte),
// in increasing order. memchr does the scanning, since a byte-by-byte fold
// of a whole data file costs more than reading it; each spelling's search
// resumes only once the walk has passed its last hit, so the text is
// scanned about once per spelling, however the hits fall.
class FoldedScan {
 public:
  FoldedScan(std::string_view hay, char folded) : hay_(hay), lower_(folded) {
    twoCases_ = folded >= 'a' && folded <= 'z';
    upper_ = twoCases_ ? static_cast<char>(folded - 'a' + 'A') : folded;
  }

  // The first position at or after `from`, npos when there is none.
  std::size_t Next(std::size_t from) {
    Advance(lower_, nextLower_, from);
    if (!twoCases_) return nextLower_;
    Advance(upper_, nextUpper_, from);
    return std::min(nextLower_, nextUpper_);
  }

 private:
  void Advance(char wanted, std::size_t& next, std::size_t from) const {
    if (next != kUnknown && (next == npos || next >= from)) return;
    if (from >= hay_.size()) {
      next = npos;
      return;
    }
    const void* hit = std::memchr(hay_.data() + from, wanted, hay_.size() - from);
    next = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - hay_.data()) : npos;
  }

  static constexpr std::size_t kUnknown = npos - 1;
  std::string_view hay_;
  char lower_;
  char upper_;
  bool twoCases_;
  std::size_t nextLower_ = kUnknown;
  std::size_t nextUpper_ = kUnknown;
};

}  // namespace

std::size_t IFind(std::string_view hay, std::string_view needle, std::size_t from) {
  if (from > hay.size()) return npos;
  if (needle.empty()) return from;
  if (needle.size() > hay.size()) return npos;
  const std::string_view rest = needle.substr(1);
  const std::size_t last = hay.size() - needle.size();
  FoldedScan scan(hay, FoldAscii(needle[0]));
  for (std::size_t i = scan.Next(from); i != npos && i <= last; i = scan.Next(i + 1)) {
    if (IEquals(hay.substr(i + 1, rest.size()), rest)) return i;
  }
  return npos;
}

std::string Count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace linkshelf
