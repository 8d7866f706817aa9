#include "store/Record.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "store/ByteBlocks.h"
#include "store/DataFile.h"
#include "store/Text.h"

namespace linkshelf {

namespace {

enum FieldBytes : unsigned { kBreakBytes = 1, kGreaterThan = 2, kDash = 4 };

constexpr std::array<unsigned char, 256> kByteClasses = [] {
  std::array<unsigned char, 256> t{};
  t['\r'] = t['\n'] = kBreakBytes;
  t['>'] = kGreaterThan;
  t['-'] = kDash;
  return t;
}();

// Which of line break, ">" and "-" the field holds: sixteen bytes at a time
// where SSE2 is there, eight at a time below that (the last block
// overlapping the one before it), a table lookup per byte for fields under
// eight bytes. The batch writer screens every field of every bookmark.
unsigned ClassifyField(std::string_view field) {
  const std::size_t size = field.size();
#if defined(__SSE2__)
  if (size >= 16) {
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i gt = _mm_set1_epi8('>');
    const __m128i dash = _mm_set1_epi8('-');
    __m128i breaks = _mm_setzero_si128();
    __m128i greater = _mm_setzero_si128();
    __m128i dashes = _mm_setzero_si128();
    for (std::size_t i = 0;; i += 16) {
      if (i + 16 > size) i = size - 16;
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(field.data() + i));
      breaks = _mm_or_si128(breaks, _mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf)));
      greater = _mm_or_si128(greater, _mm_cmpeq_epi8(block, gt));
      dashes = _mm_or_si128(dashes, _mm_cmpeq_epi8(block, dash));
      if (i + 16 == size) break;
    }
    return (_mm_movemask_epi8(breaks) ? kBreakBytes : 0u) | (_mm_movemask_epi8(greater) ? kGreaterThan : 0u) |
           (_mm_movemask_epi8(dashes) ? kDash : 0u);
  }
#endif
  if (size >= 8) {
    // Eight bytes at a time, the last word overlapping the first: a word
    // holds byte b when (w ^ b...b) has a zero byte.
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    const auto holds = [](std::uint64_t w, char b) {
      const std::uint64_t x = w ^ (kOnes * static_cast<unsigned char>(b));
      return ((x - kOnes) & ~x & kHighs) != 0;
    };
    unsigned found = 0;
    for (std::size_t i = 0;; i += 8) {
      if (i + 8 > size) i = size - 8;
      std::uint64_t w;
      std::memcpy(&w, field.data() + i, 8);
      if (holds(w, '\r') || holds(w, '\n')) found |= kBreakBytes;
      if (holds(w, '>')) found |= kGreaterThan;
      if (holds(w, '-')) found |= kDash;
      if (i + 8 == size) break;
    }
    return found;
  }
  unsigned found = 0;
  for (std::size_t i = 0; i < size; ++i) found |= kByteClasses[static_cast<unsigned char>(field[i])];
  return found;
}

}  // namespace

namespace {

// The positions of ">" in a line, in order, sixteen bytes looked at a time
// where SSE2 is there: a merge parses every line of another file, and a
// search call per field cost more than the search.
class GreaterThans {
 public:
  explicit GreaterThans(std::string_view line) : line_(line) { Load(); }

  // The next position, or npos after the last.
  std::size_t Next() {
    while (mask_ == 0) {
      block_ += kBlock;
      if (block_ >= line_.size()) return npos;
      Load();
    }
    const std::size_t at = block_ + static_cast<std::size_t>(__builtin_ctz(mask_));
    mask_ &= mask_ - 1;
    return at;
  }

 private:
  static constexpr std::size_t kBlock = 16;

  void Load() {
    const char* p = line_.data() + block_;
    const std::size_t left = line_.size() - block_;
    mask_ = 0;
#if defined(__SSE2__)
    if (left >= kBlock) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      mask_ = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8('>'))));
      return;
    }
#endif
    const std::size_t n = left < kBlock ? left : kBlock;
    for (std::size_t i = 0; i < n; ++i)
      if (p[i] == '>') mask_ |= 1u << i;
  }

  std::string_view line_;
  std::size_t block_ = 0;
  unsigned mask_ = 0;
};

}  // namespace

