#include "store/BatchWriter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "store/AddressKey.h"
#include "store/FormatData.h"
#include "store/Text.h"
#include "store/WorkPool.h"

namespace linkshelf {

namespace {

using CategorySet = std::unordered_set<std::string>;

// The categories that have a line of their own in `bytes`, case-folded: what
// "the category exists" means to the add rule (a line equal to the
// category and "?>>", ignoring letter case).
void CollectCategoryLine(std::string_view line, CategorySet& set) {
  if (line.size() >= kCategoryMark.size() && line.substr(line.size() - kCategoryMark.size()) == kCategoryMark)
    set.insert(LowerAscii(line.substr(0, line.size() - kCategoryMark.size())));
}

void CollectCategoryLines(std::string_view bytes, CategorySet& set) {
  ForEachLine(bytes, [&](std::string_view line) { CollectCategoryLine(line, set); });
}

// The category folded for the sets above, into a buffer kept from one
// bookmark to the next, so that a long name costs no allocation.
const std::string& Folded(std::string& buffer, std::string_view category) {
  buffer.assign(category);
  for (char& c : buffer) c = FoldAscii(c);
  return buffer;
}

// Whether the record before has exactly the same category. Its add gave that
// category a line, or found one, and no other new category came between: so
// the category exists without asking the sets. Imports list a folder's
// bookmarks one after another, which makes this the common case.
using Accepted = std::vector<const RecordView*>;

bool SameCategoryAsBefore(const Accepted& accepted, std::size_t i) {
  return i > 0 && accepted[i]->category == accepted[i - 1]->category;
}

// A set of hashes, open-addressed: a batch asks it once per bookmark, and a
// few thousand categories fit in the first cache levels.
class HashSet {
 public:
  void Insert(std::uint64_t hash) {
    if (2 * (count_ + 1) > slots_.size()) Grow();
    const std::size_t i = Find(hash);
    if (slots_[i] != 0) return;
    slots_[i] = Stored(hash);
    ++count_;
  }
  bool Holds(std::uint64_t hash) const { return !slots_.empty() && slots_[Find(hash)] != 0; }

 private:
  // 0 marks a free slot, so a hash of 0 is kept as 1 (only a little more
  // often met, never missed).
  static std::uint64_t Stored(std::uint64_t hash) { return hash == 0 ? 1 : hash; }
  std::size_t Find(std::uint64_t hash) const {
    const std::uint64_t h = Stored(hash);
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = (h ^ (h >> 29)) & mask;
    while (slots_[i] != 0 && slots_[i] != h) i = (i + 1) & mask;
    return i;
  }
  void Grow() {
    std::vector<std::uint64_t> old(std::max<std::size_t>(64, 2 * slots_.size()));
    old.swap(slots_);
    for (const std::uint64_t h : old)
      if (h != 0) slots_[Find(h)] = h;
  }
  std::vector<std::uint64_t> slots_;
  std::size_t count_ = 0;
};

// The category's letters folded, hashed without a copy, eight bytes at a
// time: each byte from "A" to "Z" gets its 0x20 bit.
std::uint64_t Folded8(std::uint64_t w) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  const std::uint64_t low = w & (0x7F * kOnes);
  const std::uint64_t fromA = low + (0x80 - 'A') * kOnes;      // high bit: >= 'A'
  const std::uint64_t pastZ = low + (0x80 - 'Z' - 1) * kOnes;  // high bit: > 'Z'
  const std::uint64_t upper = (fromA & ~pastZ & ~w) & (0x80 * kOnes);
  return w | (upper >> 2);
}

std::uint64_t CategoryHash(std::string_view category) {
  std::uint64_t hash = 0xCBF29CE484222325ull ^ category.size();
  std::size_t i = 0;
  for (; i + 8 <= category.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, category.data() + i, 8);
    hash = std::rotl((hash ^ Folded8(w)) * 0x9E3779B97F4A7C15ull, 29);
  }
  std::uint64_t w = 0;
  const std::size_t left = category.size() - i;
  if (std::endian::native == std::endian::little && category.size() >= 8) {
    // The last eight bytes, shifted down to the ones not yet taken: a
    // copy of a variable length would be a call of its own.
    if (left > 0) {
      std::memcpy(&w, category.data() + category.size() - 8, 8);
      w >>= 8 * (8 - left);
    }
  } else {
    std::memcpy(&w, category.data() + i, left);
  }
  return std::rotl((hash ^ Folded8(w)) * 0x9E3779B97F4A7C15ull, 29);
}

// What the duplicate table holds an address under: its AddressHash mixed
// with its category's CategoryHash.
std::uint64_t HeldHash(std::uint64_t address, std::uint64_t category) {
  std::uint64_t x = address ^ (category * 0x9E3779B97F4A7C15ull);
  x = (x ^ (x >> 31)) * 0xBF58476D1CE4E5B9ull;
  x ^= x >> 29;
  return x == 0 ? 1 : x;
}

// The batch's categories as the file's lines are passed over by: their
// first letters, and a sixteen-bit sketch of each from its length and its
// first, middle and last letters, all folded. A line whose category none of
// the batch's has is passed over without hashing the name. Made as the
// bookmarks are looked at, it may hold a category no accepted bookmark has
// (a refused one's), which only lets a line through to the exact check.
struct CategorySketch {
  static std::size_t EndLetters(std::string_view category) {
    const auto letter = [&](std::size_t i) {
      return static_cast<std::uint32_t>(static_cast<unsigned char>(FoldAscii(category[i])));
    };
    const std::uint32_t key = letter(0) | letter(category.size() - 1) << 8 | letter(category.size() / 2) << 16 |
                              static_cast<std::uint32_t>(category.size()) << 24;
    return (key * 0x9E3779B1u) >> 16;
  }
  void Add(std::string_view category) {
    if (category.empty()) return;
    firstLetters.set(static_cast<unsigned char>(FoldAscii(category.front())));
    endLetters.set(EndLetters(category));
  }
  bool MayHold(std::string_view category) const { return endLetters.test(EndLetters(category)); }
  CategorySketch& operator|=(const CategorySketch& other) {
    firstLetters |= other.firstLetters;
    endLetters |= other.endLetters;
    return *this;
  }

  std::bitset<256> firstLetters;
  std::bitset<65536> endLetters;
};

// The addresses each of the batch's categories holds: the file's records of
// the category (the lines that begin with category ">>", in any letter
// case), then the batch's own bookmarks as they are let in. Only the batch's
// categories are looked at, so a batch of one into a large file keeps the
// addresses of one category. The set holds views of the addresses (the
// file's text and the batch's bookmarks, both unchanged until the layout)
// under their HeldHash, in one open-addressed table: keys are built only
// where two hashes meet.
class AddressesHeld {
 public:
  // `sketch`: of the accepted bookmarks' categories, kept by the caller.
  AddressesHeld(const Accepted& accepted, const CategorySketch& sketch) : accepted_(accepted), sketch_(sketch) {
    Resize(64);
  }

