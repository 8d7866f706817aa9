#include "cli/ListRows.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "store/DataFile.h"
#include "store/ProcessorFeatures.h"
#include "store/Record.h"
#include "store/Text.h"

namespace linkshelf::cli {

void OutText::Append(std::string_view text) {
  if (!text.empty()) std::memcpy(Grow(text.size()), text.data(), text.size());
}

void OutText::Reserve(std::size_t n) {
  const std::size_t capacity = std::max({capacity_ * 2, size_ + n, std::size_t{1} << 12});
  auto data = std::make_unique_for_overwrite<char[]>(capacity);
  if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
  data_ = std::move(data);
  capacity_ = capacity;
}

namespace {

// The usual record: Category ">>" Name ">" Address ">" Description ">"
// LastVisit ">" AddDate ">>>>", no ">" in its category. Its row is the line
// up to the add date, the ">>" made one tab and every other ">" a tab,
// copied a block at a time as the ">" and the line end are looked for.
//
// UsualRow makes the row of the line at `start` at `row`, which has room
// for the line and a block more, and sets `end` to the line's end and
// `first` to its first ">". The row's size; kNoRecord for a line without
// any ">", which `end` is then set for; kOtherLine for any other line or
// one that ends too close to `n` for whole blocks, where nothing is set.
constexpr std::size_t kNoRecord = 0, kOtherLine = npos;

// The marks of a usual record from the second ">" of its ">>" to its line
// end: that one, the four between the fields and the four of ">>>>",
// which begin where the add date ends.
constexpr unsigned kUsualMarks = 9;

using UsualRowFunction = std::size_t (*)(const char* data, std::size_t n, std::size_t start, char* row,
                                         std::size_t& first, std::size_t& end, bool& ascii);

#if defined(__SSE2__)
// Byte i is all ones for i below the offset it is loaded from, counted
// back from 16: the bytes of a block before a place in it.
alignas(16) constexpr unsigned char kBelow[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                  0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

inline __m128i Load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// A block with ">" made a tab and a tab a space.
inline __m128i Mapped(__m128i b, __m128i isGt) {
  const __m128i isTab = _mm_cmpeq_epi8(b, _mm_set1_epi8('\t'));
  return _mm_xor_si128(
      b, _mm_or_si128(_mm_and_si128(isGt, _mm_set1_epi8('>' ^ '\t')), _mm_and_si128(isTab, _mm_set1_epi8('\t' ^ ' '))));
}

std::size_t UsualRowSse2(const char* data, std::size_t n, std::size_t start, char* row, std::size_t& first,
                         std::size_t& end, bool& ascii) {
  const __m128i gt = _mm_set1_epi8('>'), cr = _mm_set1_epi8('\r');
  __m128i high = _mm_setzero_si128();
  std::size_t p = start;
  unsigned gts = 0, crs = 0;
  for (;; p += 16) {
    if (p + 16 > n) return kOtherLine;
    const __m128i b = Load(data + p);
    high = _mm_or_si128(high, b);
    gts = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, gt)));
    crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, cr)));
    if ((gts | crs) != 0) break;
  }
  const auto at = static_cast<unsigned>(__builtin_ctz(gts | crs));
  first = p + at;
  if ((gts >> at & 1) == 0) {
    end = first;
    ascii = _mm_movemask_epi8(high) == 0;
    return kNoRecord;
  }
  if (first + 1 >= n || data[first + 1] != '>') return kOtherLine;
  // The category: its blocks lie within those just looked at.
  for (std::size_t q = start; q < first; q += 16) {
    const __m128i b = Load(data + q);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + (q - start)), Mapped(b, _mm_cmpeq_epi8(b, gt)));
  }
  // From the second ">" of the ">>", a tab in its row, to the line end,
  // counting the ">" before it, up to 255 a byte.
  __m128i counts = _mm_setzero_si128();
  std::size_t q = first + 1;
  for (unsigned blocks = 0;; q += 16, ++blocks) {
    if (q + 16 > n || blocks == 255) return kOtherLine;
    const __m128i b = Load(data + q);
    high = _mm_or_si128(high, b);
    const __m128i isGt = _mm_cmpeq_epi8(b, gt);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + (q - start - 1)), Mapped(b, isGt));
    if (const auto ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, cr))); ends != 0) {
      const auto left = static_cast<unsigned>(__builtin_ctz(ends));
      end = q + left;
      counts = _mm_sub_epi8(counts, _mm_and_si128(isGt, Load(reinterpret_cast<const char*>(kBelow) + 16 - left)));
      break;
    }
    counts = _mm_sub_epi8(counts, isGt);
  }
  const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
  const auto marks = static_cast<unsigned>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
  if (marks != kUsualMarks || std::memcmp(data + end - 4, ">>>>", 4) != 0) return kOtherLine;
  const std::size_t size = (first - start) + (end - 4 - first - 1) + 1;
  row[size - 1] = '\n';
  ascii = _mm_movemask_epi8(high) == 0;
  return size;
}