namespace {

// ParseRecordView; `addressClosed` tells whether a ">" ended the address.
// `fields`: how many fields after the name to take (at most four).
std::optional<RecordView> ParseFields(std::string_view line, bool& addressClosed, std::size_t fields = 4) {
  addressClosed = false;
  GreaterThans marks(line);
  // The first ">>": two positions in a row.
  std::size_t categoryEnd = marks.Next();
  std::size_t next = categoryEnd == npos ? npos : marks.Next();
  while (next != npos && next != categoryEnd + 1) {
    categoryEnd = next;
    next = marks.Next();
  }
  if (next == npos) return std::nullopt;
  const std::size_t nameStart = categoryEnd + 2;
  const std::size_t nameEnd = marks.Next();
  if (nameEnd == npos) return std::nullopt;
  RecordView record;
  record.category = line.substr(0, categoryEnd);
  record.name = line.substr(nameStart, nameEnd - nameStart);
  // Each further field runs to the next ">", the last one present to the end.
  std::size_t from = nameEnd + 1;
  for (std::string_view* field : {&record.address, &record.description, &record.lastVisit, &record.addDate}) {
    if (from >= line.size() || fields-- == 0) break;
    const std::size_t end = marks.Next();
    *field = line.substr(from, end == npos ? npos : end - from);
    if (field == &record.address) addressClosed = end != npos;
    from = end == npos ? line.size() : end + 1;
  }
  return record;
}

}  // namespace

std::optional<RecordView> ParseRecordView(std::string_view line) {
  bool addressClosed;
  return ParseFields(line, addressClosed);
}

namespace {

using SweepMasks = ByteBlock;

inline SweepMasks MasksAt(std::string_view text, std::size_t block) {
  if (block >= text.size()) return {};
  return ByteBlockAt(text.data() + block, text.size() - block);
}

}  // namespace

void RecordSweep::Load() {
  const SweepMasks m = MasksAt(text_, block_);
  marks_ = m.marks;
  ends_ = m.ends;
  ascii_ = ascii_ && m.ascii;
}

bool RecordSweep::Next(std::string_view& line, std::optional<RecordView>& record) {
  const std::size_t size = text_.size();
  if (start_ >= size) return false;
  // In locals while the loop runs: the compiler cannot tell that the views
  // written at the end leave the masks alone.
  std::size_t block = block_;
  std::uint64_t marks = marks_, ends = ends_;
  bool ascii = ascii_;
  // The marks ParseFields looks at: the first ">>" (its first ">" ends the
  // category), then the ends of the name and of the four fields after it.
  std::size_t previous = npos, categoryEnd = npos;
  std::array<std::size_t, 5> after;  // the first `count` are set
  std::size_t count = 0;
  std::size_t end = size;
  for (;;) {
    // The block's marks up to its first line end, if it holds one.
    const std::uint64_t firstEnd = ends & (~ends + 1);
    const std::uint64_t before = firstEnd != 0 ? firstEnd - 1 : ~std::uint64_t{0};
    std::uint64_t m = marks & before;
    if (categoryEnd == npos && m != 0) {
      if (previous != npos && previous + 1 == block && (m & 1) != 0) {
        // A ">>" across two blocks.
        categoryEnd = previous;
        m &= m - 1;
      } else if (const std::uint64_t pairs = m & (m >> 1); pairs != 0) {
        const auto i = static_cast<unsigned>(__builtin_ctzll(pairs));
        categoryEnd = block + i;
        m &= ~((std::uint64_t{2} << (i + 1)) - 1);  // past both ">" of the pair
      } else {
        previous = block + 63 - static_cast<std::size_t>(__builtin_clzll(m));
        m = 0;
      }
    }
    for (; m != 0 && count < after.size(); m &= m - 1)
      after[count++] = block + static_cast<std::size_t>(__builtin_ctzll(m));
    if (firstEnd != 0) {
      end = block + static_cast<std::size_t>(__builtin_ctzll(firstEnd));
      marks &= ~(before | firstEnd);
      ends &= ends - 1;
      break;
    }
    block += 64;
    if (block >= size) break;
    const SweepMasks next = MasksAt(text_, block);
    marks = next.marks;
    ends = next.ends;
    ascii = ascii && next.ascii;
  }
  block_ = block;
  marks_ = marks;
  ends_ = ends;
  ascii_ = ascii;
  const std::size_t start = start_;
  start_ = end + 1;
  if (end < size && start_ < size && text_[start_] == '\n') ++start_;
  // Every place here lies within the text, which substr would check again.
  const char* const data = text_.data();
  line = std::string_view(data + start, end - start);
  if (categoryEnd == npos || count == 0) {
    record.reset();
    return true;
  }
  RecordView& r = record.emplace();
  r.category = std::string_view(data + start, categoryEnd - start);
  r.name = std::string_view(data + categoryEnd + 2, after[0] - categoryEnd - 2);
  std::size_t from = after[0] + 1;
  std::size_t next = 1;
  for (std::string_view* field : {&r.address, &r.description, &r.lastVisit, &r.addDate}) {
    if (from >= end) break;
    const std::size_t fieldEnd = next < count ? after[next++] : end;
    *field = std::string_view(data + from, fieldEnd - from);
    from = fieldEnd + 1;
  }
  return true;
}