  // A line of the file: a record's address is held by its category.
  void See(std::string_view line) {
    // Most lines are another category's: a first letter none of the
    // batch's categories has settles it before anything is looked for.
    if (line.empty() || !sketch_.firstLetters.test(static_cast<unsigned char>(FoldAscii(line.front())))) return;
    const std::size_t end = line.find(">>");
    if (end == npos || end == 0) return;
    const std::string_view category = line.substr(0, end);
    if (!sketch_.MayHold(category)) return;
    // A category that only shares a hash with one of the batch's costs a
    // parse: Insert compares the categories themselves.
    const std::uint64_t hash = CategoryHash(category);
    if (!BatchCategories().Holds(hash)) return;
    if (const auto record = ParseRecordHead(line); record && !record->address.empty()) {
      const std::uint64_t held = HeldHash(AddressHash(record->address), hash);
      if (Insert(held, category, record->address, static_cast<std::uint32_t>(held_.size())))
        held_.push_back({category, record->address, held});
    }
  }

  // After the file's lines: for each of the batch's bookmarks, in order,
  // whether its category held its address already (the file's records, the
  // bookmarks before it). Each slot is fetched a few bookmarks ahead of its
  // probe, so the table's cache misses overlap instead of following one
  // another.
  // `heldHashes`: each bookmark's HeldHash, worked out as it was screened,
  // while its bytes were at hand.
  std::vector<bool> AlreadyThere(std::vector<std::uint64_t> heldHashes) {
    const std::size_t count = accepted_.size();
    std::size_t size = table_.size();
    while (size < 2 * (filled_ + count) + 2) size *= 2;
    if (size != table_.size()) Resize(size);
    std::vector<std::uint64_t>& hashes = hashes_;
    hashes = std::move(heldHashes);
    constexpr std::size_t kAhead = 16;
    const std::size_t mask = table_.size() - 1;
    std::vector<bool> there(count);
    for (std::size_t k = 0; k < count; ++k) {
      if (k + kAhead < count) __builtin_prefetch(&table_[hashes[k + kAhead] & mask]);
      there[k] =
          !Insert(hashes[k], accepted_[k]->category, accepted_[k]->address, kBatch | static_cast<std::uint32_t>(k));
    }
    return there;
  }

 private:
  // What a slot holds, looked at only where the hashes meet.
  struct Held {
    std::string_view category;
    std::string_view address;
    std::uint64_t hash = 0;  // as the table has it
  };

  // What a slot holds: one of the file's records, or (kBatch marked) one of
  // the batch's bookmarks, which are not copied.
  static constexpr std::uint32_t kBatch = 0x80000000u;
  Held HeldIn(std::uint32_t held) const {
    if ((held & kBatch) == 0) return held_[held];
    const RecordView& bookmark = *accepted_[held & ~kBatch];
    return {bookmark.category, bookmark.address};
  }

  // False when the category holds the address already. `held`: what the
  // slot is to hold.
  bool Insert(std::uint64_t hash, std::string_view category, std::string_view address, std::uint32_t held) {
    if ((filled_ + 1) * 2 > table_.size()) Resize(table_.size() * 2);
    const std::size_t mask = table_.size() - 1;
    const auto tag = Tag(hash);
    std::size_t i = hash & mask;
    for (; table_[i].held != 0; i = (i + 1) & mask) {
      if (table_[i].tag != tag) continue;
      const Held there = HeldIn(table_[i].held - 1);
      if (IEquals(there.category, category) && SameAddress(there.address, address)) return false;
    }
    table_[i] = {tag, held + 1};
    ++filled_;
    return true;
  }

  // Every record of held_ is in the table (Insert grows it before it
  // places one), so they are placed again straight from held_, in order,
  // instead of one random read of held_ per slot; then the batch's
  // bookmarks the table holds.
  void Resize(std::size_t size) {
    std::vector<Slot> old(size);
    old.swap(table_);
    const std::size_t mask = size - 1;
    const auto place = [&](std::uint64_t hash, std::uint32_t held) {
      std::size_t i = hash & mask;
      while (table_[i].held != 0) i = (i + 1) & mask;
      table_[i] = {Tag(hash), held + 1};
    };
    for (std::size_t k = 0; k < held_.size(); ++k) place(held_[k].hash, static_cast<std::uint32_t>(k));
    for (const Slot& slot : old)
      if (slot.held != 0 && ((slot.held - 1) & kBatch) != 0) place(hashes_[(slot.held - 1) & ~kBatch], slot.held - 1);
  }

  const Accepted& accepted_;
  const CategorySketch& sketch_;
  // The batch's categories by CategoryHash, made when a line of the file
  // first asks (a batch into a new file needs none).
  const HashSet& BatchCategories() {
    if (!categoriesMade_) {
      for (std::size_t i = 0; i < accepted_.size(); ++i)
        if (!SameCategoryAsBefore(accepted_, i)) categories_.Insert(CategoryHash(accepted_[i]->category));
      categoriesMade_ = true;
    }
    return categories_;
  }
  HashSet categories_;
  bool categoriesMade_ = false;
  // An open-addressed table of eight-byte slots: the high half of each
  // entry's hash (its low bits are the slot) beside the number of what it
  // holds, plus one (0: empty). A large batch's table is mostly out of the
  // cache, so the smaller it is, the fewer probes miss.
  struct Slot {
    std::uint32_t tag = 0;
    std::uint32_t held = 0;
  };
  static std::uint32_t Tag(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 32); }

  std::vector<Slot> table_;
  std::size_t filled_ = 0;  // slots in use
  std::vector<Held> held_;  // the file's records the table holds
  // The batch's bookmarks' hashes, as the table has them.
  std::vector<std::uint64_t> hashes_;
};

// Whether "?>>", ">>>>", "Links-" or "-Links-" (in any letter case) may run
// across the line end between a line ending in `a` and the next non-empty
// line, beginning with `b`: a marker that does has two of its neighbouring
// characters there, one each side. A file whose lines never do is joined
// and re-broken along its own lines (see LaidOutOnLines). Only the pairs a
// marker holds count: the divider followed by a category starting with
// "S", say, is no such pair.
bool MayRunAcross(char a, char b) {
  if (b == '>') return a == '>' || a == '?';
  // Called for every line of the file: the pairs are compared as two bytes
  // each, with no string made or measured.
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  const char x = lower(a), y = lower(b);
  constexpr std::string_view kLinks = "-links-";
  for (std::size_t k = 0; k + 1 < kLinks.size(); ++k)
    if (x == kLinks[k] && y == kLinks[k + 1]) return true;
  return false;
}

// What the walk over the file's lines learns besides its category lines.
struct FileLines {
  bool mayRunAcross = false;  // whether a marker may run across a line end
  std::size_t nonEmpty = 0;   // how many of its lines are not empty
};

// The CRs of the 64 bytes at `p`, of which `left` are there, one bit a byte.
std::uint64_t CrsAt(const char* p, std::size_t left) {
  std::uint64_t bits = 0;
#if defined(__SSE2__)
  if (left >= 64) {
    const __m128i cr = _mm_set1_epi8('\r');
    for (int i = 0; i < 4; ++i) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
      bits |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, cr))))
              << (16 * i);
    }
    return bits;
  }
#endif
  const std::size_t n = left < 64 ? left : 64;
  for (std::size_t i = 0; i < n; ++i) bits |= static_cast<std::uint64_t>(p[i] == '\r') << i;
  return bits;
}

