#include "store/Collation.h"

#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/uloc.h>
#include <unicode/unorm2.h>
#include <unicode/uset.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>

#include "store/Text.h"
#include "store/WorkPool.h"

namespace linkshelf {

namespace {

UCollator* Open(const char* locale) {
  UErrorCode status = U_ZERO_ERROR;
  UCollator* collator = ucol_open(locale, &status);
  if (U_FAILURE(status)) return nullptr;
  // Secondary strength: case is folded, accents still tell names apart.
  ucol_setStrength(collator, UCOL_SECONDARY);
  ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
  ucol_setAttribute(collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
  return collator;
}

constexpr std::uint32_t kContinuation = 0xC0;

// ICU weighs a run of more digits than this in pieces of its own.
constexpr std::size_t kLongestDigitRun = 254;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The primary weight of a one-character text that ICU weighs as one
// collation element with a primary weight; nullopt for a character that
// weighs nothing at that level or expands to several elements.
std::optional<std::uint32_t> SolePrimary(UCollator* collator, UChar character) {
  UErrorCode status = U_ZERO_ERROR;
  UCollationElements* elements = ucol_openElements(collator, &character, 1, &status);
  if (U_FAILURE(status)) return std::nullopt;
  std::uint32_t primary = 0;
  int count = 0;
  bool continued = false;
  for (;;) {
    const int32_t element = ucol_next(elements, &status);
    if (U_FAILURE(status) || element == UCOL_NULLORDER) break;
    const auto bits = static_cast<std::uint32_t>(element);
    // An element too wide for 32 bits comes in two halves; the second is
    // marked by both bits of 0xC0 (case bits no first half has both of) and
    // carries the primary weight's lower half in its upper one.
    if ((bits & kContinuation) == kContinuation) {
      if (count != 1 || continued) {
        count = 2;
        break;
      }
      primary |= bits >> 16;
      continued = true;
      continue;
    }
    if (++count > 1) break;
    primary = bits & 0xFFFF0000u;
  }
  ucol_closeElements(elements);
  if (U_FAILURE(status) || count != 1 || primary == 0) return std::nullopt;
  return primary;
}

// The collation elements ICU weighs `text` as; empty when one of them is
// too wide for 32 bits (it comes in two halves) or ICU fails.
std::vector<std::uint32_t> Elements(UCollator* collator, std::u16string_view text) {
  std::vector<std::uint32_t> found;
  UErrorCode status = U_ZERO_ERROR;
  UCollationElements* elements = ucol_openElements(collator, text.data(), static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status)) return {};
  for (;;) {
    const int32_t element = ucol_next(elements, &status);
    if (U_FAILURE(status) || element == UCOL_NULLORDER) break;
    const auto bits = static_cast<std::uint32_t>(element);
    if ((bits & kContinuation) == kContinuation) {
      found.clear();
      break;
    }
    found.push_back(bits);
  }
  ucol_closeElements(elements);
  if (U_FAILURE(status)) return {};
  return found;
}

std::uint32_t PrimaryOf(std::uint32_t element) { return element & 0xFFFF0000u; }
std::uint32_t SecondaryOf(std::uint32_t element) { return (element >> 8) & 0xFFu; }

// The text as ICU reads it: UTF-8 with U+FFFD for each byte that is not.
void AppendUtf16(std::u16string& out, std::string_view utf8) {
  const std::size_t start = out.size();
  out.resize(start + utf8.size() + 1);
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(out.data() + start, static_cast<int32_t>(utf8.size() + 1), &length, utf8.data(),
                       static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
  out.resize(start + (U_FAILURE(status) ? 0 : static_cast<std::size_t>(length)));
}

// ICU's key of `text`, without the NUL it ends in, appended to `out`.
void AppendIcuKey(std::string& out, const UCollator* collator, std::u16string_view text) {
  const std::size_t start = out.size();
  std::size_t room = text.size() * 3 + 16;
  for (;;) {
    out.resize(start + room);
    const int32_t size = ucol_getSortKey(collator, text.data(), static_cast<int32_t>(text.size()),
                                         reinterpret_cast<uint8_t*>(out.data() + start), static_cast<int32_t>(room));
    if (size <= static_cast<int32_t>(room)) {
      // The key ends in a NUL of its own, which no other key's byte is below.
      out.resize(start + (size > 0 ? static_cast<std::size_t>(size - 1) : 0));
      return;
    }
    room = static_cast<std::size_t>(size);
  }
}

int Collate(UCollator* collator, std::u16string_view a, std::u16string_view b) {
  return static_cast<int>(
      ucol_strcoll(collator, a.data(), static_cast<int32_t>(a.size()), b.data(), static_cast<int32_t>(b.size())));
}

// Whether the collation has its own weights for a string of ASCII
// characters (a contraction such as Czech "ch" or Danish "aa"), and whether
// it gives a digit weights of its own. The root collation has neither, so
// the tailoring's own set tells.
void LookAtTailoring(UCollator* collator, bool& asciiContraction, bool& tailoredDigit) {
  asciiContraction = false;
  tailoredDigit = false;
  UErrorCode status = U_ZERO_ERROR;
  USet* tailored = ucol_getTailoredSet(collator, &status);
  if (U_FAILURE(status)) {
    asciiContraction = true;  // unknown: ICU weighs every name
    return;
  }
  const int32_t items = uset_getItemCount(tailored);
  std::u16string text;
  for (int32_t i = 0; i < items && !asciiContraction; ++i) {
    UChar32 first = 0;
    UChar32 last = 0;
    text.resize(64);
    UErrorCode itemStatus = U_ZERO_ERROR;
    int32_t length =
        uset_getItem(tailored, i, &first, &last, text.data(), static_cast<int32_t>(text.size()), &itemStatus);
    if (itemStatus == U_BUFFER_OVERFLOW_ERROR) {
      text.resize(static_cast<std::size_t>(length));
      itemStatus = U_ZERO_ERROR;
      length = uset_getItem(tailored, i, &first, &last, text.data(), length, &itemStatus);
    }
    if (U_FAILURE(itemStatus)) {
      asciiContraction = true;
      break;
    }
    if (length == 0) {
      tailoredDigit = tailoredDigit || (first <= '9' && last >= '0');
      continue;
    }
    text.resize(static_cast<std::size_t>(length));
    asciiContraction = std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
  }
  uset_close(tailored);
}

}  // namespace

// rank[c]: the place of ASCII character c among the primary weights, from
// 1; 0 for a character ICU must weigh itself. `digits`: the place of a run
// of digits, which weighs as its number; 0 when ICU must weigh digits.
//
// accentedRank[c - 0xC0] and accent[c - 0xC0], for a letter c from U+00C0 to
// U+017F that weighs as a plain letter followed by an accent: that letter's
// rank, and the accent's place among the accents by their weight, from 1;
// both 0 for a character ICU must weigh itself.
struct NameCollator::AsciiRanks {
  std::array<std::uint8_t, 128> rank{};
  std::uint8_t digits = 0;
  // rank for every byte that is a character other than a digit, 0 for the
  // rest: the one test most bytes of a name need.
  std::array<std::uint8_t, 256> plain{};
  static constexpr char16_t kFirstAccented = 0xC0;
  static constexpr char16_t kEndAccented = 0x180;
  std::array<std::uint8_t, kEndAccented - kFirstAccented> accentedRank{};
  std::array<std::uint8_t, kEndAccented - kFirstAccented> accent{};
};

namespace {

// The letters with an accent that sort as their plain letter, told apart
// from it and from each other only at the secondary level, where ICU weighs
// the plain letter's element (with the weight every plain character has
// there) and then the accent's. At that level a name's weights are then
// those of its characters in turn, each followed by its accent's, if any;
// numbers and letters weigh the common weight, and an accent more. Two
// names of the same primary weights have the same characters but for their
// accents, so the first character whose accent differs decides, and none
// sorts before an accent: the accents' places, character by character, give
// the order. Not for a collation that reads accents backwards (French
// Canadian) or has a contraction of such characters (Swedish "a" and a
// diaeresis, Danish "aa").
void FindAccents(UCollator* collator, NameCollator::AsciiRanks& ranks) {
  using Ranks = NameCollator::AsciiRanks;
  UErrorCode status = U_ZERO_ERROR;
  if (ucol_getAttribute(collator, UCOL_FRENCH_COLLATION, &status) != UCOL_OFF || U_FAILURE(status)) return;
  // Every plain character must weigh the common weight at the secondary level.
  const std::vector<std::uint32_t> a = Elements(collator, u"a");
  if (a.size() != 1) return;
  const std::uint32_t common = SecondaryOf(a[0]);
  std::array<std::uint32_t, 128> primary{};
  for (char16_t c = 0; c < 0x80; ++c) {
    if (!ranks.rank[c]) continue;
    const std::vector<std::uint32_t> elements = Elements(collator, std::u16string(1, c));
    if (elements.size() != 1 || SecondaryOf(elements[0]) != common) return;
    primary[c] = PrimaryOf(elements[0]);
  }
  // Digits too, as numbers, which ICU weighs as elements of their own.
  for (const char16_t* number : {u"0", u"7", u"10", u"12345678901234567890"})
    for (const std::uint32_t element : Elements(collator, number))
      if (SecondaryOf(element) != common) return;

  const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
  if (U_FAILURE(status)) return;
  struct Accented {
    char16_t character;
    char16_t letter;
    char16_t accent;
  };
  std::vector<Accented> found;
  for (char16_t c = Ranks::kFirstAccented; c < Ranks::kEndAccented; ++c) {
    UChar parts[4];
    UErrorCode partsStatus = U_ZERO_ERROR;
    const int32_t length = unorm2_getDecomposition(nfd, c, parts, 4, &partsStatus);
    if (U_FAILURE(partsStatus) || length != 2 || parts[0] >= 0x80 || !ranks.rank[parts[0]] || parts[1] < 0x300 ||
        parts[1] > 0x36F)
      continue;
    const std::vector<std::uint32_t> elements = Elements(collator, std::u16string(1, c));
    if (elements.size() != 2 || PrimaryOf(elements[0]) != primary[parts[0]] || SecondaryOf(elements[0]) != common ||
        PrimaryOf(elements[1]) != 0 || SecondaryOf(elements[1]) <= common)
      continue;
    found.push_back({c, parts[0], parts[1]});
  }
  if (found.empty()) return;

  // A contraction made only of characters such names hold would weigh them
  // otherwise: no accents then.
  const auto held = [&](UChar32 c) {
    if (c < 0x80) return true;
    return std::any_of(found.begin(), found.end(),
                       [c](const Accented& f) { return f.character == c || f.accent == c; });
  };
  USet* contractions = uset_openEmpty();
  ucol_getContractionsAndExpansions(collator, contractions, nullptr, true, &status);
  bool contracted = U_FAILURE(status);
  std::u16string text;
  for (int32_t i = 0, items = uset_getItemCount(contractions); i < items && !contracted; ++i) {
    UChar32 first = 0;
    UChar32 last = 0;
    text.resize(64);
    UErrorCode itemStatus = U_ZERO_ERROR;
    int32_t length =
        uset_getItem(contractions, i, &first, &last, text.data(), static_cast<int32_t>(text.size()), &itemStatus);
    if (itemStatus == U_BUFFER_OVERFLOW_ERROR) {
      text.resize(static_cast<std::size_t>(length));
      itemStatus = U_ZERO_ERROR;
      length = uset_getItem(contractions, i, &first, &last, text.data(), length, &itemStatus);
    }
    if (U_FAILURE(itemStatus)) {
      contracted = true;
      break;
    }
    if (length == 0) continue;
    bool all = true;
    for (int32_t k = 0; k < length && all;) {
      UChar32 c = 0;
      U16_NEXT(text.data(), k, length, c);
      all = held(c);
    }
    contracted = all;
  }
  uset_close(contractions);
  if (contracted) return;

  // The accents in the order ICU weighs them, each after the letter "a";
  // accents that weigh the same share a place.
  std::vector<char16_t> accents;
  for (const Accented& f : found)
    if (std::find(accents.begin(), accents.end(), f.accent) == accents.end()) accents.push_back(f.accent);
  const auto marked = [](char16_t accent) { return std::u16string{u'a', accent}; };
  std::stable_sort(accents.begin(), accents.end(),
                   [&](char16_t x, char16_t y) { return Collate(collator, marked(x), marked(y)) < 0; });
  std::vector<std::uint8_t> place(accents.size());
  for (std::size_t i = 0; i < accents.size(); ++i)
    place[i] = i == 0 ? 1
               : Collate(collator, marked(accents[i - 1]), marked(accents[i])) == 0
                   ? place[i - 1]
                   : static_cast<std::uint8_t>(place[i - 1] + 1);
  for (const Accented& f : found) {
    const auto k = static_cast<std::size_t>(std::find(accents.begin(), accents.end(), f.accent) - accents.begin());
    ranks.accentedRank[f.character - Ranks::kFirstAccented] = ranks.rank[f.letter];
    ranks.accent[f.character - Ranks::kFirstAccented] = place[k];
  }
}

}  // namespace

const NameCollator::AsciiRanks* NameCollator::Ranks() const {
  if (ranksTried_ || !collator_) return ranks_.get();
  ranksTried_ = true;
  auto* collator = static_cast<UCollator*>(collator_);
  UErrorCode status = U_ZERO_ERROR;
  // Only primary and secondary weights may count: with spaces and marks
  // ignored (shifted) or letter case a level of its own, one byte per
  // character no longer says it all.
  if (ucol_getAttribute(collator, UCOL_ALTERNATE_HANDLING, &status) != UCOL_NON_IGNORABLE ||
      ucol_getAttribute(collator, UCOL_CASE_LEVEL, &status) != UCOL_OFF ||
      ucol_getStrength(collator) != UCOL_SECONDARY || U_FAILURE(status))
    return nullptr;
  bool asciiContraction = false;
  bool tailoredDigit = false;
  LookAtTailoring(collator, asciiContraction, tailoredDigit);
  if (asciiContraction) return nullptr;
  bool digits =
      !tailoredDigit && ucol_getAttribute(collator, UCOL_NUMERIC_COLLATION, &status) == UCOL_ON && U_SUCCESS(status);

  struct Weighed {
    std::uint32_t primary;
    char16_t character;
    bool belowNumbers;
  };
  std::vector<Weighed> weighed;
  const std::u16string zero = u"0";
  const std::u16string largest(kLongestDigitRun, u'9');
  for (char16_t c = 0; c < 0x80; ++c) {
    if (IsDigit(static_cast<char>(c))) continue;
    const auto primary = SolePrimary(collator, c);
    if (!primary) continue;
    const std::u16string one(1, c);
    // Every number a run of digits can be weighs within the span of these
    // two; a character inside it would interleave with the numbers.
    const int toZero = Collate(collator, one, zero);
    const int toLargest = Collate(collator, one, largest);
    if (toZero == 0 || toLargest == 0 || (toZero < 0) != (toLargest < 0)) digits = false;
    weighed.push_back({*primary, c, toZero < 0});
  }
  std::stable_sort(weighed.begin(), weighed.end(),
                   [](const Weighed& a, const Weighed& b) { return a.primary < b.primary; });
  auto ranks = std::make_unique<AsciiRanks>();
  std::uint8_t next = 0;
  bool numbersPlaced = !digits;
  for (std::size_t i = 0; i < weighed.size();) {
    std::size_t end = i + 1;
    while (end < weighed.size() && weighed[end].primary == weighed[i].primary) ++end;
    if (!numbersPlaced && !weighed[i].belowNumbers) {
      ranks->digits = ++next;
      numbersPlaced = true;
    }
    // Characters of one primary weight (a and A) must weigh the same at the
    // secondary level too, or the rank would lose what tells them apart.
    bool same = true;
    for (std::size_t k = i + 1; k < end; ++k)
      same = same &&
             Collate(collator, std::u16string(1, weighed[i].character), std::u16string(1, weighed[k].character)) == 0;
    ++next;
    if (same)
      for (std::size_t k = i; k < end; ++k) ranks->rank[weighed[k].character] = next;
    i = end;
  }
  if (!numbersPlaced) ranks->digits = ++next;
  for (std::size_t c = 0; c < ranks->rank.size(); ++c)
    if (!IsDigit(static_cast<char>(c))) ranks->plain[c] = ranks->rank[c];
  FindAccents(collator, *ranks);
  ranks_ = std::move(ranks);
  return ranks_.get();
}

char* NameCollator::WriteAsciiKey(char* out, std::string_view name, const AsciiRanks& ranks) {
  // The accents met: the character they are on (counted as the key's
  // pieces, a number one piece) and their place.
  constexpr std::size_t kMostAccents = 32;
  std::size_t accentAt[kMostAccents];
  std::uint8_t accentPlace[kMostAccents];
  std::size_t accented = 0;
  std::size_t pieces = 0;
  const char* const end = name.data() + name.size();
  for (const char* p = name.data(); p < end; ++pieces) {
    const auto byte = static_cast<unsigned char>(*p);
    if (const std::uint8_t rank = ranks.plain[byte]) {
      *out++ = static_cast<char>(rank);
      ++p;
      continue;
    }
    if (byte >= 0x80) {
      // Two bytes of UTF-8 for U+0080 to U+07FF.
      const auto next = p + 1 < end ? static_cast<unsigned char>(p[1]) : 0;
      if ((byte & 0xE0) != 0xC0 || (next & 0xC0) != 0x80) return nullptr;
      const auto c = static_cast<char16_t>(((byte & 0x1F) << 6) | (next & 0x3F));
      if (c < AsciiRanks::kFirstAccented || c >= AsciiRanks::kEndAccented) return nullptr;
      const std::uint8_t rank = ranks.accentedRank[c - AsciiRanks::kFirstAccented];
      if (!rank || accented == kMostAccents) return nullptr;
      accentAt[accented] = pieces;
      accentPlace[accented++] = ranks.accent[c - AsciiRanks::kFirstAccented];
      *out++ = static_cast<char>(rank);
      p += 2;
      continue;
    }
    if (!IsDigit(*p)) return nullptr;
    // A number: its rank, its count of digits without the leading zeros,
    // and the digits, so that 9 sorts before 10 and 007 with 7.
    if (!ranks.digits) return nullptr;
    const char* last = p;
    while (last < end && IsDigit(*last)) ++last;
    if (static_cast<std::size_t>(last - p) > kLongestDigitRun) return nullptr;
    while (p + 1 < last && *p == '0') ++p;
    *out++ = static_cast<char>(ranks.digits);
    *out++ = static_cast<char>(last - p);
    for (; p < last; ++p) *out++ = static_cast<char>(*p - '0');
  }
  if (accented == 0) return out;
  // Then the accents, after a zero that no piece begins with: a place a
  // piece, 0 for one without, up to the last accent. A name without any
  // ends before them, as the same name with one sorts after it.
  *out++ = 0;
  std::size_t piece = 0;
  for (std::size_t k = 0; k < accented; ++k) {
    for (; piece < accentAt[k]; ++piece) *out++ = 0;
    *out++ = static_cast<char>(accentPlace[k]);
    ++piece;
  }
  return out;
}

// ICU's default locale is taken from LC_ALL, LC_COLLATE or LANG, as the
// user set them. The C locale (which ICU calls en_US_POSIX) sorts by code
// point, capitals first, which is no one's idea of a list of names: the
// root collation, the languages' common order, stands in for it.
NameCollator::NameCollator() {
  const std::string_view locale = uloc_getDefault();
  collator_ = Open(locale.starts_with("en_US_POSIX") ? "" : locale.data());
}

NameCollator::NameCollator(const std::string& locale) : collator_(Open(locale.c_str())) {}

NameCollator::~NameCollator() {
  if (collator_) ucol_close(static_cast<UCollator*>(collator_));
}

std::string NameCollator::Key(std::string_view utf8) const {
  std::string key;
  AppendKey(key, utf8);
  return key;
}

void NameCollator::AppendKey(std::string& out, std::string_view utf8) const {
  if (!collator_) {
    out += LowerAscii(utf8);
    return;
  }
  utf16_.clear();
  AppendUtf16(utf16_, utf8);
  AppendIcuKey(out, static_cast<UCollator*>(collator_), utf16_);
}

int NameCollator::Compare(std::string_view a, std::string_view b) const {
  if (!collator_) return LowerAscii(a).compare(LowerAscii(b));
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult result =
      ucol_strcollUTF8(static_cast<UCollator*>(collator_), a.data(), static_cast<int32_t>(a.size()), b.data(),
                       static_cast<int32_t>(b.size()), &status);
  return U_FAILURE(status) ? 0 : static_cast<int>(result);
}

namespace {

// Room after the last key, so that a key's first bytes are read as whole
// words wherever it ends.
constexpr std::size_t kSlack = 16;

// The eight bytes at `p` as a number, the first the highest; those at and
// after `length` count as zero.
std::uint64_t Word(const char* p, std::size_t length) {
  if (length == 0) return 0;
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  word = __builtin_bswap64(word);
  return length >= 8 ? word : word & ~(~std::uint64_t{0} >> (8 * length));
}

// A key as the sort moves it: its first sixteen bytes as two numbers, the
// first byte highest, which is all that most comparisons look at.
struct KeyEntry {
  std::uint64_t head[2];
  std::uint32_t index;
  std::uint32_t length;
};

// A stable sort of keys by their bytes, a byte at a time from the first
// (a radix sort: counting by byte spreads ten thousand names in a few
// passes where comparisons would take fourteen rounds); groups too small
// to be worth counting are sorted by comparison. Keys that agree in all
// sixteen bytes of their heads get the next sixteen as heads, and are
// counted on (numbered names share long beginnings), up to a bound beyond
// which they too are sorted by comparison. `rest(index)`: the key's bytes
// after its sixteenth.
template <class Rest>
class KeySorter {
 public:
  explicit KeySorter(Rest rest) : rest_(std::move(rest)) {}

