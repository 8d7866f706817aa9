#include "exchange/Find.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__x86_64__)
#include <immintrin.h>
#endif

#include "store/DataFile.h"
#include "store/ProcessorFeatures.h"
#include "store/Record.h"
#include "store/Text.h"

namespace linkshelf {

namespace {

// How common a byte is in a data file, folded as Loose folds it: letters by
// their frequency in English text and addresses, the record's own marks
// ">" and the blank among the most common. A search tests the two rarest
// bytes of its word, so that it stops to compare the whole word seldom.
constexpr std::array<std::uint8_t, 256> kCommonness = [] {
  std::array<std::uint8_t, 256> table{};
  for (auto& c : table) c = 1;  // bytes a data file seldom holds
  constexpr std::string_view kByFrequency = " e>tao/in.srhlcdpmu:w1g0f2-y9bv8k34567xjqz";
  for (std::size_t i = 0; i < kByFrequency.size(); ++i)
    table[static_cast<unsigned char>(kByFrequency[i])] = static_cast<std::uint8_t>(255 - i);
  return table;
}();

// OR-ing 0x20 folds an ASCII letter to small; other bytes may then compare
// equal by accident, which only costs a closer look.
inline unsigned char Loose(unsigned char c) { return static_cast<unsigned char>(c | 0x20); }

// Where in the needle its two rarest bytes stand (the same place twice for
// a needle of one byte).
std::pair<std::size_t, std::size_t> RarestPair(std::string_view needle) {
  if (needle.empty()) return {0, 0};
  const auto commonness = [&](std::size_t i) { return kCommonness[Loose(static_cast<unsigned char>(needle[i]))]; };
  std::size_t first = 0;
  for (std::size_t i = 1; i < needle.size(); ++i)
    if (commonness(i) < commonness(first)) first = i;
  std::size_t second = first == 0 ? needle.size() - 1 : 0;
  for (std::size_t i = 0; i < needle.size(); ++i)
    if (i != first && commonness(i) < commonness(second)) second = i;
  return {first, second};
}

// The first place at or after `from` and before `until` that is not ASCII,
// or npos: a line that holds one may match a word only once folded.
std::size_t FindNonAscii(std::string_view hay, std::size_t from, std::size_t until);

#if defined(__SSE2__) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define LINKSHELF_FIND_AVX2 1
// Most processors of the last ten years test thirty-two places at a time;
// the build itself assumes no more than SSE2, so they are asked at run time.
const bool kHasAvx2 = HasAvx2();

// The steps of 64 places of FindIgnoringCase from `i` on, as far as `last`
// allows one: the place found, or npos with `i` where the steps stopped.
template <bool orWide>
__attribute__((target("avx2"))) std::size_t StepsAvx2(std::string_view hay, std::string_view needle, std::size_t at1,
                                                      std::size_t at2, unsigned char byte1, unsigned char byte2,
                                                      std::size_t last, std::size_t& i) {
  const auto* data = reinterpret_cast<const unsigned char*>(hay.data());
  const std::size_t n = needle.size();
  const __m256i fold = _mm256_set1_epi8(0x20);
  const __m256i want1 = _mm256_set1_epi8(static_cast<char>(byte1));
  const __m256i want2 = _mm256_set1_epi8(static_cast<char>(byte2));
  for (; i + 64 <= last + 1; i += 64) {
    const auto* p = data + i;
    const __m256i a0 = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at1)), fold);
    const __m256i b0 = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at2)), fold);
    const __m256i a1 = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 + at1)), fold);
    const __m256i b1 = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 + at2)), fold);
    __m256i m0 = _mm256_and_si256(_mm256_cmpeq_epi8(a0, want1), _mm256_cmpeq_epi8(b0, want2));
    __m256i m1 = _mm256_and_si256(_mm256_cmpeq_epi8(a1, want1), _mm256_cmpeq_epi8(b1, want2));
    if constexpr (orWide) {
      // The place's own byte tells a byte beyond ASCII by its top bit.
      m0 = _mm256_or_si256(m0, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
      m1 = _mm256_or_si256(m1, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)));
    }
    std::uint64_t mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(m0)) |
                         static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(m1))) << 32;
    while (mask) {
      const auto bit = static_cast<std::size_t>(__builtin_ctzll(mask));
      if (orWide && data[i + bit] >= 0x80) return i + bit;
      if (IEquals(hay.substr(i + bit, n), needle)) return i + bit;
      mask &= mask - 1;
    }
  }
  return npos;
}
#endif

