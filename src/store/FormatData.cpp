#include "store/FormatData.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "store/ProcessorFeatures.h"
#include "store/Text.h"

namespace linkshelf {

namespace {

// The three passes, one after the other, each insert CR LF after the
// occurrences of their marker, where a pass is switched on or off for good
// by its first occurrence (one that starts at the second character or later
// and is followed by at least two characters). All three are decided in a
// single walk over the text: every occurrence is noticed at its last
// character, when everything that decides it is already known.
//
// - A CR LF inserted by one pass splits any later pass's occurrence that
//   straddles it ("?>>" + ">>" is no longer ">>>>"), and a pass's own CR LF
//   splits its overlapping occurrences, so each pass takes non-overlapping
//   occurrences from left to right that no earlier break falls inside.
// - The "followed by two characters" test of a later pass would count the
//   CR LFs of earlier passes after the occurrence too, but none can fall in
//   the last two characters behind an occurrence: "?>>", ">>>>" and "Links-"
//   cannot end there without overlapping it in a way their characters rule
//   out. The original text's length therefore decides.
class Pass {
 public:
  Pass(std::string_view marker, std::size_t firstStart) : marker_(marker), firstStart_(firstStart) {}

  // True when the occurrence ending just before `end` gets a CR LF.
  // `lastForeignBreak` is the latest break of an earlier pass before `end`
  // (0: none).
  // `twoFollow(end)`: whether two characters of the whole text follow `end`.
  template <class TwoFollow>
  bool BreaksAt(std::string_view text, const TwoFollow& twoFollow, std::size_t end, std::size_t lastForeignBreak) {
    if (state_ == State::Off || end < marker_.size()) return false;
    const std::size_t start = end - marker_.size();
    if (start < firstStart_ || start < lastEnd_ || lastForeignBreak > start) return false;
    if (!IEquals(text.substr(start, marker_.size()), marker_)) return false;
    if (state_ == State::Undecided) state_ = twoFollow(end) ? State::On : State::Off;
    if (state_ == State::Off) return false;
    lastEnd_ = end;
    return true;
  }

  enum class State { Undecided, On, Off };
  State Decided() const { return state_; }

 private:
  std::string_view marker_;
  std::size_t firstStart_;
  State state_ = State::Undecided;
  std::size_t lastEnd_ = 0;
};

// True when "?>>" or ">>>>" ends at p[0], or "s-" in either case (the end
// of "Links-"); p[-3] must be readable. Branch-free, so that the compiler
// can test many bytes at once.
inline bool MayEndMarker(const unsigned char* p) {
  const unsigned char c0 = p[0], c1 = p[-1], c2 = p[-2], c3 = p[-3];
  const bool pair = (c0 == '>') & (c1 == '>');
  return (pair & ((c2 == '?') | ((c2 == '>') & (c3 == '>')))) | ((c0 == '-') & ((c1 | 0x20) == 's'));
}

// Calls candidate(i), in increasing order, for every i where "?>>", ">>>>"
// or "Links-" may end at byte i (a superset: the passes check each one).
// Looking at every byte of a large file one by one costs more than reading
// the file, so the bytes are tested a block at a time into flags, a loop
// the compiler turns into vector instructions; only the blocks that hold a
// candidate (in a data file, about one block in each line) are looked at
// closely.
// No marker ends before the fourth byte.
constexpr std::size_t kFirstCandidate = 3;
constexpr std::size_t kCandidateBlock = 64;

#if defined(__x86_64__) && defined(__GNUC__)
#define LINKSHELF_CANDIDATES_AVX2 1
// The test below where the processor has AVX2, which the scan of a large
// file's re-break is most of: each 64-byte block is loaded once, as two
// halves, into one bit a byte for ">", "?", "-" and "s" (either case), and
// a marker's earlier bytes are those bits shifted. Returns where the blocks
// it tested end; the rest is left to the caller.
template <class Candidate>
__attribute__((target("avx2"))) std::size_t ForEachCandidateAvx2(std::string_view text, Candidate& candidate) {
  const auto* const data = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  if (size < kCandidateBlock) return kFirstCandidate;
  const __m256i kGreater = _mm256_set1_epi8('>');
  const __m256i kQuestion = _mm256_set1_epi8('?');
  const __m256i kDash = _mm256_set1_epi8('-');
  const __m256i kCase = _mm256_set1_epi8(0x20);
  const __m256i kS = _mm256_set1_epi8('s');
  const auto bitsOf = [](__m256i low, __m256i high) __attribute__((target("avx2"))) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(low))) |
           static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high))) << 32;
  };
  // Each byte's class, one bit a byte; a marker's earlier bytes are the
  // same bits shifted, the block before lending the first few.
  std::uint64_t greater = 0, question = 0, s = 0;
  std::size_t i = 0;
  for (; i + kCandidateBlock <= size; i += kCandidateBlock) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + 32));
    const std::uint64_t g = bitsOf(_mm256_cmpeq_epi8(low, kGreater), _mm256_cmpeq_epi8(high, kGreater));
    const std::uint64_t q = bitsOf(_mm256_cmpeq_epi8(low, kQuestion), _mm256_cmpeq_epi8(high, kQuestion));
    const std::uint64_t d = bitsOf(_mm256_cmpeq_epi8(low, kDash), _mm256_cmpeq_epi8(high, kDash));
    const std::uint64_t e =
        bitsOf(_mm256_cmpeq_epi8(_mm256_or_si256(low, kCase), kS), _mm256_cmpeq_epi8(_mm256_or_si256(high, kCase), kS));
    const std::uint64_t g1 = g << 1 | greater >> 63, g2 = g << 2 | greater >> 62, g3 = g << 3 | greater >> 61;
    const std::uint64_t q2 = q << 2 | question >> 62, s1 = e << 1 | s >> 63;
    std::uint64_t bits = (g & g1 & (q2 | (g2 & g3))) | (d & s1);
    // No marker ends before the fourth byte.
    if (i == 0) bits &= ~std::uint64_t{0} << kFirstCandidate;
    greater = g;
    question = q;
    s = e;
    for (; bits != 0; bits &= bits - 1) candidate(i + static_cast<std::size_t>(std::countr_zero(bits)));
  }
  return i;
}

