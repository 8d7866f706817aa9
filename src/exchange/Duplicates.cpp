#include "exchange/Duplicates.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <span>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "exchange/DuplicateHash.h"
#include "store/AddressKey.h"
#include "store/ByteBlocks.h"
#include "store/FormatData.h"
#include "store/ProcessorFeatures.h"
#include "store/Text.h"

#if defined(__linux__)
#include <sched.h>
#endif

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace linkshelf {

RecordView DuplicateEntry::Fields() const {
  const auto fields = ParseRecordView(line);
  return fields ? *fields : RecordView{};
}

namespace {

// A record with an address, as offsets into the text: its line and the
// address within it, and the address's hash.
struct Keyed {
  std::uint64_t hash;
  std::uint32_t line, lineSize, address, addressSize;
};

// The table is filled in as many parts as the text is swept in stretches,
// each part by one thread; an address's part is given by bits of its hash
// that its place in the part does not use.
constexpr std::size_t kMaxParts = 4;
inline std::size_t PartOf(std::uint64_t hash, std::size_t parts) { return (hash >> 56) % parts; }

constexpr std::uint32_t kNone = ~0u;

// The records of one stretch of the text (the lines that begin in it).
struct Stretch {
  std::size_t from = 0, to = 0;
  std::array<std::vector<Keyed>, kMaxParts> parts;  // by part, each in file order
  std::vector<unsigned char> partOf;                // each record's part in file order (with two parts or more)
  std::vector<Keyed> swept;                         // found by the sweep, not yet hashed
  // Set as the table is filled: each record's group within its part, or
  // kNone for an address held once.
  std::array<std::vector<std::uint32_t>, kMaxParts> groups;
  bool ascii = true;
  std::size_t Records() const {
    std::size_t n = 0;
    for (const auto& part : parts) n += part.size();
    return n;
  }
};

using Block = ByteBlock;

struct PlainBlocks {
  static Block At(const char* p, std::size_t left) { return ByteBlockAt(p, left); }
};

#if defined(__x86_64__)
// Where the processor has them (nearly every one since 2013), 32 bytes at a
// time: the sweep is mostly this, and takes a fifth of the time so.
struct Avx2Blocks {
  __attribute__((target("avx2"))) static Block At(const char* p, std::size_t left) {
    if (left < 64) return ByteBlockAt(p, left);
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const __m256i gt = _mm256_set1_epi8('>'), cr = _mm256_set1_epi8('\r');
    const auto bits = [](__m256i v) __attribute__((target("avx2"))) {
      return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(v)));
    };
    Block b;
    b.marks = bits(_mm256_cmpeq_epi8(low, gt)) | bits(_mm256_cmpeq_epi8(high, gt)) << 32;
    b.ends = bits(_mm256_cmpeq_epi8(low, cr)) | bits(_mm256_cmpeq_epi8(high, cr)) << 32;
    b.ascii = _mm256_movemask_epi8(_mm256_or_si256(low, high)) == 0;
    return b;
  }
};

#endif

// Where a sweep of a stretch stands, so that it can go on where it stopped
// once more of the text has been read.
struct SweepState {
  std::size_t block = 0;  // the next block to look at
  // Where the line is: 0 before its first ">>", 1 in its name, 2 in its
  // address, 3 past it.
  int phase = 0;
  std::size_t lineStart = 0, addressStart = 0, addressEnd = 0;
  bool markBefore = false;  // the block before ended with an unpaired ">" of the category
  bool other = false;
  void StartAt(std::size_t from) { *this = {.block = from, .lineStart = from}; }
};

void Reserve(Stretch& s, std::size_t bytes, std::size_t parts) {
  const std::size_t expected = bytes / 96 / parts * 5 / 4 + 16;
  for (std::size_t p = 0; p < parts; ++p) s.parts[p].reserve(expected);
  if (parts > 1) s.partOf.reserve(expected * parts);
  s.swept.reserve(std::min(expected * parts, std::size_t{4096}));
}

// The records the sweep found, hashed and put in their parts.
void HashSwept(std::string_view text, Stretch& s, std::size_t parts, const char* readable) {
  for (Keyed k : s.swept) {
    k.hash = DuplicateHash(text.substr(k.address, k.addressSize), readable);
    const std::size_t part = parts > 1 ? PartOf(k.hash, parts) : 0;
    s.parts[part].push_back(k);
    if (parts > 1) s.partOf.push_back(static_cast<unsigned char>(part));
  }
  s.swept.clear();
}