// Exactly the lines of ForEachLine, with the line ends found 64 bytes at a
// time instead of a search called for each line: the batch walks every line
// of the file.
template <class Visit>
void ForEachLineInBlocks(std::string_view bytes, Visit&& visit) {
  const char* const data = bytes.data();
  const std::size_t size = bytes.size();
  std::size_t block = 0;
  std::uint64_t crs = size == 0 ? 0 : CrsAt(data, size);
  // The first CR at or after `from` (size for none).
  const auto nextCr = [&](std::size_t from) {
    for (;;) {
      if (from >= size) return size;
      if (from >= block + 64) {
        block = from & ~std::size_t{63};
        crs = CrsAt(data + block, size - block);
      }
      const std::uint64_t ahead = crs & (~std::uint64_t{0} << (from - block));
      if (ahead != 0) return block + static_cast<std::size_t>(std::countr_zero(ahead));
      from = block + 64;
    }
  };
  std::size_t start = 0;
  while (start < size) {
    const std::size_t end = nextCr(start);
    visit(std::string_view(data + start, end - start));
    start = end + 1;
    if (start < size && data[start] == '\n') ++start;
  }
}

// The category lines of the file, and in the same walk the addresses the
// batch's categories hold (when `held`) and the shape of its lines.
FileLines CollectCategoryLines(std::string_view bytes, CategorySet& set, AddressesHeld* held) {
  char last = 0;
  FileLines lines;
  ForEachLineInBlocks(bytes, [&](std::string_view line) {
    CollectCategoryLine(line, set);
    if (held) held->See(line);
    if (line.empty()) return;
    lines.mayRunAcross = lines.mayRunAcross || (lines.nonEmpty > 0 && MayRunAcross(last, line.front()));
    last = line.back();
    ++lines.nonEmpty;
  });
  return lines;
}

// The last byte of the joined text of `bytes`: the last one before its
// closing line ends (0 for none).
char LastJoinedByte(std::string_view bytes) {
  std::size_t end = bytes.size();
  while (end > 0) {
    if (end >= 2 && bytes[end - 2] == '\r' && bytes[end - 1] == '\n') {
      end -= 2;
    } else if (bytes[end - 1] == '\r') {
      --end;
    } else {
      return bytes[end - 1];
    }
  }
  return 0;
}

bool EndsWithLineEnd(std::string_view bytes) {
  return !bytes.empty() && (bytes.back() == '\r' || bytes.ends_with(kCrLf));
}

// An existing category: the record goes at the end, on a line of its own.
void AppendRecord(std::string& bytes, const RecordView& record) {
  if (!bytes.empty() && !EndsWithLineEnd(bytes)) bytes += kCrLf;
  AppendRecordLine(bytes, record);
  bytes += kCrLf;
}

// A new category's record, where the re-break of the text in front of it
// leaves it: three line ends before it, two after.
void AppendNewCategoryRecord(std::string& out, const RecordView& record) {
  out += kCrLf;
  out += kCrLf;
  out += kCrLf;
  AppendRecordLine(out, record);
  out += kCrLf;
  out += kCrLf;
}

// A new category, on the whole file: the category line goes in front of all
// others, after whatever stood before an empty-file line ("-Links-"), then
// the rest re-broken with the divider among it, then the record. A zero-byte
// (or blank) file reads like a new file's "-Links-", so the records still
// follow a divider.
struct NewCategorySpot {
  std::size_t headEnd;    // the end of what stood before the empty-file line
  std::size_t tailStart;  // where the rest begins: the divider, or the whole text
};

// Joins the file's lines and finds where a new category's line goes. From
// the empty-file line only its leading "-" is dropped, which turns it into
// the divider.
NewCategorySpot JoinForNewCategory(std::string& bytes) {
  JoinLinesInPlace(bytes);
  if (bytes.empty()) bytes = kEmptyFileLine;
  const std::size_t at = IFind(bytes, kEmptyFileLine);
  return {(at != npos && at > 0) ? at : 0, at == npos ? 0 : at + 1};
}

void AddToNewCategory(std::string& bytes, const RecordView& record, FileEncoding encoding) {
  const auto [headEnd, tailStart] = JoinForNewCategory(bytes);
  RebreakInPlace(bytes, tailStart, encoding);
  std::string categoryLine(kCrLf);
  categoryLine += record.category;
  categoryLine += kCategoryMark;
  categoryLine += kCrLf;
  bytes.replace(headEnd, tailStart - headEnd, categoryLine);
  AppendNewCategoryRecord(bytes, record);
}

// The category lines of Rebreak(joined), without building it; the first
// `skip` bytes are not looked at (a prefix that is not part of the text
// asked about).
void CollectRebrokenCategoryLines(std::string_view joined, FileEncoding encoding, CategorySet& set,
                                  std::size_t skip = 0) {
  std::size_t start = 0;
  for (const std::size_t point : RebreakPoints(joined, encoding)) {
    if (start >= skip) CollectCategoryLine(joined.substr(start, point - start), set);
    start = point;
  }
  if (start < joined.size() && start >= skip) CollectCategoryLine(joined.substr(start), set);
}

// After a file's first new category, every further add works on text of one
// shape: the joined text J begins with whatever stood before an empty-file
// line and the new category line, ends with a record, and holds no
// "-Links-". A new category's add then leaves
//   CR LF, c "?>>", CR LF, Rebreak(J), three CR LF, record, two CR LF
// whose joined text is c "?>>" + J + record; an existing category's add
// leaves J + record. So the file after any number of them needs only the
// joined text before the last new category, kept here as its parts, and one
// re-break at the end.
//
// Which categories have a line follows from J alone: after the first new
// category, the lines of the file it wrote; after the second, those of a
// re-break of J; from the third on, those of a re-break of J behind a
// category line (which settles the "?>>" pass the way any category line in
// front does, and differs from the second only for a J that starts with
// "?" or ">"); plus the new categories themselves. Records appended at the
// end never make a category line.
class LaterAdds {
 public:
  // `joined`: J; [tailBegin, tailEnd) the part of it that the first new
  // category's add re-broke; `first` that add's record, the end of J.
  LaterAdds(std::string joined, std::size_t headEnd, std::size_t tailBegin, std::size_t tailEnd,
            const RecordView& first, CategorySet afterFirst, FileEncoding encoding)
      : encoding_(encoding),
        joined_(std::move(joined)),
        headEnd_(headEnd),
        tailBegin_(tailBegin),
        tailEnd_(tailEnd),
        first_(first),
        afterFirst_(std::move(afterFirst)) {
    if (RebreaksAlike()) behindNothing_ = afterFirst_;
  }

  bool Exists(const std::string& folded) {
    if (newCategories_.empty()) return afterFirst_.count(folded) > 0;
    if (added_.count(folded)) return true;
    if (!behindNothing_) {
      behindNothing_.emplace();
      CollectRebrokenCategoryLines(joined_, encoding_, *behindNothing_);
    }
    if (newCategories_.size() == 1) return behindNothing_->count(folded) > 0;
    if (!behindCategory_) {
      if (!joined_.empty() && (joined_.front() == '?' || joined_.front() == '>')) {
        behindCategory_.emplace();
        const std::string prefix = "x" + std::string(kCategoryMark);
        CollectRebrokenCategoryLines(prefix + joined_, encoding_, *behindCategory_, prefix.size());
      } else {
        behindCategory_ = behindNothing_;
      }
    }
    return behindCategory_->count(folded) > 0;
  }

  // `folded`: the record's category as Exists was asked about it.
  void Add(const RecordView& record, const std::string& folded, bool newCategory) {
    if (newCategory) {
      newCategories_.push_back(records_.size());
      added_.insert(folded);
    }
    records_.push_back(&record);
  }

  // A record whose category is known to exist, with no lookup.
  void AddToExisting(const RecordView& record) { records_.push_back(&record); }

  const std::string& Joined() const { return joined_; }