// The first place at or after `from` where `needle` stands in `hay`, ASCII
// letters compared without regard to case. A search that finds nothing
// must look at every byte of a data file of many megabytes, so it tests
// sixteen places at a time for the needle's two rarest bytes and compares
// the whole needle only where both fit. With `orWide`, a byte beyond ASCII
// is a place too (the search's other kind of candidate line), found in the
// same pass: whichever comes first.
// `rarest`: RarestPair of the needle.
template <bool orWide = false>
std::size_t FindIgnoringCase(std::string_view hay, std::string_view needle, std::pair<std::size_t, std::size_t> rarest,
                             std::size_t from) {
  const std::size_t n = needle.size();
  if (n == 0) return from <= hay.size() ? from : npos;
  if (hay.size() < n || from > hay.size() - n) return orWide ? FindNonAscii(hay, from, hay.size()) : npos;
  const std::size_t last = hay.size() - n;  // the last place the needle can start
  const auto* data = reinterpret_cast<const unsigned char*>(hay.data());
  // Plain names rather than a structured binding: the lambdas below use them.
  const std::size_t at1 = rarest.first;
  const std::size_t at2 = rarest.second;
  const unsigned char byte1 = Loose(static_cast<unsigned char>(needle[at1]));
  const unsigned char byte2 = Loose(static_cast<unsigned char>(needle[at2]));
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i fold = _mm_set1_epi8(0x20);
  const __m128i want1 = _mm_set1_epi8(static_cast<char>(byte1));
  const __m128i want2 = _mm_set1_epi8(static_cast<char>(byte2));
  const auto load = [&](std::size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at)); };
  auto block = [&](std::size_t at) {
    const __m128i a = _mm_or_si128(load(at + at1), fold);
    const __m128i b = _mm_or_si128(load(at + at2), fold);
    const __m128i both = _mm_and_si128(_mm_cmpeq_epi8(a, want1), _mm_cmpeq_epi8(b, want2));
    // The place's own byte tells a byte beyond ASCII by its top bit.
    return static_cast<std::uint64_t>(
        static_cast<unsigned>(_mm_movemask_epi8(orWide ? _mm_or_si128(both, load(at)) : both)));
  };
#if defined(LINKSHELF_FIND_AVX2)
  if (kHasAvx2) {
    if (const std::size_t found = StepsAvx2<orWide>(hay, needle, at1, at2, byte1, byte2, last, i); found != npos)
      return found;
  }
#endif
  // Four blocks a step: a step without a candidate, the common case, costs one branch.
  for (; i + 64 <= last + 1; i += 64) {
    std::uint64_t mask = block(i) | block(i + 16) << 16 | block(i + 32) << 32 | block(i + 48) << 48;
    while (mask) {
      const auto bit = static_cast<std::size_t>(__builtin_ctzll(mask));
      if (orWide && data[i + bit] >= 0x80) return i + bit;
      if (IEquals(hay.substr(i + bit, n), needle)) return i + bit;
      mask &= mask - 1;
    }
  }
  // A line's words are searched in a line of a hundred bytes or so: the
  // rest in blocks too, rather than a byte at a time.
  for (; i + 16 <= last + 1; i += 16) {
    for (std::uint64_t mask = block(i); mask != 0; mask &= mask - 1) {
      const auto bit = static_cast<std::size_t>(__builtin_ctzll(mask));
      if (orWide && data[i + bit] >= 0x80) return i + bit;
      if (IEquals(hay.substr(i + bit, n), needle)) return i + bit;
    }
  }