// Every record of the stretch with its address, as ParseRecordView reads
// the address (the field after the first ">>" and the name's ">"), the
// other fields not looked at. The lines are those ForEachLine gives. With
// `last`, the sweep goes to the stretch's end, and the text's bytes from
// the stretch to its end may be read; without, it stops short of `limit`,
// the end of what has been read so far, and reads nothing past it.
template <class Blocks>
void SweepWith(std::string_view text, Stretch& s, std::size_t parts, SweepState& st, std::size_t limit, bool last) {
  const char* const data = text.data();
  const char* const readable = last ? data + text.size() : data + limit;
  const std::size_t size = last ? s.to : limit;
  // Short of the limit, only whole blocks with a byte after them, so that
  // the LF after a line's CR can be looked at.
  const std::size_t stop = last ? size : (size > 64 ? size - 64 : 0);
  int phase = st.phase;
  std::size_t lineStart = st.lineStart, addressStart = st.addressStart, addressEnd = st.addressEnd;
  bool markBefore = st.markBefore;
  bool other = st.other;
  // The records are hashed once the sweep of the piece is done, in a loop
  // of their own: apart from the sweep's branches, one address's hash can
  // be under way while the next one's starts.
  const auto keep = [&](std::size_t lineEnd) {
    s.swept.push_back({0, static_cast<std::uint32_t>(lineStart), static_cast<std::uint32_t>(lineEnd - lineStart),
                       static_cast<std::uint32_t>(addressStart),
                       static_cast<std::uint32_t>(addressEnd - addressStart)});
  };
  std::size_t block = st.block;
  for (; block < stop; block += 64) {
    const Block b = Blocks::At(data + block, size - block);
    other = other || !b.ascii;
    std::uint64_t marks = b.marks;
    std::uint64_t ends = b.ends;
    for (;;) {
      // The block's marks up to its first line end, if it holds one.
      const std::uint64_t firstEnd = ends & (~ends + 1);
      const std::uint64_t before = firstEnd != 0 ? firstEnd - 1 : ~std::uint64_t{0};
      std::uint64_t m = marks & before;
      if (phase == 0 && m != 0) {
        if (markBefore && (m & 1) != 0) {
          // A ">>" across two blocks.
          m &= m - 1;
          phase = 1;
        } else if (const std::uint64_t pairs = m & (m >> 1); pairs != 0) {
          const auto i = static_cast<unsigned>(std::countr_zero(pairs));
          m &= ~((std::uint64_t{2} << (i + 1)) - 1);  // past both ">" of the pair
          phase = 1;
        }
      }
      if (phase == 1 && m != 0) {
        addressStart = block + static_cast<std::size_t>(std::countr_zero(m)) + 1;
        m &= m - 1;
        phase = 2;
      }
      if (phase == 2 && m != 0) {
        addressEnd = block + static_cast<std::size_t>(std::countr_zero(m));
        phase = 3;
      }
      if (firstEnd == 0) {
        markBefore = phase == 0 && (m >> 63) != 0;
        break;
      }
      const std::size_t end = block + static_cast<std::size_t>(std::countr_zero(firstEnd));
      if (phase == 2) addressEnd = end;
      if (phase >= 2 && addressEnd > addressStart) keep(end);
      marks &= ~(before | firstEnd);
      ends &= ends - 1;
      lineStart = end + 1;
      if (lineStart < size && data[lineStart] == '\n') ++lineStart;
      phase = 0;
      markBefore = false;
    }
  }
  st = {block, phase, lineStart, addressStart, addressEnd, markBefore, other};
  if (last && lineStart < size) {
    // The last line of the text may lack its end.
    if (phase == 2) addressEnd = size;
    if (phase >= 2 && addressEnd > addressStart) keep(size);
  }
  HashSwept(text, s, parts, readable);
  if (last) s.ascii = !other;
}

__attribute__((flatten)) void SweepPlain(std::string_view text, Stretch& s, std::size_t parts, SweepState& st,
                                         std::size_t limit, bool last) {
  SweepWith<PlainBlocks>(text, s, parts, st, limit, last);
}