  std::string Finish() {
    // What the records and the new categories' lines add: each record a
    // line, each new category a line, each with its line end. The
    // reservation is the file's size give or take the re-break's line ends:
    // a large import reserves no more than it writes.
    std::size_t grows = RecordLineSize(first_) + kCrLf.size();
    for (const RecordView* r : records_) grows += RecordLineSize(*r) + kCrLf.size();
    for (const std::size_t k : newCategories_)
      grows += records_[k]->category.size() + kCategoryMark.size() + kCrLf.size();
    std::string out;
    if (newCategories_.empty()) {
      // The first new category's file, then the records after it.
      const std::string_view joined(joined_);
      out.reserve(joined.size() + joined.size() / 16 + grows + 64);
      out += joined.substr(0, headEnd_);
      out += kCrLf;
      out += joined.substr(headEnd_, tailBegin_ - headEnd_);
      out += kCrLf;
      const std::size_t from = out.size();
      out += joined.substr(tailBegin_, tailEnd_ - tailBegin_);
      RebreakInPlace(out, from, encoding_);
      AppendNewCategoryRecord(out, first_);
      for (const RecordView* record : records_) AppendRecord(out, *record);
      return out;
    }
    // The joined text before the last new category is built where the file
    // will stand, behind that category's line, and re-broken there.
    const std::size_t last = newCategories_.back();
    out.reserve(joined_.size() + joined_.size() / 8 + grows + 64);
    out += kCrLf;
    out += records_[last]->category;
    out += kCategoryMark;
    out += kCrLf;
    const std::size_t from = out.size();
    for (std::size_t k = newCategories_.size() - 1; k-- > 0;) {
      out += records_[newCategories_[k]]->category;
      out += kCategoryMark;
    }
    out += joined_;
    std::string().swap(joined_);
    // The records up to the last new category are re-broken with the text
    // in front of them. Accepted records hold no "?>>" and no "Links-", so
    // only the ">>>>" pass can break among them, and when each ends in its
    // add date that pass breaks exactly after each terminator, or after
    // none: the text in front is re-broken alone, knowing what follows, and
    // the records are laid out in their final place instead of being moved
    // by the re-break.
    bool datedRecords = true;
    std::size_t recordBytes = 0;
    for (std::size_t i = 0; i < last; ++i) {
      datedRecords = datedRecords && !records_[i]->addDate.empty();
      recordBytes += RecordLineSize(*records_[i]);
    }
    if (datedRecords && last > 0) {
      const TerminatorPass pass = RebreakInPlaceAhead(out, from, recordBytes, encoding_);
      // Undecided: the first terminator decides; it breaks when at least
      // two characters follow it, so when another record does.
      const bool breaks = pass == TerminatorPass::On || (pass == TerminatorPass::Undecided && last > 1);
      for (std::size_t i = 0; i < last; ++i) {
        AppendRecordLine(out, *records_[i]);
        if (breaks) out += kCrLf;
      }
    } else {
      for (std::size_t i = 0; i < last; ++i) AppendRecordLine(out, *records_[i]);
      RebreakInPlace(out, from, encoding_);
    }
    AppendNewCategoryRecord(out, *records_[last]);
    for (std::size_t i = last + 1; i < records_.size(); ++i) AppendRecord(out, *records_[i]);
    return out;
  }

 private:
  // Whether a re-break of J gives the lines the first new category's file
  // has. J is then that category's line, the tail, and its record, and each
  // of the three passes must decide the same on the tail alone as behind the
  // category line with the record after it. A pass is decided by its first
  // occurrence that counts, which must be followed by two more characters:
  // so the first occurrence of each marker must count in both (not at the
  // tail's start, not a ">>>>" that a "?>>" break cuts) and end two
  // characters before the tail does. The tail's first character must not
  // continue the category line's "?>>" into another marker.
  bool RebreaksAlike() const {
    if (headEnd_ != 0 || tailBegin_ == tailEnd_) return false;
    const std::string_view tail = std::string_view(joined_).substr(tailBegin_, tailEnd_ - tailBegin_);
    if (tail.front() == '?' || tail.front() == '>') return false;
    for (const std::string_view marker : {kCategoryMark, kTerminator, kDivider}) {
      const std::size_t at = IFind(tail, marker);
      if (at == npos) continue;
      if (at == 0 || !TwoCharactersFollow(tail, at + marker.size(), encoding_)) return false;
      if (marker == kTerminator && tail[at - 1] == '?') return false;
    }
    return true;
  }

  FileEncoding encoding_;
  std::string joined_;
  std::size_t headEnd_, tailBegin_, tailEnd_;
  const RecordView& first_;
  CategorySet afterFirst_;
  std::optional<CategorySet> behindNothing_, behindCategory_;
  CategorySet added_;
  std::vector<std::size_t> newCategories_;  // indexes into records_
  std::vector<const RecordView*> records_;
};

// One by one, each new category's line goes in front of the one before it.
// A batch puts them back in its own order: the file then starts with an
// empty line and the batch's category lines, last first, which are turned
// round in place (same bytes, other order). A file of another shape (text
// before an empty-file line, which a new category went behind) keeps the
// order of the adds one by one.
std::string CategoryBlock(const std::vector<std::string_view>& categories, bool lastFirst) {
  std::string block(kCrLf);
  for (std::size_t k = 0; k < categories.size(); ++k) {
    block += categories[lastFirst ? categories.size() - 1 - k : k];
    block += kCategoryMark;
    block += kCrLf;
  }
  return block;
}

void PutInBatchOrder(std::string& bytes, const std::vector<std::string_view>& created) {
  if (!bytes.starts_with(CategoryBlock(created, true))) return;
  const std::string inOrder = CategoryBlock(created, false);
  std::copy(inOrder.begin(), inOrder.end(), bytes.begin());
}

// Rebreak(JoinedText(text)) appended to `out`, from `text` itself: `points`
// are RebreakPoints of the joined text, each as the place in `text` its
// marker ends, which holds when no marker runs across a line end. The runs
// of lines whose ends stand where the re-break puts one go out as they are.
// `linesKept` tells whether every line of the result is one whole line of
// `text` (none cut, none joined to the next).
void AppendRebrokenLines(std::string& out, std::string_view text, const std::vector<std::size_t>& points,
                         bool& linesKept) {
  const char* const data = text.data();
  const std::size_t size = text.size();
  linesKept = true;
  std::size_t pending = 0;  // the start of what is still to go out
  const auto flush = [&](std::size_t to) {
    out.append(data + pending, to - pending);
    pending = to;
  };
  std::size_t k = 0;
  std::size_t start = 0;
  while (start < size) {
    const void* cr = std::memchr(data + start, '\r', size - start);
    const std::size_t end = cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - data) : size;
    for (; k < points.size() && points[k] < end; ++k) {
      flush(points[k]);
      out += kCrLf;
      linesKept = false;
    }
    std::size_t breaks = 0;
    for (; k < points.size() && points[k] == end; ++k) ++breaks;
    std::size_t next = end == size ? size : end + 1;
    if (next < size && data[end] == '\r' && data[next] == '\n') ++next;
    if (breaks == 0 && end > start && end < size) linesKept = false;
    if (!(breaks == 1 && next - end == kCrLf.size())) {
      flush(end);
      for (std::size_t b = 0; b < breaks; ++b) out += kCrLf;
      pending = next;
    }
    start = next;
  }
  flush(size);
}