std::optional<RecordView> ParseRecordHead(std::string_view line) {
  bool addressClosed;
  return ParseFields(line, addressClosed, 1);
}

std::optional<RecordView> ParseRecordViewToAddressEnd(std::string_view line) {
  bool addressClosed;
  auto record = ParseFields(line, addressClosed);
  if (!addressClosed) return std::nullopt;
  return record;
}

bool StartsRecordOf(std::string_view line, std::string_view category) {
  return IStartsWith(line, category) && line.substr(category.size(), 2) == ">>";
}

std::string RecordLabelKey(std::string_view category, std::string_view name) {
  std::string key;
  key.reserve(category.size() + name.size() + 3);
  key.append(category).append(">>").append(name).append(">");
  return key;
}

bool HoldsCategoryEnd(std::string_view line) { return line.find(">>") != npos; }

std::size_t RecordEndAfterKey(std::string_view text, std::size_t keyEnd) {
  if (keyEnd >= text.size() || text[keyEnd] != '>') return npos;
  // Walking the two date fields rather than taking the first ">>>>" keeps a
  // record with empty dates (">>>>>>") from ending too early.
  const std::size_t dateSeparator = text.find('>', keyEnd + 1);
  if (dateSeparator == npos) return npos;
  const std::size_t terminator = text.find('>', dateSeparator + 1);
  if (terminator == npos || text.substr(terminator, kTerminator.size()) != kTerminator) return npos;
  return terminator + kTerminator.size();
}

std::optional<Record> ParseRecordLine(std::string_view line) {
  const auto view = ParseRecordView(line);
  if (!view) return std::nullopt;
  return ToRecord(*view);
}

Record ToRecord(const RecordView& v) {
  return {std::string(v.category),    std::string(v.name),      std::string(v.address),
          std::string(v.description), std::string(v.lastVisit), std::string(v.addDate)};
}

RecordView ViewOf(const Record& r) { return {r.category, r.name, r.address, r.description, r.lastVisit, r.addDate}; }

void AppendRecordLine(std::string& out, const RecordView& r) {
  // One growth of `out` and a copy per piece: the batch writer lays out every
  // record of an import or merge through here.
  const std::size_t at = out.size();
  out.resize(at + RecordLineSize(r));
  char* p = out.data() + at;
  const auto put = [&p](std::string_view piece) {
    if (piece.empty()) return;  // an empty view may have no data at all
    std::memcpy(p, piece.data(), piece.size());
    p += piece.size();
  };
  put(r.category);
  put(">>");
  put(r.name);
  put(">");
  put(r.address);
  put(">");
  put(r.description);
  put(">");
  put(r.lastVisit);
  put(">");
  put(r.addDate);
  put(kTerminator);
}

void AppendRecordLine(std::string& out, const Record& record) { AppendRecordLine(out, ViewOf(record)); }

std::string FormatRecordLine(const Record& record) {
  std::string line;
  line.reserve(RecordLineSize(record));
  AppendRecordLine(line, record);
  return line;
}

std::size_t RecordLineSize(const RecordView& r) {
  return r.category.size() + r.name.size() + r.address.size() + r.description.size() + r.lastVisit.size() +
         r.addDate.size() + 2 + 4 + kTerminator.size();
}

std::size_t RecordLineSize(const Record& record) { return RecordLineSize(ViewOf(record)); }

std::string RecordKey(const Record& r) { return r.category + ">>" + r.name + ">" + r.address + ">" + r.description; }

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

void FlattenRecord(Record& r) {
  for (std::string* field : {&r.category, &r.name, &r.address, &r.description, &r.lastVisit, &r.addDate})
    if (field->find_first_of("\r\n") != npos) *field = FlattenLineBreaks(*field);
}