#if defined(__x86_64__)
// Flattened, so that the sweep and the blocks are compiled for it as one.
__attribute__((target("avx2"), flatten)) void SweepAvx2(std::string_view text, Stretch& s, std::size_t parts,
                                                        SweepState& st, std::size_t limit, bool last) {
  SweepWith<Avx2Blocks>(text, s, parts, st, limit, last);
}
#endif

#if defined(__x86_64__)
#define LINKSHELF_AVX512 __attribute__((target("avx2,avx512f,avx512bw,bmi2")))

// As SweepWith, a line at a time where the processor has 64-byte mask
// registers: the 64 bytes from a line's start nearly always hold its
// category's ">>", its name's ">" and the address's end, so that a line
// takes one load and a few bit steps there, and the search for its CR; any
// other line is read byte by byte. Only st.lineStart is kept between calls.
LINKSHELF_AVX512 void SweepLines512(std::string_view text, Stretch& s, std::size_t parts, SweepState& st,
                                    std::size_t limit, bool last) {
  const char* const data = text.data();
  const std::size_t readable = last ? text.size() : limit;  // the bytes below may be read
  const std::size_t size = last ? s.to : limit;             // the lines that begin below are swept
  const __m512i gt = _mm512_set1_epi8('>'), cr = _mm512_set1_epi8('\r');
  bool other = st.other;
  const auto window = [&](std::size_t at, __mmask64& marks) LINKSHELF_AVX512 {
    const std::size_t n = readable - at;
    const __mmask64 valid = n >= 64 ? ~__mmask64{0} : _bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(n));
    const __m512i v = _mm512_maskz_loadu_epi8(valid, data + at);
    marks = _mm512_cmpeq_epi8_mask(v, gt);
    other = other || _mm512_movepi8_mask(v) != 0;
    return static_cast<std::uint64_t>(_mm512_cmpeq_epi8_mask(v, cr));
  };
  const auto keep = [&](std::size_t lineStart, std::size_t lineEnd, std::size_t addressStart, std::size_t addressEnd) {
    s.swept.push_back({0, static_cast<std::uint32_t>(lineStart), static_cast<std::uint32_t>(lineEnd - lineStart),
                       static_cast<std::uint32_t>(addressStart),
                       static_cast<std::uint32_t>(addressEnd - addressStart)});
  };
  std::size_t line = st.lineStart;
  while (line < size) {
    __mmask64 marks0;
    const std::uint64_t ends0 = window(line, marks0);
    std::uint64_t marks1 = 0;  // those of the 64 bytes after, where the line goes on into them
    std::size_t end = npos;
    if (ends0 != 0) {
      end = line + static_cast<std::size_t>(std::countr_zero(ends0));
    } else {
      for (std::size_t at = line + 64; at < readable; at += 64) {
        __mmask64 marks;
        const std::uint64_t ends = window(at, marks);
        if (at == line + 64) marks1 = marks;
        if (ends != 0) {
          end = at + static_cast<std::size_t>(std::countr_zero(ends));
          break;
        }
      }
    }
    if (!last && (end == npos || end + 1 >= readable)) break;  // its end, and the byte after, not read yet
    if (end == npos) end = readable;                           // the text's last line, without its end
    const std::size_t length = end - line;
    const auto below = [](std::size_t n) LINKSHELF_AVX512 {
      return n >= 64 ? ~std::uint64_t{0} : _bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(n));
    };
    const std::uint64_t m = marks0 & below(length);
    const std::uint64_t pairs = m & (m >> 1);
    bool done = false;
    if (pairs != 0) {
      // The marks after the ">>" in the line's first 128 bytes, which are
      // all of its marks if it is no longer.
      const auto pair = static_cast<unsigned>(std::countr_zero(pairs));
      std::uint64_t after = pair + 2 >= 64 ? 0 : m & ~below(pair + 2);
      std::uint64_t next = length > 64 ? marks1 & below(length - 64) : 0;
      const bool all = length <= 128;
      const auto take = [&]() -> std::size_t {
        if (after != 0) {
          const auto at = static_cast<std::size_t>(std::countr_zero(after));
          after &= after - 1;
          return at;
        }
        if (next != 0) {
          const auto at = 64 + static_cast<std::size_t>(std::countr_zero(next));
          next &= next - 1;
          return at;
        }
        return all ? length : npos;
      };
      const std::size_t name = take();
      if (name == length) {
        done = true;  // no name's end
      } else if (name != npos) {
        if (const std::size_t address = take(); address != npos) {
          if (address > name + 1) keep(line, end, line + name + 1, line + address);
          done = true;
        }
      }
    } else if (length <= 64) {
      done = true;  // no ">>": not a record
    }
    if (!done) {
      // The long way: the first ">>", the name's ">" after it, and the
      // address up to the next ">" or the line's end.
      const std::string_view whole(data + line, length);
      if (const std::size_t pair = whole.find(">>"); pair != npos) {
        if (const std::size_t name = whole.find('>', pair + 2); name != npos) {
          const std::size_t address = std::min(whole.find('>', name + 1), length);
          if (address > name + 1) keep(line, end, line + name + 1, line + address);
        }
      }
    }
    line = end + 1;
    if (line < readable && data[line] == '\n') ++line;
  }
  st.lineStart = line;
  st.other = other;
  HashSwept(text, s, parts, data + readable);
  if (last) s.ascii = !other;
}
#undef LINKSHELF_AVX512
#endif