// AppendRebrokenLines of `text`, whose first `lead` bytes are line ends,
// made from the re-break points as the scan finds them, where the points
// show that each line that is not empty ends at one of them and holds no
// other: each point stands at a line end (or the text's end), none twice,
// one per such line. The result is then those lines, each with a CR LF, the
// empty ones left out, found without a search for the line ends; and it is
// copied a stretch at a time, while the scan has it in the cache.
class KeptLines {
 public:
  KeptLines(std::string& out, std::string_view text, std::size_t lead)
      : out_(out), data_(text.data()), size_(text.size()), pending_(lead), after_(lead) {}

  // The next point, in order.
  void Point(std::size_t point) {
    if (!kept_) return;
    if (point < after_ || (point < size_ && data_[point] != '\r')) {
      kept_ = false;
      return;
    }
    ++points_;
    if (point + 1 < size_ && data_[point + 1] == '\n') {
      after_ = point + 2;
      if (after_ - pending_ >= kStretch) Flush(after_);
    } else {
      // A lone CR, or the text's end: the line gets its CR LF.
      Flush(point);
      out_ += kCrLf;
      after_ = point == size_ ? size_ : point + 1;
      pending_ = after_;
    }
    // Empty lines go.
    if (after_ < size_ && data_[after_] == '\r') {
      Flush(after_);
      while (after_ < size_ && data_[after_] == '\r') after_ += after_ + 1 < size_ && data_[after_ + 1] == '\n' ? 2 : 1;
      pending_ = after_;
    }
  }

  // After the last point: true, with the rest copied, when the points held
  // as they must for `nonEmpty` lines that are not empty; false, with `out`
  // to be cut back by the caller, when they did not.
  bool Finish(std::size_t nonEmpty) {
    if (!kept_ || points_ != nonEmpty) return false;
    Flush(size_);
    return true;
  }

 private:
  static constexpr std::size_t kStretch = std::size_t{1} << 16;
  void Flush(std::size_t to) {
    out_.append(data_ + pending_, to - pending_);
    pending_ = to;
  }

  std::string& out_;
  const char* data_;
  std::size_t size_;
  std::size_t pending_;  // the start of what is still to go out
  std::size_t after_;    // where the line after the last point starts
  std::size_t points_ = 0;
  bool kept_ = true;
};

// An empty-file line: every "Links-" gets a point once the divider pass is
// on, so one with a "-" before it in the joined text is found there. (The
// pass cannot be off when a layout on the file's lines asks: see `alike` in
// LaidOutOnLines; and without any "Links-" there is none.)
bool EndsEmptyFileLine(std::string_view text, std::size_t lead, std::size_t point) {
  return point >= lead + kDivider.size() && IEquals(text.substr(point - kDivider.size(), kDivider.size()), kDivider) &&
         LastJoinedByte(text.substr(0, point - kDivider.size())) == '-';
}

// Whether two bytes of the joined text of `text` stand after `end`.
bool TwoJoinedFollow(std::string_view text, std::size_t end) {
  int found = 0;
  for (std::size_t i = end; i < text.size() && found < 2; ++i) {
    if (text[i] == '\r' || (text[i] == '\n' && i > 0 && text[i - 1] == '\r')) continue;
    ++found;
  }
  return found >= 2;
}

// The adds from the first new category on (accepted[i]), laid out on the
// file's lines instead of its joined text, when that gives the same bytes:
// a UTF-8 file in which no marker runs across a line end
// (`lines.mayRunAcross` false), so that the re-break's points are found on the
// text as it is; no empty-file line; and, for a batch with more than one
// new category, the re-break decided alike behind the new category lines
// (as LaterAdds::RebreaksAlike asks) with dated records. `categories`: the
// file's category lines, which are those of its re-break when each of its
// lines stays whole. False, with `bytes` and `created` untouched, when it
// does not apply: the caller then joins the text.
bool LaidOutOnLines(std::string& bytes, const Accepted& accepted, std::size_t i, FileEncoding encoding,
                    const CategorySet& categories, FileLines lines, std::vector<std::string_view>& created) {
  if (encoding != FileEncoding::Utf8 || lines.mayRunAcross) return false;
  const RecordView& first = *accepted[i];
  const std::string_view text(bytes);
  // The joined text starts after the file's leading line ends.
  std::size_t lead = 0;
  while (lead < text.size() && (text[lead] == '\r' || (text[lead] == '\n' && lead > 0 && text[lead - 1] == '\r')))
    ++lead;
  const std::string_view body = text.substr(lead);
  if (body.empty() || body.front() == '?' || body.front() == '>') return false;
  // What follows the joined text is the first new category's record.
  if (MayRunAcross(LastJoinedByte(text), first.category.front())) return false;
  // How each pass is decided on the joined text alone and behind the new
  // category lines with records after it: alike when its first occurrence
  // counts and two bytes follow it.
  bool alike = true;
  bool terminators = false;
  for (const std::string_view marker : {kCategoryMark, kTerminator, kDivider}) {
    const std::size_t at = IFind(body, marker);
    if (at == npos) continue;
    if (marker == kTerminator) terminators = true;
    if (at == 0 || !TwoJoinedFollow(body, at + marker.size()) || (marker == kTerminator && body[at - 1] == '?'))
      alike = false;
  }
  if (!alike) return false;

  // Which of the later bookmarks make new categories.
  std::vector<std::size_t> fresh;  // indexes into accepted
  {
    CategorySet added;
    std::string folded;
    const std::string firstFolded = LowerAscii(first.category);
    for (std::size_t k = i + 1; k < accepted.size(); ++k) {
      if (SameCategoryAsBefore(accepted, k)) continue;
      const std::string& key = Folded(folded, accepted[k]->category);
      if (key == firstFolded || categories.count(key) || added.count(key)) continue;
      added.insert(key);
      fresh.push_back(k);
    }
  }
  if (!fresh.empty()) {
    if (!alike || !terminators || first.category.front() == '?') return false;
    for (std::size_t k = i; k < accepted.size(); ++k)
      if (accepted[k]->addDate.empty()) return false;
  }

  std::size_t grows = 0;
  for (std::size_t k = i; k < accepted.size(); ++k)
    grows += RecordLineSize(*accepted[k]) + accepted[k]->category.size() + kCategoryMark.size() + 4 * kCrLf.size();
  std::string out;
  out.reserve(text.size() + grows + 64);
  out += kCrLf;
  if (fresh.empty()) {
    out += first.category;
    out += kCategoryMark;
    out += kCrLf;
  } else {
    out += accepted[fresh.back()]->category;
    out += kCategoryMark;
    out += kCrLf;
    for (std::size_t f = fresh.size() - 1; f-- > 0;) {
      out += accepted[fresh[f]]->category;
      out += kCategoryMark;
      out += kCrLf;
    }
    out += first.category;
    out += kCategoryMark;
    out += kCrLf;
  }
  // The re-break's points are used as the scan finds them, and the file's
  // lines copied behind it; where they show lines cut or joined, the text
  // is laid out again from all of them.
  const std::size_t from = out.size();
  KeptLines kept(out, text, lead);
  bool emptyFileLine = false;
  auto onPoint = [&](std::size_t inBody) {
    const std::size_t point = inBody + lead;
    if (EndsEmptyFileLine(text, lead, point)) emptyFileLine = true;
    kept.Point(point);
  };
  ForEachRebreakPoint(body, encoding, onPoint);
  if (emptyFileLine) return false;
  bool linesKept = true;
  if (!kept.Finish(lines.nonEmpty)) {
    out.resize(from);
    std::vector<std::size_t> points = RebreakPoints(body, encoding);
    for (std::size_t& point : points) point += lead;
    AppendRebrokenLines(out, text, points, linesKept);
  }
  // The categories that exist follow from the file's lines only when the
  // re-break kept each of them.
  if (!linesKept && i + 1 < accepted.size()) return false;
  if (fresh.empty()) {
    AppendNewCategoryRecord(out, first);
    for (std::size_t k = i + 1; k < accepted.size(); ++k) AppendRecord(out, *accepted[k]);
  } else {
    // Every record up to the last new category's ends in its add date, so
    // the terminator pass, on, breaks after each.
    const std::size_t last = fresh.back();
    for (std::size_t k = i; k < last; ++k) {
      AppendRecordLine(out, *accepted[k]);
      out += kCrLf;
    }
    AppendNewCategoryRecord(out, *accepted[last]);
    for (std::size_t k = last + 1; k < accepted.size(); ++k) AppendRecord(out, *accepted[k]);
  }
  created.push_back(first.category);
  for (const std::size_t k : fresh) created.push_back(accepted[k]->category);
  bytes = std::move(out);
  return true;
}