#endif
  for (; i <= last; ++i) {
    if (orWide && data[i] >= 0x80) return i;
    if (Loose(data[i + at1]) == byte1 && Loose(data[i + at2]) == byte2 && IEquals(hay.substr(i, n), needle)) return i;
  }
  // The needle fits in no later place, but a byte beyond ASCII may still stand there.
  return orWide ? FindNonAscii(hay, last + 1, hay.size()) : npos;
}

// The first byte at or after `from` and before `until` that is not ASCII,
// or npos: a line that holds one may match a word only once folded.
std::size_t FindNonAscii(std::string_view hay, std::size_t from, std::size_t until) {
  until = std::min(until, hay.size());
  const auto* data = reinterpret_cast<const unsigned char*>(hay.data());
  std::size_t i = from;
#if defined(__SSE2__)
  for (; i + 16 <= until; i += 16) {
    const auto mask =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i))));
    if (mask) return i + static_cast<std::size_t>(__builtin_ctz(mask));
  }
#endif
  for (; i < until; ++i)
    if (data[i] >= 0x80) return i;
  return npos;
}

bool IsAscii(std::string_view text) { return FindNonAscii(text, 0, text.size()) == npos; }

// The plain letters of U+00C0..U+017F, one a code point: "." keeps the
// character, "*" stands for two letters (kTwoLetters).
constexpr std::string_view kPlainLetters =
    "aaaaaa*ceeeeiiii"
    "dnooooo.ouuuuy**"
    "aaaaaa*ceeeeiiii"
    "dnooooo.ouuuuy*y"
    "aaaaaaccccccccdd"
    "ddeeeeeeeeeegggg"
    "gggghhhhiiiiiiii"
    "ii**jjkkklllllll"
    "lllnnnnnnnnnoooo"
    "oo**rrrrrrssssss"
    "ssttttttuuuuuuuu"
    "uuuuwwyyyzzzzzzs";

std::string_view TwoLetters(char32_t c) {
  switch (c) {
    case 0xC6:
    case 0xE6: return "ae";
    case 0xDE:
    case 0xFE: return "th";
    case 0xDF: return "ss";
    case 0x132:
    case 0x133: return "ij";
    case 0x152:
    case 0x153: return "oe";
    default: return {};
  }
}

void AppendFolded(std::string& out, std::string_view text) {
  const auto* data = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char b = data[i];
    if (b < 0x80) {
      out += FoldAscii(static_cast<char>(b));
      ++i;
      continue;
    }
    if (b >= 0xC2 && b <= 0xCD && i + 1 < text.size() && (data[i + 1] & 0xC0) == 0x80) {
      const char32_t c = static_cast<char32_t>(((b & 0x1F) << 6) | (data[i + 1] & 0x3F));
      i += 2;
      if (c >= 0x300 && c <= 0x36F) continue;  // a combining accent
      if (c >= 0xC0 && c <= 0x17F) {
        const char plain = kPlainLetters[c - 0xC0];
        if (plain == '*') {
          out += TwoLetters(c);
          continue;
        }
        if (plain != '.') {
          out += plain;
          continue;
        }
      }
      out.append(text.substr(i - 2, 2));
      continue;
    }
    out += static_cast<char>(b);
    ++i;
  }
}

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace

FindEntry::FindEntry(std::string_view name, std::string_view address, std::string_view category,
                     std::string_view lastVisit, bool webSearch) {
  *this = FindEntryBlock(0).Add(name, address, category, lastVisit, webSearch);
}