bool CandidatesAvx2() {
  static const bool avx2 = HasAvx2();
  return avx2;
}
#endif

template <class Candidate>
void ForEachCandidate(std::string_view text, Candidate&& candidate) {
  constexpr std::size_t kFirst = kFirstCandidate;
  constexpr std::size_t kBlock = kCandidateBlock;
  const auto* const data = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  std::size_t i = kFirst;
#if defined(LINKSHELF_CANDIDATES_AVX2)
  if (CandidatesAvx2()) i = ForEachCandidateAvx2(text, candidate);
#endif
#if defined(__SSE2__)
  // The same test sixteen bytes at a time, from four loads one byte apart,
  // into one bit a byte.
  const __m128i kGreater = _mm_set1_epi8('>');
  const __m128i kQuestion = _mm_set1_epi8('?');
  const __m128i kDash = _mm_set1_epi8('-');
  const __m128i kCase = _mm_set1_epi8(0x20);
  const __m128i kS = _mm_set1_epi8('s');
  const auto load = [](const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  for (; i + kBlock <= size; i += kBlock) {
    std::uint64_t bits = 0;
    for (std::size_t q = 0; q < kBlock; q += 16) {
      const unsigned char* const p = data + i + q;
      const __m128i c0 = load(p), c1 = load(p - 1), c2 = load(p - 2), c3 = load(p - 3);
      const __m128i pair = _mm_and_si128(_mm_cmpeq_epi8(c0, kGreater), _mm_cmpeq_epi8(c1, kGreater));
      const __m128i before = _mm_or_si128(_mm_cmpeq_epi8(c2, kQuestion),
                                          _mm_and_si128(_mm_cmpeq_epi8(c2, kGreater), _mm_cmpeq_epi8(c3, kGreater)));
      const __m128i dash = _mm_and_si128(_mm_cmpeq_epi8(c0, kDash), _mm_cmpeq_epi8(_mm_or_si128(c1, kCase), kS));
      const __m128i flags = _mm_or_si128(_mm_and_si128(pair, before), dash);
      bits |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(flags))) << q;
    }
    for (; bits != 0; bits &= bits - 1) candidate(i + static_cast<std::size_t>(std::countr_zero(bits)));
  }
#endif
  for (; i + kBlock <= size; i += kBlock) {
    unsigned char flags[kBlock];
    for (std::size_t k = 0; k < kBlock; ++k) flags[k] = MayEndMarker(data + i + k) ? 1 : 0;
    std::uint64_t words[kBlock / 8];
    std::memcpy(words, flags, sizeof words);
    std::uint64_t any = 0;
    for (const std::uint64_t w : words) any |= w;
    if (any == 0) continue;
    // Each flag byte is 0 or 1, so the lowest set bit of a word, divided
    // by eight, is the first flagged byte in it on a little-endian machine.
    for (std::size_t w = 0; w < kBlock / 8; ++w) {
      std::uint64_t bits = words[w];
      if (bits == 0) continue;
      if constexpr (std::endian::native == std::endian::little) {
        for (; bits != 0; bits &= bits - 1)
          candidate(i + 8 * w + static_cast<std::size_t>(std::countr_zero(bits) >> 3));
      } else {
        for (std::size_t k = 8 * w; k < 8 * w + 8; ++k)
          if (flags[k]) candidate(i + k);
      }
    }
  }
  for (; i < size; ++i)
    if (MayEndMarker(data + i)) candidate(i);
}