void AddAccepted(std::string& bytes, const Accepted& accepted, FileEncoding encoding, CategorySet categories,
                 FileLines lines, std::vector<std::string_view>& created);

// The layout of the accepted bookmarks, in order, onto the file's text;
// `categories`: the file's category lines, `lines` the shape of its lines
// (CollectCategoryLines).
void AddAccepted(std::string& bytes, const Accepted& accepted, FileEncoding encoding, CategorySet categories,
                 FileLines lines) {
  std::vector<std::string_view> created;
  AddAccepted(bytes, accepted, encoding, std::move(categories), lines, created);
  if (created.size() > 1) PutInBatchOrder(bytes, created);
}

// The same adds one after the other; `created` gets the new categories in
// the order they were made.
void AddAccepted(std::string& bytes, const Accepted& accepted, FileEncoding encoding, CategorySet categories,
                 FileLines lines, std::vector<std::string_view>& created) {
  std::string folded;
  std::size_t i = 0;
  // The records appended below start after the file's last line.
  if (!accepted.empty() && MayRunAcross(LastJoinedByte(bytes), accepted[0]->category.front()))
    lines.mayRunAcross = true;
  // Until the first new category the file only grows at its end.
  for (; i < accepted.size(); ++i) {
    const RecordView& record = *accepted[i];
    if (!SameCategoryAsBefore(accepted, i) && !categories.count(Folded(folded, record.category))) break;
    AppendRecord(bytes, record);
  }
  if (i == accepted.size()) return;
  // Each record appended is one line more.
  lines.nonEmpty += i;
  if (LaidOutOnLines(bytes, accepted, i, encoding, categories, lines, created)) return;
  if (i + 1 == accepted.size()) {
    AddToNewCategory(bytes, *accepted[i], encoding);
    return;
  }

  // The first new category, with more bookmarks to follow: its file is kept
  // as its joined text (see LaterAdds).
  const RecordView& first = *accepted[i++];
  created.push_back(first.category);
  const auto [headEnd, tailStart] = JoinForNewCategory(bytes);
  categories.clear();
  // The head is one line of the file written; the tail is re-broken.
  if (headEnd > 0) CollectCategoryLine(std::string_view(bytes).substr(0, headEnd), categories);
  categories.insert(LowerAscii(first.category));
  CollectRebrokenCategoryLines(std::string_view(bytes).substr(tailStart), encoding, categories);
  std::string categoryLine(first.category);
  categoryLine += kCategoryMark;
  bytes.replace(headEnd, tailStart - headEnd, categoryLine);
  const std::size_t tailBegin = headEnd + categoryLine.size();
  const std::size_t tailEnd = bytes.size();
  AppendRecordLine(bytes, first);
  LaterAdds later(std::move(bytes), headEnd, tailBegin, tailEnd, first, std::move(categories), encoding);

  if (IContains(later.Joined(), kEmptyFileLine)) {
    // A text of another shape (an empty-file line left inside it): each add
    // is made on the whole text, as it would be on its own.
    bytes = later.Finish();
    categories.clear();
    CollectCategoryLines(bytes, categories);
    for (; i < accepted.size(); ++i) {
      const RecordView& record = *accepted[i];
      if (categories.count(Folded(folded, record.category))) {
        AppendRecord(bytes, record);
      } else {
        AddToNewCategory(bytes, record, encoding);
        created.push_back(record.category);
        categories.clear();
        CollectCategoryLines(bytes, categories);
      }
    }
    return;
  }
  for (; i < accepted.size(); ++i) {
    const RecordView& record = *accepted[i];
    if (SameCategoryAsBefore(accepted, i)) {
      later.AddToExisting(record);
      continue;
    }
    const std::string& key = Folded(folded, record.category);
    const bool isNew = !later.Exists(key);
    if (isNew) created.push_back(record.category);
    later.Add(record, key, isNew);
  }
  bytes = later.Finish();
}

// "Name <address>": how a summary names a bookmark.
std::string Describe(const RecordView& r) {
  std::string what(r.name);
  what += " <";
  what += r.address;
  what += ">";
  return what;
}

// A note of the summary, with the number of the bookmark it is about: the
// notes of the screening and those of the later checks are put back in
// the batch's order.
using NumberedNotes = std::vector<std::pair<std::size_t, BatchNote>>;

// Tells bookmark `number`'s outcome by the format's rules (the outcomes
// stand ready, each Added) and notes a refused or incomplete one; true when
// it goes on to the checks against the file.
bool Screened(BatchResult& result, NumberedNotes& notes, std::size_t number, const RecordView& bookmark,
              std::optional<std::string> refusal, bool incomplete, bool changed) {
  AddOutcome& outcome = result.outcomes[number];
  if (refusal) {
    notes.push_back({number, {Describe(bookmark), *refusal}});
    outcome = {AddStatus::Refused, std::move(*refusal)};
    return false;
  }
  if (incomplete) {
    notes.push_back({number, {Describe(bookmark), kIncompleteReason}});
    outcome = {AddStatus::Skipped, {}};
    return false;
  }
  outcome.changed = changed;
  return true;
}