  void Sort(std::vector<KeyEntry>& entries) {
    spare_.resize(entries.size());
    Sort(entries.data(), entries.size(), 0, 0);
  }

 private:
  static constexpr std::size_t kCounted = 32;  // the smallest group sorted by counting
  static constexpr std::size_t kHeadBytes = 16;
  // How far into the keys the counting goes: a frame a byte.
  static constexpr std::size_t kCountedBytes = 4 * kHeadBytes;

  // 0 for a key that ends before byte `skip` + `depth`, so that it sorts
  // first; the byte plus one otherwise. The heads hold the bytes from `skip`.
  static unsigned Digit(const KeyEntry& e, std::size_t depth, std::size_t skip) {
    if (skip + depth >= e.length) return 0;
    return static_cast<unsigned>((e.head[depth / 8] >> (56 - 8 * (depth % 8))) & 0xFF) + 1;
  }

  // Of two keys that agree in their first `skip` bytes.
  bool Less(const KeyEntry& a, const KeyEntry& b, std::size_t skip) const {
    if (a.head[0] != b.head[0]) return a.head[0] < b.head[0];
    if (a.head[1] != b.head[1]) return a.head[1] < b.head[1];
    // Heads padded with zeros: a key that ends first may equal the other's start.
    if (a.length <= skip + kHeadBytes || b.length <= skip + kHeadBytes) return a.length < b.length;
    return rest_(a.index).substr(skip) < rest_(b.index).substr(skip);
  }