// Calls onBreak(end) for every CR LF the passes insert, in order, with the
// position in `joined` that it goes after (twice when two passes break at
// the same place). The passes can only break after the last character of
// their marker, so only the bytes that can end one are looked at.
// `following`: how many bytes the whole text has after `joined` (see
// RebreakInPlaceAhead); the ">>>>" pass is returned as it stands at the end.
template <class OnBreak>
Pass::State WalkBreaks(std::string_view joined, FileEncoding encoding, OnBreak&& onBreak, std::size_t following = 0) {
  // What follows the text is records, each far longer than two characters.
  const auto twoFollow = [&](std::size_t end) { return following > 0 || TwoCharactersFollow(joined, end, encoding); };
  Pass categories(kCategoryMark, 1);
  Pass records(kTerminator, 1);
  // An occurrence at the first character is never found by the pass rule,
  // which leaves a text that begins with the divider (every category line
  // deleted) with the divider joined to the first record. Letting the
  // divider pass see an occurrence at the very start mends that; nothing
  // else changes, since such a text cannot start with "?>>" or ">>>>".
  Pass dividers(kDivider, 0);

  std::size_t lastBreak1 = 0;  // latest CR LF of the "?>>" pass (0: none yet)
  ForEachCandidate(joined, [&](std::size_t i) {
    const std::size_t end = i + 1;
    if (joined[i] == '>') {
      const std::size_t before1 = lastBreak1;
      if (categories.BreaksAt(joined, twoFollow, end, 0)) {
        onBreak(end);
        lastBreak1 = end;
      }
      if (records.BreaksAt(joined, twoFollow, end, before1)) onBreak(end);
    } else if (dividers.BreaksAt(joined, twoFollow, end, 0)) {
      // Every break of the first two passes follows a ">", which "Links-"
      // does not hold, so none can fall inside an occurrence of it.
      onBreak(end);
    }
  });
  return records.Decided();
}

}  // namespace

bool TwoCharactersFollow(std::string_view text, std::size_t end, FileEncoding encoding) {
  if (encoding == FileEncoding::Utf8) return text.size() - end >= 2;
  // A character of the file is one UTF-8 sequence here: count lead bytes.
  int characters = 0;
  for (std::size_t i = end; i < text.size() && characters < 2; ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++characters;
  return characters >= 2;
}

std::string Rebreak(std::string_view joined, FileEncoding encoding) {
  std::string out;
  AppendRebroken(out, joined, encoding);
  return out;
}

void AppendRebroken(std::string& out, std::string_view joined, FileEncoding encoding) {
  // A line end per average record: one allocation for files written by the
  // program.
  out.reserve(out.size() + joined.size() + joined.size() / 32 + 8);
  std::size_t copied = 0;
  WalkBreaks(joined, encoding, [&](std::size_t end) {
    out.append(joined.data() + copied, end - copied);
    out += kCrLf;
    copied = end;
  });
  out.append(joined.data() + copied, joined.size() - copied);
}

std::vector<std::size_t> RebreakPoints(std::string_view joined, FileEncoding encoding) {
  std::vector<std::size_t> points;
  points.reserve(joined.size() / 64 + 8);
  WalkBreaks(joined, encoding, [&](std::size_t end) { points.push_back(end); });
  return points;
}

void ForEachRebreakPoint(std::string_view joined, FileEncoding encoding, void (*onBreak)(void* context, std::size_t),
                         void* context) {
  WalkBreaks(joined, encoding, [&](std::size_t end) { onBreak(context, end); });
}

void RebreakInPlace(std::string& text, std::size_t from, FileEncoding encoding) {
  RebreakInPlaceAhead(text, from, 0, encoding);
}

TerminatorPass RebreakInPlaceAhead(std::string& text, std::size_t from, std::size_t following, FileEncoding encoding) {
  std::vector<std::size_t> breaks;
  const Pass::State state = WalkBreaks(
      std::string_view(text).substr(from), encoding, [&](std::size_t end) { breaks.push_back(from + end); }, following);
  const TerminatorPass pass = state == Pass::State::On    ? TerminatorPass::On
                              : state == Pass::State::Off ? TerminatorPass::Off
                                                          : TerminatorPass::Undecided;
  if (breaks.empty()) return pass;
  // From the back, every stretch moves once to its final place; the part
  // still to move always lies in front of where it goes, so nothing is
  // overwritten before it has moved.
  std::size_t rest = text.size();
  text.resize(text.size() + kCrLf.size() * breaks.size());
  char* const data = text.data();
  std::size_t to = text.size();
  for (std::size_t k = breaks.size(); k-- > 0;) {
    const std::size_t at = breaks[k];
    to -= rest - at;
    std::memmove(data + to, data + at, rest - at);
    to -= kCrLf.size();
    std::memcpy(data + to, kCrLf.data(), kCrLf.size());
    rest = at;
  }
  return pass;
}

void ToNormalForm(std::string& joined, FileEncoding encoding) {
  RebreakInPlace(joined, 0, encoding);
  joined += kCrLf;
}

bool FormatData(const DataFile& file) {
  return file.UpdateForAction("The file was not normalised.", [&file](std::string& text) {
    JoinLinesInPlace(text);
    ToNormalForm(text, file.Encoding());
    return true;
  }) == UpdateStatus::Written;
}

}  // namespace linkshelf