// The same thirty-two bytes a step, where the processor has AVX2.
__attribute__((target("avx2"))) inline __m256i Load32(const char* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

__attribute__((target("avx2"))) inline __m256i Mapped32(__m256i b, __m256i isGt) {
  const __m256i isTab = _mm256_cmpeq_epi8(b, _mm256_set1_epi8('\t'));
  return _mm256_xor_si256(b, _mm256_or_si256(_mm256_and_si256(isGt, _mm256_set1_epi8('>' ^ '\t')),
                                             _mm256_and_si256(isTab, _mm256_set1_epi8('\t' ^ ' '))));
}

__attribute__((target("avx2,popcnt"))) std::size_t UsualRowAvx2(const char* data, std::size_t n, std::size_t start,
                                                                char* row, std::size_t& first, std::size_t& end,
                                                                bool& ascii) {
  const __m256i gt = _mm256_set1_epi8('>'), cr = _mm256_set1_epi8('\r');
  __m256i high = _mm256_setzero_si256();
  std::size_t p = start;
  unsigned gts = 0, crs = 0;
  for (;; p += 32) {
    if (p + 32 > n) return kOtherLine;
    const __m256i b = Load32(data + p);
    high = _mm256_or_si256(high, b);
    gts = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, gt)));
    crs = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, cr)));
    if ((gts | crs) != 0) break;
  }
  const auto at = static_cast<unsigned>(__builtin_ctz(gts | crs));
  first = p + at;
  if ((gts >> at & 1) == 0) {
    end = first;
    ascii = _mm256_movemask_epi8(high) == 0;
    return kNoRecord;
  }
  if (first + 1 >= n || data[first + 1] != '>') return kOtherLine;
  for (std::size_t q = start; q < first; q += 32) {
    const __m256i b = Load32(data + q);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + (q - start)), Mapped32(b, _mm256_cmpeq_epi8(b, gt)));
  }
  unsigned marks = 0;
  for (std::size_t q = first + 1;; q += 32) {
    if (q + 32 > n) return kOtherLine;
    const __m256i b = Load32(data + q);
    high = _mm256_or_si256(high, b);
    const __m256i isGt = _mm256_cmpeq_epi8(b, gt);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + (q - start - 1)), Mapped32(b, isGt));
    const auto gtBits = static_cast<unsigned>(_mm256_movemask_epi8(isGt));
    if (const auto ends = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, cr))); ends != 0) {
      end = q + static_cast<unsigned>(__builtin_ctz(ends));
      marks += static_cast<unsigned>(__builtin_popcount(gtBits & ((ends & (0u - ends)) - 1)));
      break;
    }
    marks += static_cast<unsigned>(__builtin_popcount(gtBits));
  }
  if (marks != kUsualMarks || std::memcmp(data + end - 4, ">>>>", 4) != 0) return kOtherLine;
  const std::size_t size = (first - start) + (end - 4 - first - 1) + 1;
  row[size - 1] = '\n';
  ascii = _mm256_movemask_epi8(high) == 0;
  return size;
}

UsualRowFunction ChooseUsualRow() { return HasAvx2() && HasPopcnt() ? UsualRowAvx2 : UsualRowSse2; }
#endif

// A field as one column: a tab would start the next one.
void AppendColumn(OutText& out, std::string_view field) {
  if (field.empty()) return;
  char* const at = out.Grow(field.size());
  std::memcpy(at, field.data(), field.size());
  std::replace(at, at + field.size(), '\t', ' ');
}

}  // namespace

void TabRows::SlowRow(std::string_view line, OutText& out) const {
  const std::optional<RecordView> r = ParseRecordView(line);
  if (!r || (category_ && !IEquals(r->category, *category_))) return;
  bool first = true;
  for (const std::string_view field : {r->category, r->name, r->address, r->description, r->lastVisit, r->addDate}) {
    if (!first) out.Append('\t');
    AppendColumn(out, field);
    first = false;
  }
  out.Append('\n');
}

std::size_t TabRows::LineEnd(std::string_view window, std::size_t from) {
  const void* cr = std::memchr(window.data() + from, '\r', window.size() - from);
  return cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - window.data()) : window.size();
}

bool TabRows::AllAscii(std::string_view text) {
  unsigned char any = 0;
  for (const char c : text) any |= static_cast<unsigned char>(c);
  return any < 0x80;
}

std::size_t TabRows::Append(std::string_view text, OutText& out, bool& ascii) {
  // The window: whole lines, about kWindow bytes of them, cut after a line
  // end and its LF.
  std::size_t cut = text.size();
  if (text.size() > kWindow) {
    const void* cr = ::memrchr(text.data(), '\r', kWindow - 1);
    const std::size_t at =
        cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - text.data()) : text.find('\r', kWindow - 1);
    if (at != npos) cut = at + 1 + (at + 1 < text.size() && text[at + 1] == '\n');
  }
  const std::string_view window = text.substr(0, cut);
  const char* const data = window.data();
  const std::size_t n = window.size();
  bool allAscii = true;
#if defined(__SSE2__)
  static const UsualRowFunction widest = ChooseUsualRow();
  const UsualRowFunction usualRow = wideSteps_ ? widest : UsualRowSse2;
#endif
  std::size_t start = 0;
  while (start < n) {
    std::size_t end = npos;
#if defined(__SSE2__)
    if (afterDivider_) {
      std::size_t first = 0;
      bool lineAscii = true;
      char* const row = out.Room(n - start);
      const std::size_t size = usualRow(data, n, start, row, first, end, lineAscii);
      if (size != kOtherLine) {
        allAscii = allAscii && lineAscii;
        if (size != kNoRecord && (!category_ || IEquals(std::string_view(data + start, first - start), *category_)))
          out.Commit(size);
        start = end + 1 + (end + 1 < n && data[end + 1] == '\n');
        continue;
      }
    }
#endif
    end = LineEnd(window, start);
    const std::string_view line = window.substr(start, end - start);
    allAscii = allAscii && AllAscii(line);
    if (!afterDivider_)
      afterDivider_ = line == kDivider;
    else
      SlowRow(line, out);
    start = end + 1 + (end + 1 < n && data[end + 1] == '\n');
  }
  ascii = allAscii;
  return cut;
}

}  // namespace linkshelf::cli