  // Within a group the entries stand in the order of their names, so a
  // stable sort of each group keeps equal names in that order. The group's
  // keys agree in their first `skip` + `depth` bytes.
  void Sort(KeyEntry* group, std::size_t size, std::size_t depth, std::size_t skip) {
    if (depth >= kHeadBytes && size >= kCounted && skip + kHeadBytes < kCountedBytes) {
      // Every key here is longer than its head (one that ended went first
      // at an earlier byte): the heads move on to the next bytes.
      skip += kHeadBytes;
      for (std::size_t i = 0; i < size; ++i) {
        KeyEntry& e = group[i];
        const std::size_t left = e.length > skip ? e.length - skip : 0;
        const char* const bytes = rest_(e.index).data() + (skip - kHeadBytes);
        e.head[0] = Word(bytes, left);
        e.head[1] = left > 8 ? Word(bytes + 8, left - 8) : 0;
      }
      depth = 0;
    }
    if (depth >= kHeadBytes) {
      std::stable_sort(group, group + size,
                       [this, skip](const KeyEntry& a, const KeyEntry& b) { return Less(a, b, skip); });
      return;
    }
    if (size < kCounted) {
      for (std::size_t i = 1; i < size; ++i) {
        const KeyEntry entry = group[i];
        std::size_t j = i;
        for (; j > 0 && Less(entry, group[j - 1], skip); --j) group[j] = group[j - 1];
        group[j] = entry;
      }
      return;
    }
    // Names use few of the byte values: only the span between the lowest
    // and the highest is summed and walked.
    std::array<std::uint32_t, 258> start{};
    unsigned low = 257;
    unsigned high = 0;
    for (std::size_t i = 0; i < size; ++i) {
      const unsigned digit = Digit(group[i], depth, skip);
      ++start[digit + 1];
      low = std::min(low, digit);
      high = std::max(high, digit);
    }
    // All in one bucket: nothing moves at this byte.
    if (low == high) {
      if (low != 0) Sort(group, size, depth + 1, skip);
      return;
    }
    for (unsigned b = low + 1; b <= high + 1; ++b) start[b] += start[b - 1];
    std::array<std::uint32_t, 257> next;
    std::copy(start.begin() + low, start.begin() + high + 1, next.begin() + low);
    for (std::size_t i = 0; i < size; ++i) spare_[next[Digit(group[i], depth, skip)]++] = group[i];
    std::copy(spare_.begin(), spare_.begin() + static_cast<std::ptrdiff_t>(size), group);
    // The keys that ended here are equal, and already in order.
    for (unsigned b = std::max(low, 1u); b <= high; ++b)
      if (start[b + 1] - start[b] > 1) Sort(group + start[b], start[b + 1] - start[b], depth + 1, skip);
  }