FindEntry FindEntryBlock::Add(std::string_view name, std::string_view address, std::string_view category,
                              std::string_view lastVisit, bool webSearch) {
  const std::size_t size = name.size() + address.size() + category.size() + lastVisit.size();
  // The places are kept in 32 bits: a block that would outgrow them makes
  // way for a new one.
  if (!text_ || text_->size() + size > std::numeric_limits<std::uint32_t>::max()) {
    text_ = std::make_shared<std::string>();
    text_->reserve(std::max(size, firstBlock_));
  }
  std::string& text = *text_;
  FindEntry entry;
  entry.webSearch_ = webSearch;
  entry.begin_ = static_cast<std::uint32_t>(text.size());
  text.append(name);
  entry.nameEnd_ = static_cast<std::uint32_t>(text.size());
  text.append(address);
  entry.addressEnd_ = static_cast<std::uint32_t>(text.size());
  text.append(category);
  entry.categoryEnd_ = static_cast<std::uint32_t>(text.size());
  text.append(lastVisit);
  entry.end_ = static_cast<std::uint32_t>(text.size());
  entry.text_ = text_;
  return entry;
}

EngineSettings ReadEngineSettings(Registry& registry) {
  EngineSettings settings;
  auto on = [&](const SettingKey& key) { return ReadSetting(registry, key) == "1"; };
  for (std::size_t i = 0; i < kSearchEngines.size(); ++i) settings.on[i] = on(kSearchEngines[i].switchKey);
  settings.userDefinedOn = on(kUDEngineKey);
  if (settings.userDefinedOn) {
    settings.userTemplate = ReadSetting(registry, kUEngineKey);
    settings.userName = ReadSetting(registry, kUEngineNameKey);
  }
  return settings;
}

std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (Unreserved(c)) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

std::string EngineQuery(const SearchEngine& engine, std::string_view text) {
  std::string address(engine.before);
  address += PercentEncode(text);
  address += engine.after;
  return address;
}

std::optional<std::string> UserDefinedQuery(std::string_view templ, std::string_view text) {
  const std::size_t at = IFind(templ, kSearchPlaceholder);
  if (at == npos) return std::nullopt;
  std::string address(templ.substr(0, at));
  address += PercentEncode(text);
  address += templ.substr(at + kSearchPlaceholder.size());
  return address;
}

std::string FoldForSearch(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendFolded(out, text);
  return out;
}

SearchWords::SearchWords(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = text.find_first_not_of(" \t", at);
    if (start == npos) break;
    std::size_t end = text.find_first_of(" \t", start);
    if (end == npos) end = text.size();
    words_.push_back(FoldForSearch(text.substr(start, end - start)));
    if (words_.back().empty()) words_.pop_back();  // combining accents alone
    at = end;
  }
  if (words_.empty() && !text.empty()) words_.push_back(std::string(text));
  for (std::size_t i = 1; i < words_.size(); ++i)
    if (words_[i].size() > words_[longest_].size()) longest_ = i;
  for (const std::string& word : words_) rarest_.push_back(RarestPair(word));
}

std::size_t SearchWords::KeyFor(std::string_view lines) const {
  if (words_.size() < 2) return 0;
  for (std::size_t i = 0; i < words_.size(); ++i)
    if (!IsAscii(words_[i])) return i;
  // The end of the lines: the start of a file is its categories, which are
  // not searched.
  constexpr std::size_t kSample = 4096;
  const std::string_view sample = lines.substr(lines.size() - std::min(lines.size(), kSample));
  std::size_t best = longest_;
  std::size_t bestSeen = npos;
  const auto seen = [&](std::size_t i, std::size_t enough) {
    std::size_t count = 0;
    for (std::size_t at = FindIgnoringCase(sample, words_[i], rarest_[i], 0); at != npos && count < enough;
         at = FindIgnoringCase(sample, words_[i], rarest_[i], at + 1))
      ++count;
    return count;
  };
  bestSeen = seen(best, npos);
  for (std::size_t i = 0; i < words_.size() && bestSeen > 0; ++i) {
    if (i == best) continue;
    const std::size_t count = seen(i, bestSeen);
    if (count < bestSeen || (count == bestSeen && words_[i].size() > words_[best].size())) {
      best = i;
      bestSeen = count;
    }
  }
  return best;
}