std::atomic<bool> wideSweep{true};

void Sweep(std::string_view text, Stretch& s, std::size_t parts, SweepState& st, std::size_t limit, bool last) {
#if defined(__x86_64__)
  static const bool avx512 = HasAvx512Bw() && HasBmi2();
  if (avx512 && wideSweep.load(std::memory_order_relaxed)) return SweepLines512(text, s, parts, st, limit, last);
  static const bool avx2 = HasAvx2();
  if (avx2) return SweepAvx2(text, s, parts, st, limit, last);
#endif
  SweepPlain(text, s, parts, st, limit, last);
}

// The whole stretch at once.
void Sweep(std::string_view text, Stretch& s, std::size_t parts) {
  Reserve(s, s.to - s.from, parts);
  SweepState st;
  st.StartAt(s.from);
  Sweep(text, s, parts, st, s.to, true);
}

// Where the line after `at` begins: past its CR and the LF after it, as
// ForEachLine reads lines.
std::size_t NextLineStart(std::string_view text, std::size_t at) {
  const std::size_t cr = text.find('\r', at);
  if (cr == npos) return text.size();
  return cr + 1 < text.size() && text[cr + 1] == '\n' ? cr + 2 : cr + 1;
}

// A slot of a part of the table: 31 bits of the hash of its address, and
// the first record with the address (its stretch and place in the part,
// plus one; 0: the slot is empty), or, once a second has been found, kGroup
// and the group's number in the part.
constexpr unsigned kPlaceBits = 30;
constexpr std::uint64_t kGroup = std::uint64_t{1} << 63;
constexpr std::uint64_t kTagBits = 0x7FFFFFFF00000000ull;
inline std::uint64_t TagOf(std::uint64_t hash) { return (hash >> 33) << 32; }