// The screened bookmarks checked against the file and laid out onto it.
// `numbers`: each one's place in the batch. The file is walked once, for
// its category lines and, unless duplicates are kept, the addresses the
// batch's categories hold. Unless duplicates are kept, `heldHashes` are the
// bookmarks' HeldHash and `sketch` that of their categories.
void AddScreened(std::string& bytes, BatchResult& result, NumberedNotes screeningNotes, Accepted& screened,
                 const std::vector<std::size_t>& numbers, std::vector<std::uint64_t> heldHashes,
                 const CategorySketch& sketch, const BatchRules& rules) {
  std::optional<AddressesHeld> held;
  if (rules.duplicates == DuplicateRule::Skip && !screened.empty()) held.emplace(screened, sketch);
  CategorySet categories;
  const FileLines lines =
      screened.empty() ? FileLines{} : CollectCategoryLines(bytes, categories, held ? &*held : nullptr);
  const std::vector<bool> there = held ? held->AlreadyThere(std::move(heldHashes)) : std::vector<bool>(screened.size());
  // Its table is let go before the layout, which can have the memory.
  held.reset();
  NumberedNotes later;
  std::size_t kept = 0;
  for (std::size_t k = 0; k < screened.size(); ++k) {
    const RecordView& bookmark = *screened[k];
    AddOutcome& outcome = result.outcomes[numbers[k]];
    if (there[k]) {
      outcome = {AddStatus::AlreadyThere, kAlreadyThereReason + std::string(bookmark.category)};
      later.push_back({numbers[k], {Describe(bookmark), outcome.reason}});
      ++result.alreadyThere;
      continue;
    }
    ++result.added;
    if (outcome.changed) {
      ++result.changed;
      later.push_back({numbers[k], {Describe(bookmark), kChangedReason}});
    }
    screened[kept++] = &bookmark;
  }
  screened.resize(kept);
  result.notes.reserve(screeningNotes.size() + later.size());
  std::size_t a = 0, b = 0;
  while (a < screeningNotes.size() || b < later.size()) {
    const bool fromScreening =
        b == later.size() || (a < screeningNotes.size() && screeningNotes[a].first < later[b].first);
    result.notes.push_back(std::move(fromScreening ? screeningNotes[a++].second : later[b++].second));
  }
  if (screened.empty()) return;
  result.status = BatchStatus::Written;
  AddAccepted(bytes, screened, rules.encoding, std::move(categories), lines);
}

bool IsIncomplete(const RecordView& r) { return r.category.empty() || r.name.empty() || r.address.empty(); }

// `text` with every ">" replaced by `by`, or nullopt when it holds none.
std::optional<std::string> Replaced(std::string_view text, std::string_view by) {
  std::size_t at = text.find('>');
  if (at == npos) return std::nullopt;
  std::string out;
  out.reserve(text.size() + 8);
  std::size_t from = 0;
  for (; at != npos; at = text.find('>', from)) {
    out.append(text, from, at - from);
    out += by;
    from = at + 1;
  }
  out.append(text, from);
  return out;
}

// The ">" of another program's text replaced in the category, name,
// address and description; the dates stay as they came (they are ours, and
// refused if they hold one). True when anything changed.
template <class Put>
bool StandInForGreaterThan(const std::array<std::string_view, 4>& fields, Put&& put) {
  bool any = false;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (auto text = Replaced(fields[i], i == 2 ? kGreaterThanInAddress : kGreaterThanInText)) {
      put(i, std::move(*text));
      any = true;
    }
  }
  return any;
}

bool StandInForGreaterThan(Record& r) {
  std::string* const fields[] = {&r.category, &r.name, &r.address, &r.description};
  return StandInForGreaterThan({r.category, r.name, r.address, r.description},
                               [&](std::size_t i, std::string text) { *fields[i] = std::move(text); });
}

bool StandInForGreaterThan(RecordView& r, std::deque<std::string>& texts) {
  std::string_view* const fields[] = {&r.category, &r.name, &r.address, &r.description};
  return StandInForGreaterThan({r.category, r.name, r.address, r.description}, [&](std::size_t i, std::string text) {
    *fields[i] = texts.emplace_back(std::move(text));
  });
}

bool FitsWindows1252(const RecordView& r) {
  for (const std::string_view field : {r.category, r.name, r.address, r.description, r.lastVisit, r.addDate})
    if (!linkshelf::FitsWindows1252(field)) return false;
  return true;
}

// The rules after the format's: another program's ">" replaced, and the
// code page of a Windows-1252 file. `view()`: the bookmark as it stands
// now; `rescreen()` checks it again after a change.
template <class View, class StandIn, class Rescreen>
std::optional<std::string> ApplyRules(std::optional<std::string> refusal, const BatchRules& rules, bool& changed,
                                      View&& view, StandIn&& standIn, Rescreen&& rescreen) {
  if (refusal && rules.source == BatchSource::Outside && *refusal == kDisallowedCharacterMessage && standIn()) {
    changed = true;
    refusal = rescreen();
  }
  if (!refusal && rules.encoding == FileEncoding::Windows1252 && !FitsWindows1252(view()))
    refusal = std::string(kCodePageRefusal);
  return refusal;
}

// Whether a bookmark goes in as it stands: complete, nothing in it to
// flatten, replace or refuse, and within the file's code page.
bool GoesInAsItStands(const RecordView& bookmark, const BatchRules& rules) {
  return !IsIncomplete(bookmark) && PassesScreening(bookmark) &&
         (rules.encoding != FileEncoding::Windows1252 || FitsWindows1252(bookmark));
}

// For each bookmark, whether it goes in as it stands and (when duplicates
// are skipped) its HeldHash, with the sketch of every bookmark's category:
// what costs most in screening a large batch, and depends on nothing but
// the bookmark, so the pool's threads share it piece by piece. The results
// are the same however many threads took part.
void LookAtEach(const std::vector<RecordView>& bookmarks, const BatchRules& rules, std::vector<unsigned char>& plain,
                std::vector<std::uint64_t>& hashes, CategorySketch& sketch) {
  const bool hash = rules.duplicates == DuplicateRule::Skip;
  plain.resize(bookmarks.size());
  if (hash) hashes.resize(bookmarks.size());
  const auto look = [&](std::size_t from, std::size_t to, CategorySketch& into) {
    std::string_view category;
    std::uint64_t categoryHash = 0;
    for (std::size_t i = from; i < to; ++i) {
      const RecordView& bookmark = bookmarks[i];
      plain[i] = GoesInAsItStands(bookmark, rules);
      if (!hash) continue;
      // An importer's bookmarks of one folder view one text.
      if (bookmark.category.data() != category.data() || bookmark.category.size() != category.size() || i == from) {
        category = bookmark.category;
        categoryHash = CategoryHash(category);
        into.Add(category);
      }
      hashes[i] = HeldHash(AddressHash(bookmark.address), categoryHash);
    }
  };
  // A piece takes a few hundred microseconds: enough to be worth handing to
  // a thread that has to be woken.
  constexpr std::size_t kPiece = 4096;
  const std::size_t pieces = (bookmarks.size() + kPiece - 1) / kPiece;
  if (pieces < 2) return look(0, bookmarks.size(), sketch);
  std::mutex merging;
  WorkPool::Shared().ForEach(pieces, [&](std::size_t piece, std::string&) {
    CategorySketch own;
    look(piece * kPiece, std::min(bookmarks.size(), (piece + 1) * kPiece), own);
    if (!hash) return;
    const std::lock_guard lock(merging);
    sketch |= own;
  });
}

}  // namespace

BatchResult AddBookmarksToText(std::string& bytes, const std::vector<Record>& bookmarks, const BatchRules& rules) {
  // As views: only a bookmark whose text the rules change is copied.
  std::vector<RecordView> views;
  views.reserve(bookmarks.size());
  for (const Record& record : bookmarks) views.push_back(ViewOf(record));
  return AddBookmarksToText(bytes, views, rules);
}