bool SearchWords::Matches(std::string_view line, std::string& scratch) const {
  return Matches(line, scratch, IsAscii(line));
}

bool SearchWords::Matches(std::string_view line, std::string& scratch, bool lineIsAscii, std::size_t known) const {
  if (words_.empty()) return false;
  if (lineIsAscii) {
    for (std::size_t i = 0; i < words_.size(); ++i)
      if (i != known && FindIgnoringCase(line, words_[i], rarest_[i], 0) == npos) return false;
    return true;
  }
  scratch.clear();
  AppendFolded(scratch, line);
  for (const std::string& word : words_)
    if (scratch.find(word) == npos) return false;
  return true;
}

BookmarkSearch::BookmarkSearch(std::string_view text) : noMatch_(text.find('\r') != npos), words_(text) {}

void BookmarkSearch::Restart() {
  inRecords_ = false;
  found_.clear();
  block_ = FindEntryBlock();
}

void BookmarkSearch::Feed(std::string_view lines) {
  // No line holds a CR, so a text with one matches nothing.
  if (words_.empty() || noMatch_) return;
  if (inRecords_) return SearchRecords(lines);
  std::size_t after = npos;
  ForEachLine(lines, [&](std::string_view line) {
    if (line != kDivider) return true;
    after = static_cast<std::size_t>(line.data() - lines.data()) + line.size();
    return false;
  });
  if (after == npos) return;
  inRecords_ = true;
  if (after < lines.size() && lines[after] == '\r') ++after;
  if (after < lines.size() && lines[after] == '\n') ++after;
  SearchRecords(lines.substr(after));
}

namespace {

// `records` starts at the start of a line. The lines looked at closely are
// those that hold the key word (SearchWords::KeyFor), found many bytes at a
// time, and those that hold a byte beyond ASCII, which may match once
// folded: in a file of plain text the search runs at the speed of one
// word's search. found(line, start) for each line that matches, `start` its
// place in `records`. On the way every byte is seen: with `checkUtf8`, the
// result is whether the records are valid UTF-8 (IsValidUtf8), and the
// search stops at the first line that is not.
template <bool checkUtf8, typename Found>
bool SearchRecordLines(const SearchWords& words, std::string_view records, std::string& scratch, Found&& found) {
  const std::size_t keyIndex = words.KeyFor(records);
  const std::string_view key = words.Word(keyIndex);
  const bool asciiKey = IsAscii(key);
  const auto rarest = words.Rarest(keyIndex);
  const auto* data = reinterpret_cast<const unsigned char*>(records.data());
  std::size_t from = 0;
  while (from < records.size()) {
    // A place of the key or a byte beyond ASCII, whichever comes first; a
    // key beyond ASCII itself can stand only where such a byte does. Every
    // byte passed on the way is ASCII.
    const std::size_t at =
        asciiKey ? FindIgnoringCase<true>(records, key, rarest, from) : FindNonAscii(records, from, records.size());
    if (at == npos) break;
    // `from` is the start of a line or the CR that ends one, so the CR
    // before the place is found quickly.
    const void* crBefore = at == 0 ? nullptr : ::memrchr(records.data(), '\r', at);
    const std::size_t cr =
        crBefore ? static_cast<std::size_t>(static_cast<const char*>(crBefore) - records.data()) : npos;
    std::size_t start = cr == npos ? 0 : cr + 1;
    if (cr != npos && start < records.size() && records[start] == '\n') ++start;
    if (at < start) {  // the hit began in a CR LF's LF, which ends a line and is no part of it
      from = start;
      continue;
    }
    std::size_t end = records.find('\r', at);
    if (end == npos) end = records.size();
    const std::string_view line = records.substr(start, end - start);
    // The line before the place was passed on the way.
    const bool keyHere = data[at] < 0x80;
    const bool ascii = keyHere && IsAscii(records.substr(at, end - at));
    if (checkUtf8 && !ascii && !IsValidUtf8(line)) return false;
    // The key's place is its whole match: a search for it alone needs no second look, and
    // a search for more words looks only for the others.
    if ((keyHere && words.size() == 1) || words.Matches(line, scratch, ascii, keyHere ? keyIndex : npos))
      found(line, start);
    from = end;
  }
  return true;
}

// A line that is not a record is listed whole, so that what was found
// shows; it has no address to open.
void AddFound(std::vector<FindEntry>& found, FindEntryBlock& block, std::string_view line) {
  // Room for a few dozen at once: most searches find no more.
  if (found.capacity() == 0) found.reserve(32);
  if (const auto record = ParseRecordView(line))
    found.push_back(block.Add(record->name, record->address, record->category, record->lastVisit));
  else
    found.push_back(block.Add("", "", line, ""));
}

// Where the first line of `lines` that is the divider starts, or npos.
// `lines` starts at the start of a line.
std::size_t FindDividerLine(std::string_view lines) {
  for (std::size_t at = lines.find(kDivider); at != npos; at = lines.find(kDivider, at + 1)) {
    const bool startsLine =
        at == 0 || lines[at - 1] == '\r' || (lines[at - 1] == '\n' && at >= 2 && lines[at - 2] == '\r');
    const std::size_t end = at + kDivider.size();
    if (startsLine && (end == lines.size() || lines[end] == '\r')) return at;
  }
  return npos;
}

// The search of BookmarkSearch over pieces of the file searched on several
// threads at once. Which lines are records depends on where the first
// divider is, which a piece does not know when it is searched: each piece
// is searched whole, and the lines before the divider are left out once
// every piece has been.
class ParallelSearch final : public TextInParallel {
 public:
  explicit ParallelSearch(std::string_view text) : noMatch_(text.find('\r') != npos), words_(text) {}