// One part of the table: its records, in file order, each looked for among
// the addresses before it. Gives the number of groups in the part, and of
// the records in them.
std::pair<std::size_t, std::size_t> FillPart(std::string_view text, std::vector<Stretch>& stretches, std::size_t part) {
  std::size_t held = 0;
  std::size_t count = 0;
  for (const Stretch& s : stretches) count += s.parts[part].size();
  std::size_t size = 64;
  while (size < 2 * count) size *= 2;
  std::vector<std::uint64_t> table(size, 0);
  const std::size_t mask = size - 1;
  std::vector<std::uint32_t> firstOf;  // each group's first record
  const auto record = [&](std::uint32_t place) -> const Keyed& {
    return stretches[place >> kPlaceBits].parts[part][place & ((1u << kPlaceBits) - 1)];
  };
  for (std::size_t t = 0; t < stretches.size(); ++t) {
    const std::vector<Keyed>& records = stretches[t].parts[part];
    std::vector<std::uint32_t>& groups = stretches[t].groups[part];
    groups.assign(records.size(), kNone);
    const std::size_t n = records.size();
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < n; ++i) {
      if (i + kAhead < n) __builtin_prefetch(&table[records[i + kAhead].hash & mask]);
      const Keyed& k = records[i];
      const std::uint64_t tag = TagOf(k.hash);
      const std::string_view address = text.substr(k.address, k.addressSize);
      std::size_t at = k.hash & mask;
      std::uint32_t first = kNone;
      for (; table[at] != 0; at = (at + 1) & mask) {
        const std::uint64_t slot = table[at];
        if ((slot & kTagBits) != tag) continue;
        const auto low = static_cast<std::uint32_t>(slot);
        const std::uint32_t place = (slot & kGroup) != 0 ? firstOf[low] : low - 1;
        const Keyed& other = record(place);
        if (SameAddress(text.substr(other.address, other.addressSize), address)) {
          first = place;
          break;
        }
      }
      if (first == kNone) {
        table[at] = tag | ((t << kPlaceBits | i) + 1);
        continue;
      }
      if ((table[at] & kGroup) != 0) {
        groups[i] = static_cast<std::uint32_t>(table[at]);
        ++held;
      } else {
        const auto group = static_cast<std::uint32_t>(firstOf.size());
        firstOf.push_back(first);
        table[at] = kGroup | tag | group;
        stretches[first >> kPlaceBits].groups[part][first & ((1u << kPlaceBits) - 1)] = group;
        groups[i] = group;
        held += 2;
      }
    }
  }
  return {firstOf.size(), held};
}

// Runs the parts below `count`, each on a thread of its own where one can
// be had and the rest on the calling thread (`work` is given the parts it
// does); the threads meet at each Arrive, where one of them runs what comes
// between two stages. A failure on any thread (memory running out) stops
// every other one at its next Arrive, and is thrown here once all are done.
class Crew {
 public:
  template <class Work>
  void Run(std::size_t count, Work&& work) {
    threads_ = count;
    std::vector<std::size_t> here{0};  // the parts this thread does
    std::vector<std::jthread> workers;
    workers.reserve(count - 1);  // so that only the start of a thread can fail below
    for (std::size_t t = 1; t < count; ++t) {
      try {
        workers.emplace_back([&, t] { Guarded([&] { work(std::span<const std::size_t>(&t, 1)); }); });
      } catch (const std::system_error&) {
        here.push_back(t);  // no thread to be had: this one does it
        const std::lock_guard lock(lock_);
        --threads_;  // not met before this thread arrives
      }
    }
    Guarded([&] { work(std::span<const std::size_t>(here)); });
    workers.clear();
    if (failure_) std::rethrow_exception(failure_);
  }
  // Waits until every thread has come here, then runs `between` on one of
  // them. False once any has failed: the thread then does no more.
  template <class Between>
  bool Arrive(Between&& between) {
    std::unique_lock lock(lock_);
    const std::size_t stage = stage_;
    if (++arrived_ + left_ == threads_) {
      Pass(between);
    } else {
      ready_.wait(lock, [&] { return stage_ != stage; });
    }
    return !failure_;
  }

 private:
  template <class Between>
  void Pass(Between&& between) {
    if (!failure_) {
      try {
        between();
      } catch (...) {
        failure_ = std::current_exception();
      }
    }
    arrived_ = 0;
    ++stage_;
    ready_.notify_all();
  }
  template <class Work>
  void Guarded(Work&& work) {
    try {
      work();
    } catch (...) {
      const std::lock_guard lock(lock_);
      if (!failure_) failure_ = std::current_exception();
      ++left_;
      // Those waiting for this one go on without it.
      if (arrived_ > 0 && arrived_ + left_ == threads_) Pass([] {});
    }
  }
  std::mutex lock_;
  std::condition_variable ready_;
  std::size_t threads_ = 1, arrived_ = 0, left_ = 0, stage_ = 0;
  std::exception_ptr failure_;
};

// The processors this process may run on (fewer than the machine's where
// it is confined to some): more threads than those only wait for each other.
std::size_t UsableCores() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
    return static_cast<std::size_t>(CPU_COUNT(&set));
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

// A large text in a few stretches at once, each beginning at a line's
// start; the table in as many parts, each filled by one of them.
std::size_t StretchCount(std::size_t size) {
  constexpr std::size_t kStretch = 512u << 10;
  return std::clamp<std::size_t>(size / kStretch, 1, std::min<std::size_t>(kMaxParts, UsableCores()));
}

