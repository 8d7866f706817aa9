#include "store/LineDiff.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace linkshelf {

namespace {

constexpr std::size_t npos = std::string_view::npos;

using Lines = std::vector<std::string_view>;

struct Range {
  std::size_t begin, end;
  std::size_t size() const { return end - begin; }
};

// Patience matching: the lines that occur exactly once in each range are
// paired, the longest run of pairs in the same order on both sides is
// kept, and the stretches between kept pairs are matched again.
void Diff(const Lines& before, const Lines& after, Range b, Range a, std::vector<std::pair<Range, Range>>& out) {
  while (b.begin < b.end && a.begin < a.end && before[b.begin] == after[a.begin]) ++b.begin, ++a.begin;
  while (b.begin < b.end && a.begin < a.end && before[b.end - 1] == after[a.end - 1]) --b.end, --a.end;
  if (b.size() == 0 && a.size() == 0) return;
  if (b.size() == 0 || a.size() == 0) {
    out.push_back({b, a});
    return;
  }
  struct Seen {
    std::size_t inBefore = 0, inAfter = 0, atBefore = 0, atAfter = 0;
  };
  std::unordered_map<std::string_view, Seen> seen;
  seen.reserve(b.size() + a.size());
  for (std::size_t i = b.begin; i < b.end; ++i) {
    Seen& s = seen[before[i]];
    ++s.inBefore;
    s.atBefore = i;
  }
  for (std::size_t i = a.begin; i < a.end; ++i) {
    auto it = seen.find(after[i]);
    if (it == seen.end()) continue;
    ++it->second.inAfter;
    it->second.atAfter = i;
  }
  // Pairs in the order of `before`, then the longest increasing run of
  // their places in `after` (patience sorting).
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
  for (std::size_t i = b.begin; i < b.end; ++i) {
    const Seen& s = seen[before[i]];
    if (s.inBefore == 1 && s.inAfter == 1) pairs.emplace_back(i, s.atAfter);
  }
  if (pairs.empty()) {
    out.push_back({b, a});
    return;
  }
  std::vector<std::size_t> tails;  // index into pairs of the smallest tail of each run length
  std::vector<std::ptrdiff_t> previous(pairs.size(), -1);
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    const auto pos = std::lower_bound(tails.begin(), tails.end(), pairs[i].second,
                                      [&](std::size_t t, std::size_t v) { return pairs[t].second < v; });
    if (pos != tails.begin()) previous[i] = static_cast<std::ptrdiff_t>(*(pos - 1));
    if (pos == tails.end())
      tails.push_back(i);
    else
      *pos = i;
  }
  std::vector<std::pair<std::size_t, std::size_t>> kept;
  for (auto i = static_cast<std::ptrdiff_t>(tails.back()); i >= 0; i = previous[static_cast<std::size_t>(i)])
    kept.push_back(pairs[static_cast<std::size_t>(i)]);
  std::reverse(kept.begin(), kept.end());
  std::size_t bAt = b.begin, aAt = a.begin;
  for (const auto& [bi, ai] : kept) {
    Diff(before, after, {bAt, bi}, {aAt, ai}, out);
    bAt = bi + 1;
    aAt = ai + 1;
  }
  Diff(before, after, {bAt, b.end}, {aAt, a.end}, out);
}

std::vector<std::string> Copy(const Lines& lines, Range r) {
  return {lines.begin() + static_cast<std::ptrdiff_t>(r.begin), lines.begin() + static_cast<std::ptrdiff_t>(r.end)};
}

bool Holds(const Lines& lines, std::size_t at, const std::vector<std::string>& wanted) {
  if (at + wanted.size() > lines.size()) return false;
  for (std::size_t i = 0; i < wanted.size(); ++i)
    if (lines[at + i] != wanted[i]) return false;
  return true;
}