  void Begin(std::size_t count) override {
    pieces_.assign(count, {});
    firstDivider_.store(kNone, std::memory_order_relaxed);
  }

  bool Piece(std::size_t index, std::string_view lines) override {
    // No line holds a CR, so a text with one matches nothing.
    if (words_.empty() || noMatch_) return IsValidUtf8(lines);
    Found& piece = pieces_[index];
    // A piece after one that holds the divider holds records alone.
    if (firstDivider_.load(std::memory_order_acquire) > index) {
      piece.divider = FindDividerLine(lines);
      if (piece.divider != npos) {
        std::size_t first = firstDivider_.load(std::memory_order_relaxed);
        while (first > index && !firstDivider_.compare_exchange_weak(first, index, std::memory_order_acq_rel)) {
        }
      }
    }
    // Nothing is before the first piece: its lines up to the divider are
    // no records, and without one none of its lines is.
    std::size_t from = 0;
    if (index == 0) {
      from = piece.divider == npos ? lines.size() : piece.divider + kDivider.size();
      if (from < lines.size() && lines[from] == '\r') ++from;
      if (from < lines.size() && lines[from] == '\n') ++from;
      if (!IsValidUtf8(lines.substr(0, from))) return false;
    }
    thread_local std::string scratch;
    return SearchRecordLines<true>(words_, lines.substr(from), scratch, [&](std::string_view line, std::size_t start) {
      AddFound(piece.entries, piece.block, line);
      piece.starts.push_back(from + start);
    });
  }