  Rest rest_;
  std::vector<KeyEntry> spare_;
};

}  // namespace

namespace {

// A run of names ICU must weigh, as UTF-16 side by side and their keys side
// by side; each part of a sort on several threads makes one of its own.
struct IcuKeys {
  std::u16string utf16;
  std::vector<std::uint32_t> utf16At;  // where each name begins, and one past the last
  std::string keys;
  std::vector<std::pair<std::size_t, std::size_t>> keyAt;  // offset, length
};

void WeighWithIcu(IcuKeys& part, const UCollator* collator, const std::vector<std::string_view>& names,
                  const std::uint32_t* indices, std::size_t count) {
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < count; ++i) bytes += names[indices[i]].size();
  part.utf16.reserve(bytes + 1);
  part.utf16At.resize(count + 1);
  part.keys.reserve(3 * bytes + 16 * count + kSlack);
  part.keyAt.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    part.utf16At[i] = static_cast<std::uint32_t>(part.utf16.size());
    AppendUtf16(part.utf16, names[indices[i]]);
  }
  part.utf16At[count] = static_cast<std::uint32_t>(part.utf16.size());
  const std::u16string_view all(part.utf16);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t offset = part.keys.size();
    AppendIcuKey(part.keys, collator, all.substr(part.utf16At[i], part.utf16At[i + 1] - part.utf16At[i]));
    part.keyAt[i] = {offset, part.keys.size() - offset};
  }
  part.keys.append(kSlack, '\0');
}