namespace {

// The fields in the order of the line.
using FieldViews = std::array<std::string_view, 6>;

FieldViews FieldsOf(const RecordView& r) {
  return {r.category, r.name, r.address, r.description, r.lastVisit, r.addDate};
}

// With no ">" in any field: whether the line would still hold "?>>".
bool FormsCategoryMark(const FieldViews& fields) {
  // With no ">" in a field, the line holds "?>>" only where a field ends in
  // "?" and two ">" follow: after the category (">>"), after the add date
  // (">>>>"), or after any other field whose next field is empty.
  const auto endsInQuestionMark = [](std::string_view field) { return !field.empty() && field.back() == '?'; };
  if (endsInQuestionMark(fields[0]) || endsInQuestionMark(fields[5])) return true;
  for (std::size_t i = 1; i + 1 < fields.size(); ++i)
    if (endsInQuestionMark(fields[i]) && fields[i + 1].empty()) return true;
  return false;
}

// FlattenAndScreen of either kind of record: `flatten(i)` replaces field i
// by its flattened text and returns a view of the result.
template <class Flatten>
std::optional<std::string> ScreenFields(FieldViews fields, Flatten&& flatten) {
  unsigned classes[std::tuple_size_v<FieldViews>];
  unsigned all = 0;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    classes[i] = ClassifyField(fields[i]);
    if (classes[i] & kBreakBytes) {
      // A flattened field holds a blank where the break stood: only ">" and
      // "-" are left to look for.
      fields[i] = flatten(i);
      classes[i] &= ~kBreakBytes;
    }
    all |= classes[i];
  }
  if ((all & kGreaterThan) || FormsCategoryMark(fields)) return std::string(kDisallowedCharacterMessage);
  if (all & kDash)
    for (std::size_t i = 0; i < fields.size(); ++i)
      if ((classes[i] & kDash) && HasDividerText(fields[i])) return std::string(kDividerTextMessage);
  return std::nullopt;
}

}  // namespace

bool HasDisallowedCharacter(const Record& r) {
  for (const std::string* field : {&r.category, &r.name, &r.address, &r.description, &r.lastVisit, &r.addDate})
    if (field->find('>') != npos) return true;
  return FormsCategoryMark(FieldsOf(ViewOf(r)));
}

bool HasDividerText(std::string_view field) {
  // "-" is rare in a field: find it, then look back for "Links" in any case.
  for (std::size_t dash = field.find('-', kDivider.size() - 1); dash != npos; dash = field.find('-', dash + 1))
    if (IEquals(field.substr(dash + 1 - kDivider.size(), kDivider.size() - 1), kDivider.substr(0, kDivider.size() - 1)))
      return true;
  return false;
}

std::optional<std::string> RecordRefusal(const Record& r) {
  if (HasDisallowedCharacter(r)) return std::string(kDisallowedCharacterMessage);
  for (const std::string* field : {&r.category, &r.name, &r.address, &r.description, &r.lastVisit, &r.addDate})
    if (HasDividerText(*field)) return std::string(kDividerTextMessage);
  return std::nullopt;
}

std::optional<std::string> FlattenAndScreen(Record& r) {
  std::string* const fields[] = {&r.category, &r.name, &r.address, &r.description, &r.lastVisit, &r.addDate};
  return ScreenFields(FieldsOf(ViewOf(r)), [&](std::size_t i) -> std::string_view {
    *fields[i] = FlattenLineBreaks(*fields[i]);
    return *fields[i];
  });
}

std::optional<std::string> FlattenAndScreen(RecordView& r, std::deque<std::string>& flattened) {
  std::string_view* const fields[] = {&r.category, &r.name, &r.address, &r.description, &r.lastVisit, &r.addDate};
  return ScreenFields(FieldsOf(r), [&](std::size_t i) -> std::string_view {
    *fields[i] = flattened.emplace_back(FlattenLineBreaks(*fields[i]));
    return *fields[i];
  });
}

bool PassesScreening(const RecordView& r) {
  const FieldViews fields = FieldsOf(r);
  bool breaks = false;
  const std::optional<std::string> refusal = ScreenFields(fields, [&](std::size_t i) {
    breaks = true;
    return fields[i];
  });
  return !breaks && !refusal;
}

bool IsIncomplete(const Record& r) { return r.category.empty() || r.name.empty() || r.address.empty(); }

}  // namespace linkshelf