// Where the stretches begin and end.
void PlaceStretches(std::string_view text, std::vector<Stretch>& stretches) {
  const std::size_t count = stretches.size();
  stretches[0].from = 0;
  for (std::size_t t = 1; t < count; ++t)
    stretches[t].from = std::max(stretches[t - 1].from, NextLineStart(text, text.size() / count * t));
  for (std::size_t t = 0; t + 1 < count; ++t) stretches[t].to = stretches[t + 1].from;
  stretches[count - 1].to = text.size();
}

using PartCounts = std::array<std::size_t, kMaxParts>;

// The list's entries and groups from the filled table.
void Collect(std::string_view text, const std::vector<Stretch>& stretches, const PartCounts& groupsIn,
             const PartCounts& heldIn, std::vector<DuplicateEntry>& entries, std::vector<DuplicateGroup>& groups);

bool AllAscii(const std::vector<Stretch>& stretches) {
  return std::all_of(stretches.begin(), stretches.end(), [](const Stretch& s) { return s.ascii; });
}

}  // namespace

struct DuplicateSearch {
  static DuplicateList Run(std::shared_ptr<const void> owner, std::string_view text, bool* ascii);
  static ReadResult Read(const std::filesystem::path& path, DuplicateList& into);
  // Each entry's Occurrence(), the entries of one group counted in one walk
  // over it.
  static std::vector<std::size_t> Occurrences(const std::vector<DuplicateEntry>& entries);
  static void SetGroup(DuplicateEntry& e, const DuplicateEntry* group, std::size_t index) {
    e.group_ = group;
    e.index_ = index;
  }
};

std::size_t DuplicateEntry::Occurrence() const {
  std::size_t n = 0;
  if (group_ != nullptr)
    for (std::size_t before = 0; before < index_; ++before) n += group_[before].line == line ? 1 : 0;
  return n;
}

std::vector<std::size_t> DuplicateSearch::Occurrences(const std::vector<DuplicateEntry>& entries) {
  std::vector<std::size_t> occurrences(entries.size(), 0);
  // The entries by group and place in it.
  std::vector<std::size_t> order(entries.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return std::less<>{}(entries[a].group_, entries[b].group_) ||
           (entries[a].group_ == entries[b].group_ && entries[a].index_ < entries[b].index_);
  });
  std::unordered_map<std::string_view, std::size_t> seen;
  const DuplicateEntry* group = nullptr;
  std::size_t walked = 0;  // the group's entries counted into `seen`
  for (const std::size_t i : order) {
    const DuplicateEntry& e = entries[i];
    if (e.group_ == nullptr) continue;
    if (e.group_ != group) {
      group = e.group_;
      walked = 0;
      seen.clear();
    }
    for (; walked < e.index_; ++walked) ++seen[group[walked].line];
    const auto found = seen.find(e.line);
    occurrences[i] = found == seen.end() ? 0 : found->second;
  }
  return occurrences;
}

DuplicateList DuplicateSearch::Run(std::shared_ptr<const void> owner, std::string_view text, bool* ascii) {
  // Offsets are kept in 32 bits.
  if (text.size() >= (std::size_t{1} << 32)) throw std::length_error("the text is too large to be searched");
  const std::size_t count = StretchCount(text.size());
  std::vector<Stretch> stretches(count);
  PlaceStretches(text, stretches);
  PartCounts groupsIn{}, heldIn{};
  Crew crew;
  crew.Run(count, [&](std::span<const std::size_t> mine) {
    for (const std::size_t t : mine) Sweep(text, stretches[t], count);
    if (!crew.Arrive([] {})) return;
    for (const std::size_t t : mine) std::tie(groupsIn[t], heldIn[t]) = FillPart(text, stretches, t);
  });
  if (ascii) *ascii = AllAscii(stretches);
  DuplicateList list;
  list.text_ = std::move(owner);
  Collect(text, stretches, groupsIn, heldIn, list.entries_, list.groups_);
  return list;
}