// A part's share of ICU's weighing on another thread must be worth more than
// the time it takes to hand over (ICU weighs a name in about 200 ns).
constexpr std::size_t kNamesToShare = 4096;

// How many names ahead of the one whose key is written the next is fetched.
constexpr std::size_t kAhead = 8;

std::uint64_t HeadWord(const char* key, std::size_t length, std::size_t from) {
  return Word(key + from, length > from ? length - from : 0);
}

}  // namespace

std::vector<std::size_t> NameCollator::Order(const std::vector<std::string_view>& names) const {
  const std::size_t count = names.size();
  // The plain keys side by side in one text, not filled before they are
  // written: a sort of ten thousand names makes no allocation per name.
  std::unique_ptr<char[]> plainArena;
  std::vector<std::pair<std::size_t, std::size_t>> plainKeys;  // offset, length; for the plain names
  std::vector<std::uint32_t> plainNames;                       // their indices
  std::vector<std::uint32_t> icuNames;                         // the names only ICU can weigh
  if (const AsciiRanks* ranks = Ranks()) {
    // A character weighs one byte, a number at most two more than its
    // digits; the accents a byte a character and one more.
    std::size_t room = kSlack;
    for (const std::string_view name : names) room += 4 * name.size() + 1;
    plainArena.reset(new char[room]);
    char* const start = plainArena.get();
    char* out = start;
    plainKeys.reserve(count);
    plainNames.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
      // The names lie apart in a large text: asked for ahead, they arrive
      // while the keys before them are written.
      if (k + kAhead < count) __builtin_prefetch(names[k + kAhead].data());
      if (char* const end = WriteAsciiKey(out, names[k], *ranks)) {
        plainKeys.emplace_back(static_cast<std::size_t>(out - start), static_cast<std::size_t>(end - out));
        plainNames.push_back(static_cast<std::uint32_t>(k));
        out = end;
      } else {
        icuNames.push_back(static_cast<std::uint32_t>(k));
      }
    }
    std::memset(out, 0, kSlack);
  } else {
    icuNames.resize(count);
    for (std::size_t k = 0; k < count; ++k) icuNames[k] = static_cast<std::uint32_t>(k);
  }

  // The plain names sorted on their own keys, which order them as ICU's do.
  std::vector<KeyEntry> plain(plainNames.size());
  {
    const char* const all = plainArena.get();
    for (std::size_t i = 0; i < plain.size(); ++i) {
      const auto [offset, length] = plainKeys[i];
      plain[i] = {{HeadWord(all + offset, length, 0), HeadWord(all + offset, length, 8)},
                  static_cast<std::uint32_t>(i),
                  static_cast<std::uint32_t>(length)};
    }
    KeySorter sorter{[&](std::size_t i) {
      const auto [offset, length] = plainKeys[i];
      return std::string_view(all + offset + 16, length - 16);
    }};
    sorter.Sort(plain);
  }

  // The others sorted on ICU's keys, weighed on the pool's threads too when
  // there are thousands of them.
  std::vector<IcuKeys> parts;
  std::vector<KeyEntry> others(icuNames.size());
  if (!icuNames.empty()) {
    auto* collator = static_cast<UCollator*>(collator_);
    if (!collator) {
      // No ICU: letter case folded, bytes compared.
      parts.resize(1);
      IcuKeys& part = parts.front();
      part.keyAt.resize(icuNames.size());
      for (std::size_t i = 0; i < icuNames.size(); ++i) {
        const std::size_t offset = part.keys.size();
        part.keys += LowerAscii(names[icuNames[i]]);
        part.keyAt[i] = {offset, part.keys.size() - offset};
      }
      part.keys.append(kSlack, '\0');
    } else {
      WorkPool& pool = WorkPool::Shared();
      const std::size_t pieces = std::clamp<std::size_t>(icuNames.size() / kNamesToShare, 1, pool.Width());
      if (pieces == 1) {
        parts.resize(1);
        WeighWithIcu(parts.front(), collator, names, icuNames.data(), icuNames.size());
      } else {
        // ICU's collator is not to be used on two threads at once: each
        // piece but the first weighs with a copy of its own.
        while (clones_.size() + 1 < pieces) {
          UErrorCode status = U_ZERO_ERROR;
          UCollator* clone = ucol_clone(collator, &status);
          if (U_FAILURE(status) || !clone) {
            if (clone) ucol_close(clone);
            break;
          }
          clones_.emplace_back(clone, [](void* c) { ucol_close(static_cast<UCollator*>(c)); });
        }
        const std::size_t usable = std::min(pieces, clones_.size() + 1);
        parts.resize(usable);
        const std::size_t share = (icuNames.size() + usable - 1) / usable;
        pool.ForEach(usable, [&](std::size_t piece, std::string&) {
          const std::size_t from = piece * share;
          const std::size_t to = std::min(icuNames.size(), from + share);
          const auto* own = piece == 0 ? collator : static_cast<const UCollator*>(clones_[piece - 1].get());
          WeighWithIcu(parts[piece], own, names, icuNames.data() + from, to - from);
        });
      }
    }
    const std::size_t share = (icuNames.size() + parts.size() - 1) / parts.size();
    for (std::size_t i = 0; i < icuNames.size(); ++i) {
      const IcuKeys& part = parts[i / share];
      const auto [offset, length] = part.keyAt[i % share];
      const char* key = part.keys.data() + offset;
      others[i] = {{HeadWord(key, length, 0), HeadWord(key, length, 8)},
                   static_cast<std::uint32_t>(i),
                   static_cast<std::uint32_t>(length)};
    }
    KeySorter sorter{[&](std::size_t i) {
      const IcuKeys& part = parts[i / share];
      const auto [offset, length] = part.keyAt[i % share];
      return std::string_view(part.keys.data() + offset + 16, length - 16);
    }};
    sorter.Sort(others);
  }

  std::vector<std::size_t> order;
  order.reserve(count);
  if (others.empty() || plain.empty()) {
    if (others.empty()) {
      for (const KeyEntry& e : plain) order.push_back(plainNames[e.index]);
    } else {
      for (const KeyEntry& e : others) order.push_back(icuNames[e.index]);
    }
    return order;
  }
  // Both in ICU's order, equal names in their given order: merged by ICU's
  // comparison, equal names taken by their place, they give the order a
  // stable sort of every name by ICU's keys gives (whose order is ICU's
  // comparison's). The smaller list's names each find their place in the
  // larger by galloping from the last place, which costs a few
  // comparisons a name when one list is far the longer.
  auto* collator = static_cast<UCollator*>(collator_);
  std::u16string plainText;
  const auto otherText = [&](std::size_t i) {
    const std::size_t share = (icuNames.size() + parts.size() - 1) / parts.size();
    const IcuKeys& part = parts[i / share];
    const std::size_t at = i % share;
    return std::u16string_view(part.utf16).substr(part.utf16At[at], part.utf16At[at + 1] - part.utf16At[at]);
  };
  // Whether `p` (a plain name's entry) sorts before `o` (another's).
  const auto plainFirst = [&](const KeyEntry& p, const KeyEntry& o) {
    plainText.clear();
    AppendUtf16(plainText, names[plainNames[p.index]]);
    const std::u16string_view other = otherText(o.index);
    const UCollationResult result = ucol_strcoll(collator, plainText.data(), static_cast<int32_t>(plainText.size()),
                                                 other.data(), static_cast<int32_t>(other.size()));
    return result == UCOL_LESS || (result == UCOL_EQUAL && plainNames[p.index] < icuNames[o.index]);
  };
  const bool plainLonger = plain.size() >= others.size();
  const std::vector<KeyEntry>& longer = plainLonger ? plain : others;
  const std::vector<KeyEntry>& shorter = plainLonger ? others : plain;
  // Whether the longer list's entry goes before the shorter list's.
  const auto longerFirst = [&](const KeyEntry& l, const KeyEntry& s) {
    return plainLonger ? plainFirst(l, s) : !plainFirst(s, l);
  };
  const auto longerName = [&](const KeyEntry& e) { return (plainLonger ? plainNames : icuNames)[e.index]; };
  const auto shorterName = [&](const KeyEntry& e) { return (plainLonger ? icuNames : plainNames)[e.index]; };
  std::size_t at = 0;
  for (const KeyEntry& s : shorter) {
    // The first entry from `at` on that does not go before `s`: by steps
    // of 1, 2, 4 ... and then halving.
    std::size_t low = at;
    std::size_t step = 1;
    std::size_t high = at;
    while (high < longer.size() && longerFirst(longer[high], s)) {
      low = high + 1;
      high = at + step;
      step *= 2;
    }
    high = std::min(high, longer.size());
    while (low < high) {
      const std::size_t middle = low + (high - low) / 2;
      if (longerFirst(longer[middle], s)) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    for (; at < low; ++at) order.push_back(longerName(longer[at]));
    order.push_back(shorterName(s));
  }
  for (; at < longer.size(); ++at) order.push_back(longerName(longer[at]));
  return order;
}

}  // namespace linkshelf