// Where in `lines` the hunk's `have` lines stand (or, with none, where its
// lines go back), or nullopt.
std::optional<std::size_t> Place(const Lines& lines, const std::vector<std::string>& have, const LineHunk& hunk,
                                 std::size_t hint) {
  const auto score = [&](std::size_t at) {
    const bool above = hunk.above ? at > 0 && lines[at - 1] == *hunk.above : at == 0;
    const std::size_t end = at + have.size();
    const bool below = hunk.below ? end < lines.size() && lines[end] == *hunk.below : end == lines.size();
    return int{above} + int{below};
  };
  std::optional<std::size_t> best;
  int bestScore = -1;
  std::size_t bestDistance = 0;
  for (std::size_t at = 0; at + have.size() <= lines.size(); ++at) {
    if (!have.empty() && (lines[at] != have.front() || !Holds(lines, at, have))) continue;
    const int s = score(at);
    // Lines to put back need a neighbour to go by.
    if (have.empty() && s == 0) continue;
    const std::size_t distance = at > hint ? at - hint : hint - at;
    if (s > bestScore || (s == bestScore && distance < bestDistance)) {
      best = at;
      bestScore = s;
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace

std::vector<std::string_view> SplitLines(std::string_view text) {
  Lines lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' || (c == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
      lines.push_back(text.substr(start, i + 1 - start));
      start = i + 1;
    }
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::vector<LineHunk> DiffLines(std::string_view before, std::string_view after) {
  // The bytes both texts share at the start and the end are passed over
  // whole lines at a time before anything is split: one write changes a
  // small part of a large file. Each cut is made just after a LF that both
  // texts hold there, where both split their lines alike.
  const std::size_t shortest = std::min(before.size(), after.size());
  // Whole blocks by memcmp first: a byte loop over megabytes is the cost of
  // the diff otherwise.
  constexpr std::size_t kBlock = 4096;
  std::size_t prefix = 0;
  while (prefix + kBlock <= shortest && std::memcmp(before.data() + prefix, after.data() + prefix, kBlock) == 0)
    prefix += kBlock;
  while (prefix < shortest && before[prefix] == after[prefix]) ++prefix;
  if (prefix < shortest || before.size() != after.size()) {
    const std::size_t lf = prefix == 0 ? npos : before.rfind('\n', prefix - 1);
    prefix = lf == npos ? 0 : lf + 1;
  }
  std::size_t suffix = 0;
  while (suffix < shortest - prefix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) ++suffix;
  if (suffix > 0) {
    // The suffix starts after the first LF within it, so its first line is whole.
    const std::size_t from = before.size() - suffix;
    const std::size_t lf = before.find('\n', from);
    suffix = lf == npos || lf + 1 >= before.size() ? 0 : before.size() - (lf + 1);
  }
  const std::string_view head = before.substr(0, prefix);
  const std::string_view tail = before.substr(before.size() - suffix);
  // The head's lines: its LFs and its CRs that no LF follows.
  std::size_t headLines = static_cast<std::size_t>(std::count(head.begin(), head.end(), '\n'));
  for (std::size_t cr = head.find('\r'); cr != npos; cr = head.find('\r', cr + 1))
    if (cr + 1 == head.size() || head[cr + 1] != '\n') ++headLines;
  // The neighbours of the middle: the head's last line and the tail's first.
  std::optional<std::string_view> above, below;
  if (!head.empty()) {
    std::size_t start = head.size() - 1;
    while (start > 0 && head[start - 1] != '\n' && !(head[start - 1] == '\r' && head[start] != '\n')) --start;
    above = head.substr(start);
  }
  if (!tail.empty()) {
    std::size_t end = 0;
    while (end < tail.size() && tail[end] != '\n' &&
           !(tail[end] == '\r' && end + 1 < tail.size() && tail[end + 1] != '\n'))
      ++end;
    below = tail.substr(0, std::min(end + 1, tail.size()));
  }
  Lines b, a;
  if (above) b.push_back(*above), a.push_back(*above);
  const std::size_t first = b.size();
  for (const auto line : SplitLines(before.substr(prefix, before.size() - prefix - suffix))) b.push_back(line);
  for (const auto line : SplitLines(after.substr(prefix, after.size() - prefix - suffix))) a.push_back(line);
  const std::size_t bEnd = b.size(), aEnd = a.size();
  if (below) b.push_back(*below), a.push_back(*below);
  std::vector<std::pair<Range, Range>> ranges;
  Diff(b, a, {first, bEnd}, {first, aEnd}, ranges);
  std::vector<LineHunk> hunks;
  hunks.reserve(ranges.size());
  for (const auto& [br, ar] : ranges) {
    LineHunk h;
    h.beforeLine = headLines + br.begin - first;
    h.afterLine = headLines + ar.begin - first;
    h.removed = Copy(b, br);
    h.added = Copy(a, ar);
    if (br.begin > 0) h.above = std::string(b[br.begin - 1]);
    if (br.end < b.size()) h.below = std::string(b[br.end]);
    hunks.push_back(std::move(h));
  }
  return hunks;
}

bool ApplyHunks(std::string& text, const std::vector<LineHunk>& hunks, bool backward) {
  const Lines lines = SplitLines(text);
  const auto blank = [](const std::string& line) { return line.find_first_not_of("\r\n") == std::string::npos; };
  struct Found {
    std::size_t at, size;  // where the hunk's lines stand now, and how many
  };
  std::vector<Found> found;
  found.reserve(hunks.size());
  for (const LineHunk& h : hunks) {
    const auto& have = backward ? h.added : h.removed;
    const std::size_t hint = backward ? h.afterLine : h.beforeLine;
    std::optional<std::size_t> at = Place(lines, have, h, hint);
    std::size_t size = have.size();
    if (!at && std::any_of(have.begin(), have.end(), blank)) {
      // Empty lines mean nothing to any reader, and an editor or another
      // copy's normal form may have dropped them: the other lines suffice.
      std::vector<std::string> filled;
      for (const std::string& line : have)
        if (!blank(line)) filled.push_back(line);
      at = Place(lines, filled, h, hint);
      size = filled.size();
    }
    if (!at) return false;
    // The hunks keep their order and do not overlap.
    if (!found.empty() && *at < found.back().at + found.back().size) return false;
    found.push_back({*at, size});
  }
  std::string result;
  result.reserve(text.size());
  std::size_t next = 0;
  for (std::size_t i = 0; i < hunks.size(); ++i) {
    for (; next < found[i].at; ++next) result.append(lines[next]);
    for (const std::string& line : backward ? hunks[i].removed : hunks[i].added) result.append(line);
    next += found[i].size;
  }
  for (; next < lines.size(); ++next) result.append(lines[next]);
  text = std::move(result);
  return true;
}

std::size_t HunkBytes(const std::vector<LineHunk>& hunks) {
  std::size_t bytes = 0;
  for (const LineHunk& h : hunks) {
    bytes += sizeof(LineHunk);
    for (const auto& l : h.removed) bytes += l.size() + sizeof(std::string);
    for (const auto& l : h.added) bytes += l.size() + sizeof(std::string);
    bytes += (h.above ? h.above->size() : 0) + (h.below ? h.below->size() : 0);
  }
  return bytes;
}

}  // namespace linkshelf