BatchResult AddBookmarksToText(std::string& bytes, std::vector<Record>&& bookmarks, const BatchRules& rules) {
  BatchResult result;
  result.source = rules.source;
  result.outcomes.resize(bookmarks.size());
  // Reserved whole, so the views never move and the list can point at them.
  std::vector<RecordView> views;
  views.reserve(bookmarks.size());
  Accepted accepted;
  accepted.reserve(bookmarks.size());
  std::vector<std::size_t> numbers;
  numbers.reserve(bookmarks.size());
  NumberedNotes notes;
  const bool skip = rules.duplicates == DuplicateRule::Skip;
  std::vector<std::uint64_t> heldHashes;
  if (skip) heldHashes.reserve(bookmarks.size());
  CategorySketch sketch;
  for (std::size_t i = 0; i < bookmarks.size(); ++i) {
    Record& record = bookmarks[i];
    bool changed = false;
    auto refusal = ApplyRules(
        FlattenAndScreen(record), rules, changed, [&] { return ViewOf(record); },
        [&] { return StandInForGreaterThan(record); }, [&] { return RecordRefusal(record); });
    if (Screened(result, notes, i, ViewOf(record), std::move(refusal), IsIncomplete(record), changed)) {
      numbers.push_back(i);
      accepted.push_back(&views.emplace_back(ViewOf(record)));
      if (!skip) continue;
      heldHashes.push_back(HeldHash(AddressHash(record.address), CategoryHash(record.category)));
      sketch.Add(record.category);
    }
  }
  AddScreened(bytes, result, std::move(notes), accepted, numbers, std::move(heldHashes), sketch, rules);
  return result;
}

BatchResult AddBookmarksToText(std::string& bytes, const std::vector<RecordView>& bookmarks, const BatchRules& rules) {
  BatchResult result;
  result.source = rules.source;
  result.outcomes.resize(bookmarks.size());
  const bool skip = rules.duplicates == DuplicateRule::Skip;
  // Which bookmarks go in as they stand, and their hashes (the accepted
  // ones' are moved to the front below, in order).
  std::vector<unsigned char> plain;
  std::vector<std::uint64_t> heldHashes;
  CategorySketch sketch;
  LookAtEach(bookmarks, rules, plain, heldHashes, sketch);
  // Flattened or replaced texts and the views of them, for the few
  // bookmarks that hold a line break or another program's ">"; every other
  // one is laid out from where it stands.
  std::deque<std::string> texts;
  std::deque<RecordView> changedViews;
  Accepted accepted;
  accepted.reserve(bookmarks.size());
  std::vector<std::size_t> numbers;
  numbers.reserve(bookmarks.size());
  NumberedNotes notes;
  for (std::size_t i = 0; i < bookmarks.size(); ++i) {
    const RecordView& bookmark = bookmarks[i];
    if (plain[i]) {
      if (skip) heldHashes[accepted.size()] = heldHashes[i];
      numbers.push_back(i);
      accepted.push_back(&bookmark);
      continue;
    }
    RecordView view = bookmark;
    const std::size_t before = texts.size();
    bool changed = false;
    auto refusal = ApplyRules(
        FlattenAndScreen(view, texts), rules, changed, [&] { return view; },
        [&] { return StandInForGreaterThan(view, texts); }, [&] { return FlattenAndScreen(view, texts); });
    if (!Screened(result, notes, i, view, std::move(refusal), IsIncomplete(view), changed)) continue;
    if (skip) {
      heldHashes[accepted.size()] = HeldHash(AddressHash(view.address), CategoryHash(view.category));
      sketch.Add(view.category);
    }
    numbers.push_back(i);
    accepted.push_back(texts.size() == before ? &bookmark : &changedViews.emplace_back(view));
  }
  if (skip) heldHashes.resize(accepted.size());
  AddScreened(bytes, result, std::move(notes), accepted, numbers, std::move(heldHashes), sketch, rules);
  return result;
}

namespace {

template <class Bookmarks>
BatchResult AddToFile(const DataFile& file, const Bookmarks& bookmarks, BatchSource source,
                      const BatchProgress& progress, DuplicateRule duplicates = DuplicateRule::Skip) {
  bool closed = false;
  const auto close = [&] {
    if (progress.close && !closed) progress.close();
    closed = true;
  };
  BatchResult result;
  std::string readError;
  std::string written;
  bool cancelled = false;
  // Under the file's lock, on the text as it is now: a change another copy
  // made meanwhile stays.
  const UpdateStatus status = file.Update(
      [&](ReadResult& read) {
        // The rules take the file's own encoding, known once it is read.
        result = AddBookmarksToText(read.bytes, bookmarks, BatchRules{source, file.Encoding(), duplicates});
        if (read.status == ReadStatus::Failed) {
          readError = read.error;
          return false;
        }
        // The last chance to cancel: the write is one atomic rename, so up
        // to here the file is as it was.
        if (progress.goOn && !progress.goOn()) cancelled = true;
        close();
        return !cancelled && result.Written();
      },
      &written);
  close();
  if (status == UpdateStatus::ReadFailed) {
    // Never rebuild a file from nothing because it could not be read.
    if (result.added > 0) {
      file.ReportReadFailure(readError, "Nothing was added.");
      result.status = BatchStatus::ReadFailed;
    } else {
      result.status = BatchStatus::NothingToWrite;
    }
  } else if (status == UpdateStatus::WriteFailed) {
    result.status = BatchStatus::WriteFailed;
  } else if (cancelled) {
    result.status = BatchStatus::Cancelled;
  } else if (status == UpdateStatus::Written) {
    result.text = std::move(written);
  }
  return result;
}

}  // namespace

BatchResult AddBookmarks(const DataFile& file, const std::vector<Record>& bookmarks, BatchSource source,
                         DuplicateRule duplicates) {
  return AddToFile(file, bookmarks, source, {}, duplicates);
}

BatchResult AddBookmarks(const DataFile& file, const std::vector<RecordView>& bookmarks, BatchSource source,
                         const BatchProgress& progress) {
  return AddToFile(file, bookmarks, source, progress);
}

std::string NoteLines(const std::vector<BatchNote>& notes) {
  std::string text;
  for (const BatchNote& note : notes) {
    if (!text.empty()) text += '\n';
    text += note.what + ": " + note.reason;
  }
  return text;
}

void ShowBatchSummary(Dialogs& dialogs, const BatchResult& result, const BatchTelling& telling,
                      const std::vector<BatchNote>& earlier) {
  if (result.status == BatchStatus::ReadFailed || result.status == BatchStatus::WriteFailed ||
      result.status == BatchStatus::Cancelled)
    return;
  if (telling.onlyExceptions && result.source == BatchSource::Own && result.outcomes.size() == 1 && earlier.empty() &&
      result.alreadyThere == 0) {
    const AddOutcome& outcome = result.outcomes.front();
    if (outcome.status == AddStatus::Refused) dialogs.MsgBox(outcome.reason, "Error");
    return;
  }
  std::vector<BatchNote> notes = earlier;
  notes.insert(notes.end(), result.notes.begin(), result.notes.end());
  if (telling.onlyExceptions && notes.empty()) return;
  const std::size_t notAdded = notes.size() - result.changed - result.alreadyThere;
  std::string text = Count(result.added, "bookmark was ", "bookmarks were ") + telling.done + ".";
  if (result.changed > 0)
    text += " " +
            (result.changed == 1 ? std::string("1 of them was") : std::to_string(result.changed) + " of them were") +
            " " + kChangedReason + ".";
  if (result.alreadyThere > 0)
    text += " " +
            (result.alreadyThere == 1
                 ? std::string("1 bookmark was skipped, already in its category")
                 : std::to_string(result.alreadyThere) + " bookmarks were skipped, already in their categories") +
            ".";
  if (notAdded > 0) text += " " + Count(notAdded, "item was", "items were") + " not added.";
  if (!notes.empty()) text += " The details list each with the reason.";
  dialogs.MsgBox(text, telling.title, notAdded > 0 ? MsgIcon::Exclamation : MsgIcon::Information, NoteLines(notes));
}

}  // namespace linkshelf