ReadResult DuplicateSearch::Read(const std::filesystem::path& path, DuplicateList& into) {
  FileInParts file;
  if (ReadResult opened = file.Open(path); opened.status != ReadStatus::Ok) return opened;
  const std::size_t size = file.Size();
  if (size >= (std::size_t{1} << 32)) throw std::length_error("the text is too large to be searched");
  const std::string_view text(file.Data(), size);
  const std::size_t count = StretchCount(size);
  // Each stretch's part of the file is read in pieces small enough to stay
  // in cache, and swept as far as it can be before the next is read; a
  // stretch's start is taken as its part's first line start, and the sweep
  // done again from the true one in the rare case that is not it.
  constexpr std::size_t kPiece = 256u << 10;
  std::vector<Stretch> stretches(count);
  std::vector<SweepState> states(count);
  std::vector<std::size_t> started(count, npos);  // where each part's sweep began, if it has
  PartCounts groupsIn{}, heldIn{};
  FileBytes bytes;
  ReadResult result;
  bool reread = false;
  Crew crew;
  crew.Run(count, [&](std::span<const std::size_t> mine) {
    for (const std::size_t t : mine) {
      const std::size_t begin = size / count * t;
      const std::size_t end = t + 1 < count ? size / count * (t + 1) : size;
      Reserve(stretches[t], end - begin, count);
      std::size_t looked = begin;  // where the first line start is still to be looked for
      if (t == 0) {
        started[t] = 0;
        states[t].StartAt(0);
      }
      for (std::size_t from = begin; from < end;) {
        const std::size_t to = std::min(end, from + kPiece);
        if (!file.Read(from, to)) break;
        from = to;
        if (started[t] == npos) {
          // As NextLineStart finds it, once the byte after the CR is read.
          const void* cr = std::memchr(text.data() + looked, '\r', to - looked);
          if (cr == nullptr || static_cast<const char*>(cr) + 1 == text.data() + to) {
            looked = cr == nullptr ? to : to - 1;
            continue;
          }
          const auto at = static_cast<std::size_t>(static_cast<const char*>(cr) - text.data());
          started[t] = text[at + 1] == '\n' ? at + 2 : at + 1;
          states[t].StartAt(started[t]);
        }
        Sweep(text, stretches[t], count, states[t], to, false);
      }
    }
    const bool read = crew.Arrive([&] {
      result = file.Finish(path, bytes, reread);
      if (result.status != ReadStatus::Ok || reread) return;
      PlaceStretches(text, stretches);
      for (std::size_t t = 0; t < count; ++t) {
        if (started[t] == stretches[t].from) continue;
        for (auto& part : stretches[t].parts) part.clear();
        stretches[t].partOf.clear();
        states[t].StartAt(stretches[t].from);
      }
    });
    if (!read || result.status != ReadStatus::Ok || reread) return;
    for (const std::size_t t : mine) Sweep(text, stretches[t], count, states[t], 0, true);
    if (!crew.Arrive([] {})) return;
    for (const std::size_t t : mine) std::tie(groupsIn[t], heldIn[t]) = FillPart(text, stretches, t);
  });
  if (result.status != ReadStatus::Ok) return result;
  if (reread) {
    into = FindDuplicateGroups(std::move(bytes));
    return result;
  }
  // Not valid UTF-8: the file is read as Windows-1252 (an ASCII text is
  // both, and the sweep has seen whether it is one).
  if (!AllAscii(stretches) && DetectEncoding(text) == FileEncoding::Windows1252) {
    into = FindDuplicateGroups(DecodeWindows1252ToUtf8(text));
    return result;
  }
  DuplicateList list;
  Collect(text, stretches, groupsIn, heldIn, list.entries_, list.groups_);
  list.text_ = std::shared_ptr<const char[]>(std::move(bytes.data));
  into = std::move(list);
  return result;
}