  // The records found after the first divider, in file order.
  std::vector<FindEntry> Take() {
    std::vector<FindEntry> found;
    std::size_t first = 0;
    while (first < pieces_.size() && pieces_[first].divider == npos) ++first;
    if (first == pieces_.size()) return found;
    // The lines before the divider come first in its piece.
    Found& head = pieces_[first];
    const auto records = std::upper_bound(head.starts.begin(), head.starts.end(), head.divider) - head.starts.begin();
    head.entries.erase(head.entries.begin(), head.entries.begin() + records);
    head.starts.clear();
    std::size_t total = 0;
    std::size_t holding = 0;  // the pieces that found anything
    for (std::size_t i = first; i < pieces_.size(); ++i) {
      total += pieces_[i].entries.size();
      holding += pieces_[i].entries.empty() ? 0 : 1;
    }
    if (holding <= 1) {
      for (std::size_t i = first; i < pieces_.size(); ++i)
        if (!pieces_[i].entries.empty()) return std::move(pieces_[i].entries);
      return found;
    }
    // Room for the web searches too, which the window adds at the end.
    found.reserve(total + kSearchEngines.size() + 1);
    for (std::size_t i = first; i < pieces_.size(); ++i) {
      Found& piece = pieces_[i];
      std::move(piece.entries.begin(), piece.entries.end(), std::back_inserter(found));
    }
    return found;
  }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  struct Found {
    std::size_t divider = npos;  // where the divider line starts; npos: none, or not looked for
    FindEntryBlock block;
    std::vector<FindEntry> entries;
    std::vector<std::size_t> starts;  // where each entry's line starts in the piece
  };
  bool noMatch_ = false;
  SearchWords words_;
  std::vector<Found> pieces_;
  std::atomic<std::size_t> firstDivider_{kNone};  // the first piece known to hold the divider
};

}  // namespace

void BookmarkSearch::SearchRecords(std::string_view records) {
  // The reader of the pieces has checked them for UTF-8 already.
  SearchRecordLines<false>(words_, records, scratch_,
                           [&](std::string_view line, std::size_t) { AddFound(found_, block_, line); });
}

void AppendWebSearches(std::vector<FindEntry>& entries, std::string_view text, const EngineSettings& engines) {
  if (text.empty()) return;
  // The text encoded once for every engine, each address put together in
  // one buffer: a search of a small file costs little more than these.
  std::size_t count = engines.userDefinedOn ? 1 : 0;
  for (const bool on : engines.on) count += on ? 1 : 0;
  entries.reserve(entries.size() + count);
  const std::string encoded = PercentEncode(text);
  FindEntryBlock block(1024);
  std::string address;
  for (std::size_t i = 0; i < kSearchEngines.size(); ++i) {
    if (!engines.on[i]) continue;
    const SearchEngine& engine = kSearchEngines[i];
    address.assign(engine.before).append(encoded).append(engine.after);
    entries.push_back(block.Add(engine.listText, address, "", "", true));
  }
  if (engines.userDefinedOn) {
    if (auto address = UserDefinedQuery(engines.userTemplate, text))
      entries.push_back(block.Add("Search " + engines.userName, *address, "", "", true));
  }
}

std::vector<FindEntry> FindBookmarks(std::string_view fileBytes, std::string_view text, const EngineSettings& engines) {
  BookmarkSearch search(text);
  search.Feed(fileBytes);
  std::vector<FindEntry> entries = std::move(search.Found());
  AppendWebSearches(entries, text, engines);
  return entries;
}

FileSearchResult FindBookmarksAt(const std::filesystem::path& path, std::string_view text) {
  ParallelSearch search(text);
  FileEncoding encoding = FileEncoding::Utf8;
  ReadResult read = ReadTextInParallel(path, search, encoding);
  FileSearchResult result{read.status, std::move(read.error), {}};
  if (read.status == ReadStatus::Ok) result.found = search.Take();
  return result;
}

FileSearchResult FindBookmarksInFile(const DataFile& file, std::string_view text) {
  ParallelSearch search(text);
  ReadResult read = file.ReadInParallel(search);
  FileSearchResult result{read.status, std::move(read.error), {}};
  if (read.status == ReadStatus::Ok) result.found = search.Take();
  return result;
}

}  // namespace linkshelf
