#include "store/Record.h"

#include <array>
#include <cstring>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "store/DataFile.h"
#include "store/Text.h"

namespace linkshelf {

namespace {

// The field that starts at `from` and runs to the next ">" (or the end);
// `from` moves past that ">", or to the end when there was none.
std::string_view NextField(std::string_view line, std::size_t& from) {
  if (from >= line.size()) return {};
  const std::size_t end = line.find('>', from);
  const std::string_view field = line.substr(from, end == npos ? npos : end - from);
  from = end == npos ? line.size() : end + 1;
  return field;
}

enum FieldBytes : unsigned { kBreakBytes = 1, kGreaterThan = 2, kDash = 4 };

constexpr std::array<unsigned char, 256> kByteClasses = [] {
  std::array<unsigned char, 256> t{};
  t['\r'] = t['\n'] = kBreakBytes;
  t['>'] = kGreaterThan;
  t['-'] = kDash;
  return t;
}();

// Which of line break, ">" and "-" the field holds: sixteen bytes at a time
// where SSE2 is there (the last block overlapping the one before it), a
// table lookup per byte for short fields. The batch writer screens every
// field of every bookmark.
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
  unsigned found = 0;
  for (std::size_t i = 0; i < size; ++i) found |= kByteClasses[static_cast<unsigned char>(field[i])];
  return found;
}

}  // namespace

std::optional<RecordView> ParseRecordView(std::string_view line) {
  const std::size_t categoryEnd = line.find(">>");
  if (categoryEnd == npos) return std::nullopt;
  const std::size_t nameStart = categoryEnd + 2;
  const std::size_t nameEnd = line.find('>', nameStart);
  if (nameEnd == npos) return std::nullopt;
  RecordView record;
  record.category = line.substr(0, categoryEnd);
  record.name = line.substr(nameStart, nameEnd - nameStart);
  std::size_t at = nameEnd + 1;
  record.address = NextField(line, at);
  record.description = NextField(line, at);
  record.lastVisit = NextField(line, at);
  record.addDate = NextField(line, at);
  return record;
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

bool IsIncomplete(const Record& r) { return r.category.empty() || r.name.empty() || r.address.empty(); }

}  // namespace linkshelf