namespace {

void Collect(std::string_view text, const std::vector<Stretch>& stretches, const PartCounts& groupsIn,
             const PartCounts& heldIn, std::vector<DuplicateEntry>& entries, std::vector<DuplicateGroup>& groups) {
  const std::size_t count = stretches.size();
  // The groups in the order of each one's first record; only the records
  // held more than once are looked at again.
  struct Held {
    std::uint32_t group;
    const Keyed* record;
  };
  std::vector<Held> held;
  std::vector<std::uint32_t> sizes;
  std::size_t allHeld = 0, allGroups = 0;
  for (std::size_t p = 0; p < count; ++p) {
    allHeld += heldIn[p];
    allGroups += groupsIn[p];
  }
  held.reserve(allHeld);
  sizes.reserve(allGroups);
  std::array<std::vector<std::uint32_t>, kMaxParts> rank;  // each part's groups' numbers in the list
  for (std::size_t p = 0; p < count; ++p) rank[p].assign(groupsIn[p], kNone);
  const auto take = [&](std::size_t part, std::uint32_t group, const Keyed& record) {
    std::uint32_t& r = rank[part][group];
    if (r == kNone) {
      r = static_cast<std::uint32_t>(sizes.size());
      sizes.push_back(0);
    }
    ++sizes[r];
    held.push_back({r, &record});
  };
  for (const Stretch& s : stretches) {
    if (count == 1) {
      for (std::size_t i = 0; i < s.groups[0].size(); ++i)
        if (s.groups[0][i] != kNone) take(0, s.groups[0][i], s.parts[0][i]);
      continue;
    }
    std::array<std::size_t, kMaxParts> next{};
    for (const unsigned char part : s.partOf) {
      const std::size_t i = next[part]++;
      if (s.groups[part][i] != kNone) take(part, s.groups[part][i], s.parts[part][i]);
    }
  }
  entries.resize(held.size());
  groups.resize(sizes.size());
  {
    std::vector<std::uint32_t> next(sizes.size());
    std::uint32_t at = 0;
    for (std::size_t g = 0; g < sizes.size(); ++g) {
      next[g] = at;
      at += sizes[g];
    }
    for (const Held& h : held) {
      DuplicateEntry& e = entries[next[h.group]++];
      e.line = text.substr(h.record->line, h.record->lineSize);
      e.address = text.substr(h.record->address, h.record->addressSize);
    }
  }
  std::size_t at = 0;
  for (std::size_t g = 0; g < sizes.size(); ++g) {
    const std::span<DuplicateEntry> group(entries.data() + at, sizes[g]);
    at += sizes[g];
    groups[g] = {group.front().address, group};
    for (std::size_t e = 0; e < group.size(); ++e) DuplicateSearch::SetGroup(group[e], group.data(), e);
  }
}

}  // namespace

void AllowWideDuplicateSweep(bool allow) { wideSweep.store(allow, std::memory_order_relaxed); }

DuplicateList FindDuplicateGroups(std::string text) {
  auto owner = std::make_shared<const std::string>(std::move(text));
  const std::string_view view = *owner;
  return DuplicateSearch::Run(std::move(owner), view, nullptr);
}

DuplicateList FindDuplicateGroups(FileBytes bytes) {
  const std::string_view view = bytes.View();
  std::shared_ptr<const char[]> owner(std::move(bytes.data));
  bool ascii = true;
  DuplicateList list = DuplicateSearch::Run(owner, view, &ascii);
  // Not valid UTF-8: the file is read as Windows-1252 (an ASCII text is
  // both, and the sweep has seen whether it is one).
  if (!ascii && DetectEncoding(view) == FileEncoding::Windows1252)
    return FindDuplicateGroups(DecodeWindows1252ToUtf8(view));
  return list;
}

ReadResult FindDuplicateGroups(const std::filesystem::path& path, DuplicateList& into) {
  return DuplicateSearch::Read(path, into);
}

std::string WithoutEntries(std::string_view fileText, const std::vector<DuplicateEntry>& entries, std::size_t& removed,
                           FileEncoding encoding) {
  // The lines to drop, each with its occurrence among identical lines.
  const std::vector<std::size_t> occurrences = DuplicateSearch::Occurrences(entries);
  std::map<std::string, std::vector<bool>, std::less<>> drop;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::vector<bool>& which = drop[std::string(entries[i].line)];
    if (which.size() <= occurrences[i]) which.resize(occurrences[i] + 1);
    which[occurrences[i]] = true;
  }
  std::map<std::string_view, std::size_t> sameLines;
  std::string joined;
  joined.reserve(fileText.size());
  removed = 0;
  ForEachLine(fileText, [&](std::string_view line) {
    if (const auto found = drop.find(line); found != drop.end()) {
      const std::size_t occurrence = sameLines[line]++;
      if (occurrence < found->second.size() && found->second[occurrence]) {
        ++removed;
        return;
      }
    }
    joined.append(line);
  });
  ToNormalForm(joined, encoding);
  return joined;
}

}  // namespace linkshelf
