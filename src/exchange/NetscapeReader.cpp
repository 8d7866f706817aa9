#include "exchange/NetscapeReader.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "exchange/Charset.h"
#include "exchange/HtmlEntities.h"
#include "store/FileIO.h"
#include "store/TextEncoding.h"
#include "store/WorkPool.h"

namespace linkshelf {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
// A <META> charset further in than this is not a header any browser honours.
constexpr std::size_t kCharsetScanBytes = 64 * 1024;

// Character classes of the tag scanner, one table lookup per byte.
enum : unsigned char { kSpace = 1, kEndsName = 2, kEndsAttribute = 4, kEndsValue = 8 };
constexpr std::array<unsigned char, 256> kClasses = [] {
  std::array<unsigned char, 256> t{};
  for (const char c : {' ', '\t', '\n', '\r', '\f'})
    t[static_cast<unsigned char>(c)] = kSpace | kEndsName | kEndsAttribute | kEndsValue;
  t['/'] |= kEndsName | kEndsAttribute;
  t['>'] |= kEndsName | kEndsAttribute | kEndsValue;
  t['='] |= kEndsAttribute;
  return t;
}();
inline bool Is(char c, unsigned char classes) { return (kClasses[static_cast<unsigned char>(c)] & classes) != 0; }

// The first `c` at or after `from`, or npos: sixteen bytes at a time,
// inline. The scanner's searches are short (to the end of a tag, an
// attribute's closing quote, the next tag), and a call to memchr costs more
// than such a search.
std::size_t FindByte(std::string_view text, char c, std::size_t from) {
#if defined(__SSE2__)
  const __m128i needle = _mm_set1_epi8(c);
  for (; from + 16 <= text.size(); from += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
    if (const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(block, needle)))
      return from + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  for (; from < text.size(); ++from)
    if (text[from] == c) return from;
  return std::string_view::npos;
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsLetter(char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

bool IEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

std::size_t IFindFrom(std::string_view hay, std::string_view needle, std::size_t from) {
  if (needle.empty() || hay.size() < needle.size()) return std::string_view::npos;
  for (std::size_t i = from; i + needle.size() <= hay.size(); ++i)
    if (Lower(hay[i]) == needle[0] && IEqual(hay.substr(i, needle.size()), needle)) return i;
  return std::string_view::npos;
}

// The charset label of the first <META> tag that names one, lower-cased.
std::string DeclaredCharset(std::string_view bytes) {
  const std::string_view head = bytes.substr(0, kCharsetScanBytes);
  std::size_t at = 0;
  while ((at = IFindFrom(head, "<meta", at)) != std::string_view::npos) {
    const std::size_t end = head.find('>', at);
    const std::string_view tag = head.substr(at, end == std::string_view::npos ? head.npos : end - at);
    at += 5;
    std::size_t c = IFindFrom(tag, "charset", 0);
    if (c == std::string_view::npos) continue;
    c += 7;
    while (c < tag.size() && IsSpace(tag[c])) ++c;
    if (c >= tag.size() || tag[c] != '=') continue;
    ++c;
    while (c < tag.size() && (IsSpace(tag[c]) || tag[c] == '"' || tag[c] == '\'')) ++c;
    std::string label;
    while (c < tag.size() && (IsLetter(tag[c]) || (tag[c] >= '0' && tag[c] <= '9') || tag[c] == '-' || tag[c] == '_' ||
                              tag[c] == '.' || tag[c] == ':'))
      label.push_back(Lower(tag[c++]));
    if (!label.empty()) return label;
  }
  return {};
}

std::optional<SourceEncoding> EncodingOfLabel(std::string_view label) {
  for (std::string_view utf8 : {"utf-8", "utf8", "unicode-1-1-utf-8"})
    if (label == utf8) return SourceEncoding::Utf8;
  // Browsers read every one of these as Windows-1252, a superset of each.
  for (std::string_view western : {"windows-1252", "cp1252", "x-cp1252", "iso-8859-1", "iso8859-1", "iso_8859-1",
                                   "latin1", "l1", "us-ascii", "ascii", "ansi_x3.4-1968"})
    if (label == western) return SourceEncoding::Windows1252;
  return std::nullopt;
}

// The document as valid UTF-8: a view of the input when it already is, else
// a decoded copy held in `storage`.
std::string_view DecodeDocument(std::string_view bytes, std::string& storage, SourceEncoding& encoding) {
  std::optional<SourceEncoding> chosen;
  if (bytes.substr(0, 3) == kUtf8Bom) {
    bytes.remove_prefix(3);
    chosen = SourceEncoding::Utf8;
  } else {
    chosen = EncodingOfLabel(DeclaredCharset(bytes));
  }
  const bool valid = charset::IsValidUtf8(bytes);
  encoding = chosen.value_or(valid ? SourceEncoding::Utf8 : SourceEncoding::Windows1252);
  if (encoding == SourceEncoding::Windows1252) {
    storage = charset::DecodeWindows1252ToUtf8(bytes);
    return storage;
  }
  if (valid) return bytes;
  storage = charset::SanitizeUtf8(bytes);
  return storage;
}

// Cuts `text` to at most `limit` bytes without splitting a UTF-8 sequence.
void CutAtCharacter(std::string& text, std::size_t limit) {
  if (text.size() <= limit) return;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
}

// Names and addresses without control characters (the usual case) are
// taken as they stand. Sixteen bytes at a time where SSE2 is there (a byte
// is a control when it is at most 0x1F or equal to 0x7F), else eight: a byte
// below 0x20 or equal to 0x7F sets the high bit of its lane.
bool HasControlBytes(std::string_view text) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i lastControl = _mm_set1_epi8(0x1F);
  const __m128i del = _mm_set1_epi8(0x7F);
  for (; i + 16 <= text.size(); i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(block, lastControl), block);
    if (_mm_movemask_epi8(_mm_or_si128(low, _mm_cmpeq_epi8(block, del))) != 0) return true;
  }
#endif
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t block;
    std::memcpy(&block, text.data() + i, 8);
    const std::uint64_t below = (block - kOnes * 0x20) & ~block;
    const std::uint64_t isDel = ((block ^ (kOnes * 0x7F)) - kOnes) & ~(block ^ (kOnes * 0x7F));
    if ((below | isDel) & kHighs) return true;
  }
  for (; i < text.size(); ++i)
    if (IsControl(text[i])) return true;
  return false;
}

bool HasEdgeSpace(std::string_view text) { return !text.empty() && (text.front() == ' ' || text.back() == ' '); }

// Whether two blanks stand side by side: one pass, where a search for "  "
// would stop at every single blank of a name.
bool HasDoubleSpace(std::string_view text) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i blank = _mm_set1_epi8(' ');
  unsigned carry = 0;  // whether the byte before the block is a blank
  for (; i + 16 <= text.size(); i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    const auto blanks = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, blank)));
    if (blanks & ((blanks << 1) | carry)) return true;
    carry = blanks >> 15;
  }
  if (carry && i < text.size() && text[i] == ' ') return true;
#endif
  for (; i + 1 < text.size(); ++i)
    if (text[i] == ' ' && text[i + 1] == ' ') return true;
  return false;
}

// Whether `raw` is a text the cleaning leaves as it stands, told in one
// pass (the usual case, names and addresses being short): no reference to
// decode, no control character, no blank at either end and, for a name
// (`name`), no two blanks side by side. An '&' is looked at closer only
// when there is one: most addresses hold a query's raw '&'s and no
// reference. False says only that the cleaning has to look closer.
bool Plain(std::string_view raw, bool name) {
  if (HasEdgeSpace(raw)) return false;
  bool amp = false;
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i ampersand = _mm_set1_epi8('&');
  const __m128i lastControl = _mm_set1_epi8(0x1F);
  const __m128i del = _mm_set1_epi8(0x7F);
  const __m128i blank = _mm_set1_epi8(' ');
  // One block of sixteen bytes: false when it holds what makes `raw` not
  // plain. `carry`: whether the byte before the block is a blank.
  const auto plainBlock = [&](const char* at, unsigned carry) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i odd =
        _mm_or_si128(_mm_cmpeq_epi8(block, del), _mm_cmpeq_epi8(_mm_min_epu8(block, lastControl), block));
    if (_mm_movemask_epi8(odd) != 0) return false;
    amp = amp || _mm_movemask_epi8(_mm_cmpeq_epi8(block, ampersand)) != 0;
    if (name) {
      const auto blanks = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, blank)));
      if (blanks & ((blanks << 1) | carry)) return false;
    }
    return true;
  };
  if (raw.size() >= 16) {
    unsigned carry = 0;
    for (; i + 16 <= raw.size(); i += 16) {
      if (!plainBlock(raw.data() + i, carry)) return false;
      carry = raw[i + 15] == ' ' ? 1 : 0;
    }
    // The rest as the last sixteen bytes, which overlap the blocks before:
    // every pair of neighbours in the rest lies within them.
    if (i < raw.size() && !plainBlock(raw.data() + raw.size() - 16, 0)) return false;
    i = raw.size();
  }
#endif
  for (; i < raw.size(); ++i) {
    const char c = raw[i];
    if (IsControl(c)) return false;
    amp = amp || c == '&';
    if (name && c == ' ' && i + 1 < raw.size() && raw[i + 1] == ' ') return false;
  }
  return !amp || !ContainsCharacterReference(raw);
}

// `raw` with its references decoded, in `storage` only when it holds any.
std::string_view Decoded(std::string_view raw, std::string& storage) {
  if (!ContainsCharacterReference(raw)) return raw;
  storage.clear();
  storage.reserve(raw.size());
  AppendDecodedEntities(storage, raw);
  return storage;
}

// A name as a user sees it in a browser's bookmark list: `raw` itself when
// it is that already (the usual case), else a text built in the scratch
// buffers, which are reused from one name to the next.
std::string_view CleanName(std::string_view raw, std::string& decodedStorage, std::string& out) {
  if (Plain(raw, true)) return raw;
  const std::string_view decoded = Decoded(raw, decodedStorage);
  if (!HasControlBytes(decoded) && !HasEdgeSpace(decoded) && !HasDoubleSpace(decoded)) return decoded;
  out.clear();
  out.reserve(decoded.size());
  bool pendingSpace = false;
  for (const char c : decoded) {
    if (IsSpace(c)) {
      pendingSpace = !out.empty();
    } else if (!IsControl(c)) {
      if (pendingSpace) out.push_back(' ');
      pendingSpace = false;
      out.push_back(c);
    }
  }
  return out;
}

// An address as a browser's address parser takes it; buffers as for names.
std::string_view CleanAddress(std::string_view raw, std::string& decodedStorage, std::string& out) {
  if (Plain(raw, false)) return raw;
  const std::string_view decoded = Decoded(raw, decodedStorage);
  if (!HasControlBytes(decoded) && !HasEdgeSpace(decoded)) return decoded;
  std::size_t begin = 0;
  std::size_t end = decoded.size();
  while (begin < end && (IsControl(decoded[begin]) || decoded[begin] == ' ')) ++begin;
  while (end > begin && (IsControl(decoded[end - 1]) || decoded[end - 1] == ' ')) --end;
  out.clear();
  out.reserve(end - begin);
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (std::size_t i = begin; i < end; ++i) {
    const char c = decoded[i];
    if (c == '\t' || c == '\n' || c == '\r') continue;
    if (IsControl(c)) {
      out.push_back('%');
      out.push_back(kHex[static_cast<unsigned char>(c) >> 4]);
      out.push_back(kHex[static_cast<unsigned char>(c) & 0xF]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Seconds since 1970, kept only when they are a plain number of a time
// before the year 10000 (253402300800), without leading zeros.
std::string_view CleanDate(std::string_view raw) {
  std::size_t begin = 0;
  std::size_t end = raw.size();
  while (begin < end && IsSpace(raw[begin])) ++begin;
  while (end > begin && IsSpace(raw[end - 1])) --end;
  if (begin == end) return {};
  for (std::size_t i = begin; i < end; ++i)
    if (raw[i] < '0' || raw[i] > '9') return {};
  while (begin < end && raw[begin] == '0') ++begin;
  const std::string_view digits = raw.substr(begin, end - begin);
  constexpr std::string_view kLimit = "253402300800";
  if (digits.empty() || digits.size() > kLimit.size() || (digits.size() == kLimit.size() && digits >= kLimit))
    return {};
  return digits;
}

struct Attributes {
  bool hasHref = false;
  std::string_view href;
  std::string_view addDate;
};

enum class Collecting { Nothing, Heading, Anchor, Title, PageHeading };

// A file's bytes as they come in, read on one thread and scanned on
// another while the rest is still being read. The bytes go into one block
// the size of the file, which never moves, so the bookmarks' views can point
// into it as into a whole document.
class Arrivals {
 public:
  explicit Arrivals(std::size_t capacity)
      : bytes_(std::make_unique_for_overwrite<char[]>(capacity)), capacity_(capacity) {}

  // On the reading thread: the whole file, piece by piece, then whether it
  // is valid UTF-8.
  void Read(const std::filesystem::path& path, std::size_t piece) {
    ReadResult outcome = ReadFileInPieces(path, piece, [&](std::string_view got) {
      if (got.size() > capacity_ - filled_) {
        overflowed_ = true;  // it grew since its size was taken
        return false;
      }
      std::memcpy(bytes_.get() + filled_, got.data(), got.size());
      CheckUtf8(filled_ + got.size());
      {
        const std::lock_guard lock(mutex_);
        filled_ += got.size();
        published_ = filled_;
      }
      arrived_.notify_one();
      return true;
    });
    const bool valid = outcome.status == ReadStatus::Ok && !overflowed_ && utf8SoFar_ &&
                       IsValidUtf8(std::string_view(bytes_.get() + checked_, filled_ - checked_));
    {
      const std::lock_guard lock(mutex_);
      outcome_ = std::move(outcome);
      valid_ = valid;
      ended_ = true;
    }
    arrived_.notify_one();
  }

  // On the reading thread, when it cannot go on (no memory): the file is
  // then read again, whole, on the scanning thread.
  void GiveUp() {
    {
      const std::lock_guard lock(mutex_);
      overflowed_ = true;
      ended_ = true;
    }
    arrived_.notify_one();
  }

  // On the scanning thread: waits until at least `count` bytes have come or
  // the reading has ended, and returns how many have come.
  std::size_t Await(std::size_t count, bool& ended) {
    std::unique_lock lock(mutex_);
    arrived_.wait(lock, [&] { return ended_ || published_ >= count; });
    ended = ended_;
    return published_;
  }

  // Once the reading has ended.
  std::string_view Bytes() const { return {bytes_.get(), filled_}; }
  // The first bytes, as many as Await said have come.
  const char* Data() const { return bytes_.get(); }
  const ReadResult& Outcome() const { return outcome_; }
  bool Overflowed() const { return overflowed_; }
  bool Valid() const { return valid_; }
  std::unique_ptr<char[]> Release() { return std::move(bytes_); }

 private:
  // The UTF-8 of each piece is checked as it comes, while it is still in
  // the cache, up to the last character that may go on into the next piece
  // (a character is checked whole, so the pieces' checks together are the
  // whole file's).
  void CheckUtf8(std::size_t end) {
    std::size_t cut = end;
    const std::size_t lowest = std::max(checked_, end >= 4 ? end - 4 : 0);
    while (cut > lowest && (static_cast<unsigned char>(bytes_[cut - 1]) & 0xC0) == 0x80) --cut;
    if (cut > lowest) --cut;  // the lead byte's character may go on
    if (cut <= checked_) return;
    utf8SoFar_ = utf8SoFar_ && IsValidUtf8(std::string_view(bytes_.get() + checked_, cut - checked_));
    checked_ = cut;
  }

  std::unique_ptr<char[]> bytes_;
  const std::size_t capacity_;
  std::size_t filled_ = 0;   // the reading thread's own count
  std::size_t checked_ = 0;  // bytes checked to be UTF-8, a character's start
  bool utf8SoFar_ = true;
  bool overflowed_ = false;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::size_t published_ = 0;
  bool ended_ = false;
  bool valid_ = false;
  ReadResult outcome_;
};

class Scanner;

// The second half of a document scanned on the reading thread once the
// reading is done, while the first half is still being scanned here. It
// starts at a folder entry ("<DT>") ahead of the first scan, not knowing
// the folders open there: the folders it names from outside its half are
// the open ones, counted from the innermost, and filled in when the first
// scan arrives at that very entry in the state the second one started from.
// The first scan takes the second's result only then; otherwise the second
// is called off and the first goes on alone. Either way the import is the
// one a single scan gives.
struct Halves {
  // Each scan looks at the other's word at every tag: the one the first
  // writes that often has a cache line of its own, or the second would
  // wait for that line at every tag.
  alignas(64) std::atomic<std::size_t> progress{0};   // where the first scan is, in bytes of the file
  alignas(64) std::atomic<std::size_t> split{kNone};  // where the second starts, once chosen
  std::atomic<bool> calledOff{false};                 // the first has gone past the split
  std::atomic<bool> wanted{false};                    // the first scan goes ahead as the bytes come
  std::mutex mutex;
  std::condition_variable doneSignal;
  bool done = false;
  std::unique_ptr<Scanner> second;  // null when it did not run to the end

  // On the reading thread, once the bytes are all in.
  void ScanSecondHalf(std::string_view bytes);
  void Done(std::unique_ptr<Scanner> scanned);
};

// A second half smaller than this is not worth the thread's while.
constexpr std::size_t kSmallestHalf = 64 * 1024;
// Measured on two cores: a file of 1.8 MB (10,000 bookmarks) is read and
// scanned no sooner on two threads than on one, 5.6 MB in two thirds of the
// time and 18 MB in well under that.
constexpr std::size_t kPiecesWorthAThread = 16;

class Scanner final {
 public:
  // Over a whole document, or over the first bytes of one still coming in
  // (`arrivals`, the text starting `offset` bytes into them).
  explicit Scanner(std::string_view text, std::size_t expectedBytes, Arrivals* arrivals = nullptr,
                   std::size_t offset = 0)
      : text_(text), arrivals_(arrivals), offset_(offset), final_(arrivals == nullptr) {
    // Room for the bookmarks of a plain export, so the lists do not grow step
    // by step; a file with more only grows them as usual.
    const std::size_t expected = expectedBytes / 160;
    result_.bookmarks.reserve(expected);
    folderOfBookmark_.reserve(expected);
  }

  NetscapeImport Run(SourceEncoding encoding) {
    Scan();
    return Result(encoding);
  }
  // The first half's scan, which takes in the second's when it gets to it.
  void ShareWith(Halves* halves) { halves_ = halves; }
  // The second half's: started where the open folders are not known, and
  // stopping when called off.
  void StartInside(const std::atomic<bool>* calledOff) {
    inside_ = true;
    calledOff_ = calledOff;
  }
  // Scans to the end; false when called off.
  bool Scan();
  // What the scan found.
  NetscapeImport Result(SourceEncoding encoding);

 private:
  // Takes in the second half's scan, which started at this scan's place.
  void Absorb(Scanner& second);
  // The first scan at `lt`: true once it has taken in the second half.
  bool MetSecondHalf(std::size_t lt);
  void Collect(std::string_view piece);
  // A step that ran into the end of the bytes come so far: it has changed
  // nothing, and is taken again once more have come (at the end of the
  // document, it goes on as over a whole one).
  std::size_t Unfinished() {
    hitEnd_ = true;
    return text_.size();
  }
  // Waits for more bytes, or for the end of the document.
  void More();
  std::string_view Raw() const { return rawPieced_ ? std::string_view(raw_) : rawView_; }
  // `text` where it will stay: the document itself when it is a part of it,
  // else a copy in the import's texts.
  std::string_view Kept(std::string_view text);
  std::size_t ParseMarkup(std::size_t lt);
  std::size_t ParseTag(std::size_t nameStart, bool closing);
  void StartTag(std::string_view name, const Attributes& attributes);
  void EndTag(std::string_view name);
  void Finish();
  std::size_t FolderIndex(std::string name);
  std::size_t CurrentFolder() const {
    if (!stack_.empty()) return stack_.back();
    return inside_ ? kOpenOutside | closedOutside_ : kNone;
  }
  // A folder open where the second half starts, `depth` from the innermost.
  static constexpr std::size_t kOpenOutside = std::size_t{1} << (sizeof(std::size_t) * 8 - 2);

  std::string_view text_;
  Arrivals* arrivals_;
  std::size_t offset_;
  bool final_;  // text_ is the whole document
  bool hitEnd_ = false;
  Halves* halves_ = nullptr;
  bool inside_ = false;
  const std::atomic<bool>* calledOff_ = nullptr;
  std::size_t closedOutside_ = 0;  // of the folders open where it started, those closed since
  Collecting collecting_ = Collecting::Nothing;
  // The text of what is being collected, references undecoded: a view of
  // the document while it is one stretch of it (a name between its tags,
  // the usual case), else pieced together in raw_.
  std::string_view rawView_;
  std::string raw_;
  bool rawPieced_ = false;
  // Scratch buffers of the cleaning of names and addresses.
  std::string nameDecoded_, nameCleaned_, addressDecoded_, addressCleaned_;
  Attributes anchor_;
  std::size_t heading_ = kNone;  // a folder heading not yet followed by its <DL>
  std::vector<std::size_t> stack_;
  std::deque<std::string> folders_;  // stable addresses: the index below keeps views of them
  std::unordered_map<std::string_view, std::size_t> folderIndex_;
  NetscapeImport result_;
  // The folder of each bookmark and each skipped entry: an index into
  // folders_, kNone for the root. Names are filled in at the end, when the
  // root's name is known.
  std::vector<std::size_t> folderOfBookmark_;
  std::vector<std::size_t> folderOfSkipped_;
  std::string pageHeading_;
  std::string title_;
};

void Scanner::More() {
  bool ended = false;
  const std::size_t have = arrivals_->Await(offset_ + text_.size() + 1, ended);
  text_ = std::string_view(text_.data(), have - offset_);
  final_ = ended;
}

bool Scanner::Scan() {
  std::size_t pos = 0;
  while (pos < text_.size() || !final_) {
    if (pos >= text_.size()) {
      More();
      continue;
    }
    const std::size_t lt = FindByte(text_, '<', pos);
    if (lt == std::string_view::npos && !final_) {
      More();
      continue;
    }
    const std::size_t textEnd = lt == std::string_view::npos ? text_.size() : lt;
    if (collecting_ != Collecting::Nothing) Collect(text_.substr(pos, textEnd - pos));
    if (lt == std::string_view::npos) break;
    if (halves_ && MetSecondHalf(lt)) return true;
    if (calledOff_ && calledOff_->load(std::memory_order_relaxed)) return false;
    hitEnd_ = false;
    const std::size_t next = ParseMarkup(lt);
    if (hitEnd_ && !final_) {
      pos = lt;
      More();
      continue;
    }
    pos = next;
  }
  Finish();
  return true;
}

bool Scanner::MetSecondHalf(std::size_t lt) {
  const std::size_t at = offset_ + lt;
  halves_->progress.store(at, std::memory_order_relaxed);
  const std::size_t split = halves_->split.load(std::memory_order_acquire);
  if (split == kNone || at < split) return false;
  Halves& halves = *halves_;
  halves_ = nullptr;  // met or passed: asked no more
  // The second half started with nothing being collected and no heading
  // waiting for its list.
  if (at == split && collecting_ == Collecting::Nothing && heading_ == kNone) {
    std::unique_lock lock(halves.mutex);
    halves.doneSignal.wait(lock, [&] { return halves.done; });
    if (halves.second) {
      Absorb(*halves.second);
      return true;
    }
    return false;
  }
  halves.calledOff.store(true, std::memory_order_relaxed);
  return false;
}

void Scanner::Absorb(Scanner& second) {
  std::vector<std::size_t> global;
  global.reserve(second.folders_.size());
  for (std::string& name : second.folders_) global.push_back(FolderIndex(std::move(name)));
  const auto folderOf = [&](std::size_t folder) {
    if (folder == kNone) return kNone;
    if (folder & kOpenOutside) {
      const std::size_t depth = folder & ~kOpenOutside;
      return depth < stack_.size() ? stack_[stack_.size() - 1 - depth] : kNone;
    }
    return global[folder];
  };
  result_.bookmarks.insert(result_.bookmarks.end(), second.result_.bookmarks.begin(), second.result_.bookmarks.end());
  for (const std::size_t folder : second.folderOfBookmark_) folderOfBookmark_.push_back(folderOf(folder));
  for (SkippedBookmark& skipped : second.result_.skipped) result_.skipped.push_back(std::move(skipped));
  for (const std::size_t folder : second.folderOfSkipped_) folderOfSkipped_.push_back(folderOf(folder));
  result_.texts.Take(std::move(second.result_.texts));
  if (pageHeading_.empty()) pageHeading_ = std::move(second.pageHeading_);
  if (title_.empty()) title_ = std::move(second.title_);
}

void Halves::Done(std::unique_ptr<Scanner> scanned) {
  {
    const std::lock_guard lock(mutex);
    second = std::move(scanned);
    done = true;
  }
  doneSignal.notify_all();
}

void Halves::ScanSecondHalf(std::string_view bytes) {
  if (!wanted.load(std::memory_order_acquire)) return Done(nullptr);
  // What is left, half each: from the first folder entry past the middle of it.
  const std::size_t from = progress.load(std::memory_order_relaxed);
  const std::size_t middle = from + (bytes.size() - std::min(from, bytes.size())) / 2;
  std::size_t at = kNone;
  for (std::size_t lt = FindByte(bytes, '<', middle); lt != std::string_view::npos && lt - middle < kSmallestHalf;
       lt = FindByte(bytes, '<', lt + 1)) {
    if (IEqual(bytes.substr(lt, 4), "<dt>")) {
      at = lt;
      break;
    }
  }
  if (at == kNone || bytes.size() - at < kSmallestHalf) return Done(nullptr);
  split.store(at, std::memory_order_release);
  if (progress.load(std::memory_order_relaxed) >= at) return Done(nullptr);
  auto scanner = std::make_unique<Scanner>(bytes.substr(at), bytes.size() - at);
  scanner->StartInside(&calledOff);
  if (!scanner->Scan()) scanner.reset();
  Done(std::move(scanner));
}

NetscapeImport Scanner::Result(SourceEncoding encoding) {
  NetscapeImport& result = result_;
  result.encoding = encoding;
  result.rootCategory = !pageHeading_.empty() ? pageHeading_
                        : !title_.empty()     ? title_
                                              : std::string(kDefaultRootCategory);
  const auto categoryOf = [&](std::size_t folder) -> const std::string& {
    return folder == kNone ? result.rootCategory : folders_[folder];
  };
  // Each folder's name once in the texts, and every bookmark's category a view of it.
  std::vector<std::string_view> kept;
  kept.reserve(folders_.size());
  for (const std::string& folder : folders_) kept.push_back(result.texts.Keep(folder));
  const std::string_view root = result.texts.Keep(result.rootCategory);
  for (std::size_t i = 0; i < result.bookmarks.size(); ++i)
    result.bookmarks[i].category = folderOfBookmark_[i] == kNone ? root : kept[folderOfBookmark_[i]];
  for (std::size_t i = 0; i < result.skipped.size(); ++i) result.skipped[i].category = categoryOf(folderOfSkipped_[i]);
  result.folders.assign(std::make_move_iterator(folders_.begin()), std::make_move_iterator(folders_.end()));
  return std::move(result);
}

// At text_[lt] == '<'; returns where scanning goes on.
std::size_t Scanner::ParseMarkup(std::size_t lt) {
  const std::size_t size = text_.size();
  const std::size_t next = lt + 1;
  if (next >= size) {
    if (!final_) return Unfinished();
    if (collecting_ != Collecting::Nothing) Collect(text_.substr(lt, 1));
    return size;
  }
  const char c = text_[next];
  if (c == '!' || c == '?') {
    if (text_.substr(next, 3) == "!--") {
      // "<!-->" and "<!--->" close at once, as in browsers.
      const std::size_t end = text_.find("-->", lt + 2);
      return end == std::string_view::npos ? Unfinished() : end + 3;
    }
    const std::size_t end = FindByte(text_, '>', next);
    return end == std::string_view::npos ? Unfinished() : end + 1;
  }
  if (c == '/' && next + 1 >= size && !final_) return Unfinished();
  if (c == '/' && next + 1 < size && IsLetter(text_[next + 1])) return ParseTag(next + 1, true);
  if (IsLetter(c)) return ParseTag(next, false);
  // A '<' that starts no tag is text.
  if (collecting_ != Collecting::Nothing) Collect(text_.substr(lt, 1));
  return next;
}

std::size_t Scanner::ParseTag(std::size_t nameStart, bool closing) {
  const std::size_t size = text_.size();
  std::size_t i = nameStart;
  while (i < size && !Is(text_[i], kEndsName)) ++i;
  char lowered[8];
  const std::size_t nameLength = i - nameStart;
  const bool known = nameLength <= sizeof lowered;
  if (known)
    for (std::size_t k = 0; k < nameLength; ++k) lowered[k] = Lower(text_[nameStart + k]);
  const std::string_view name = known ? std::string_view(lowered, nameLength) : std::string_view();

  if (closing) {
    const std::size_t end = FindByte(text_, '>', i);
    if (end == std::string_view::npos) return Unfinished();
    if (known) EndTag(name);
    return end + 1;
  }

  Attributes attributes;
  while (true) {
    while (i < size && (Is(text_[i], kSpace) || text_[i] == '/')) ++i;
    if (i >= size) return Unfinished();  // a tag the file never closes is dropped
    if (text_[i] == '>') {
      ++i;
      break;
    }
    const std::size_t attrStart = i;
    ++i;  // a leading '=' belongs to the name, as in browsers
    while (i < size && !Is(text_[i], kEndsAttribute)) ++i;
    const std::string_view attrName = text_.substr(attrStart, i - attrStart);
    std::size_t j = i;
    while (j < size && Is(text_[j], kSpace)) ++j;
    std::string_view value;
    if (j < size && text_[j] == '=') {
      ++j;
      while (j < size && Is(text_[j], kSpace)) ++j;
      if (j >= size) return Unfinished();
      if (text_[j] == '"' || text_[j] == '\'') {
        const std::size_t close = FindByte(text_, text_[j], j + 1);
        if (close == std::string_view::npos) return Unfinished();
        value = text_.substr(j + 1, close - j - 1);
        i = close + 1;
      } else {
        const std::size_t valueStart = j;
        while (j < size && !Is(text_[j], kEndsValue)) ++j;
        value = text_.substr(valueStart, j - valueStart);
        i = j;
      }
    }
    if (IEqual(attrName, "href")) {
      if (!attributes.hasHref) {  // the first of two wins, as in browsers
        attributes.hasHref = true;
        attributes.href = value;
      }
    } else if (IEqual(attrName, "add_date") && attributes.addDate.empty()) {
      attributes.addDate = value;
    }
  }
  if (known) StartTag(name, attributes);
  return i;
}

void Scanner::StartTag(std::string_view name, const Attributes& attributes) {
  if (name == "a") {
    Finish();
    heading_ = kNone;
    collecting_ = Collecting::Anchor;
    anchor_ = attributes;
  } else if (name == "h3") {
    Finish();
    heading_ = kNone;
    collecting_ = Collecting::Heading;
  } else if (name == "dl") {
    Finish();
    stack_.push_back(heading_ != kNone ? heading_ : CurrentFolder());
    heading_ = kNone;
  } else if (name == "dt" || name == "dd" || name == "hr") {
    Finish();
  } else if (name == "h1" || name == "title") {
    Finish();
    collecting_ = name == "h1" ? Collecting::PageHeading : Collecting::Title;
  }
}

void Scanner::EndTag(std::string_view name) {
  if (name == "dl") {
    Finish();
    heading_ = kNone;
    if (!stack_.empty())
      stack_.pop_back();
    else if (inside_)
      ++closedOutside_;  // one of those open outside, if there is one
    // else a surplus closer, which closes nothing
  } else if ((name == "a" && collecting_ == Collecting::Anchor) ||
             (name == "h3" && collecting_ == Collecting::Heading) ||
             (name == "h1" && collecting_ == Collecting::PageHeading) ||
             (name == "title" && collecting_ == Collecting::Title) || name == "dt" || name == "dd" || name == "h3") {
    Finish();
  }
}

// Ends what is being collected and files it.
void Scanner::Finish() {
  const Collecting what = collecting_;
  collecting_ = Collecting::Nothing;
  if (what == Collecting::Nothing) return;
  // A view of the document, raw_ or the scratch buffers: used up before they change.
  const std::string_view text = CleanName(Raw(), nameDecoded_, nameCleaned_);
  switch (what) {
    case Collecting::Heading:
      if (!text.empty()) heading_ = FolderIndex(std::string(text));
      break;
    case Collecting::PageHeading:
      if (pageHeading_.empty()) pageHeading_ = text;
      CutAtCharacter(pageHeading_, kMaxFolderNameBytes);
      break;
    case Collecting::Title:
      if (title_.empty()) title_ = text;
      CutAtCharacter(title_, kMaxFolderNameBytes);
      break;
    case Collecting::Anchor: {
      const std::string_view address =
          anchor_.hasHref ? CleanAddress(anchor_.href, addressDecoded_, addressCleaned_) : std::string_view();
      const std::string_view name = text.empty() ? address : text;
      const bool query = IEqual(address.substr(0, 6), "place:");
      if (address.empty() || query) {
        result_.skipped.push_back(
            {{}, std::string(name), std::string(address), std::string(query ? kSkippedQuery : kSkippedNoAddress)});
        folderOfSkipped_.push_back(CurrentFolder());
      } else {
        const std::string_view keptAddress = Kept(address);
        result_.bookmarks.push_back(
            {{}, text.empty() ? keptAddress : Kept(text), keptAddress, {}, {}, Kept(CleanDate(anchor_.addDate))});
        folderOfBookmark_.push_back(CurrentFolder());
      }
      anchor_ = {};
      break;
    }
    case Collecting::Nothing: break;
  }
  rawView_ = {};
  raw_.clear();
  rawPieced_ = false;
}

void Scanner::Collect(std::string_view piece) {
  if (piece.empty()) return;
  if (!rawPieced_ && rawView_.empty()) {
    rawView_ = piece;
    return;
  }
  if (!rawPieced_) {
    raw_.assign(rawView_);
    rawPieced_ = true;
  }
  raw_.append(piece);
}

std::string_view Scanner::Kept(std::string_view text) {
  const std::less<const char*> before;
  if (!before(text.data(), text_.data()) && !before(text_.data() + text_.size(), text.data() + text.size()))
    return text;
  return result_.texts.Keep(text);
}

std::size_t Scanner::FolderIndex(std::string name) {
  CutAtCharacter(name, kMaxFolderNameBytes);
  if (const auto it = folderIndex_.find(name); it != folderIndex_.end()) return it->second;
  folders_.push_back(std::move(name));
  const std::size_t index = folders_.size() - 1;
  folderIndex_.emplace(folders_.back(), index);
  return index;
}

// A document in memory this large is scanned in two halves at once, on the
// program's kept threads: waking one costs a few tens of microseconds, a
// tenth of what scanning 128 KiB does.
constexpr std::size_t kHalvesWorthAThread = 2 * kSmallestHalf;

NetscapeImport ScanDocument(std::string_view text, SourceEncoding encoding) {
  if (text.size() < kHalvesWorthAThread) return Scanner(text, text.size()).Run(encoding);
  Halves halves;
  halves.wanted.store(true, std::memory_order_release);
  Scanner first(text, text.size());
  first.ShareWith(&halves);
  // The first half is the calling thread's first piece; the second starts
  // only when a kept thread is free for it. With none, the first scan runs
  // through to the end and the second finds nothing left to take.
  WorkPool::Shared().ForEach(2, [&](std::size_t index, std::string&) {
    if (index == 0) {
      struct CallOff {
        Halves& halves;
        ~CallOff() { halves.calledOff.store(true, std::memory_order_relaxed); }
      } callOff{halves};
      first.Scan();
      return;
    }
    try {
      halves.ScanSecondHalf(text);
    } catch (const std::bad_alloc&) {
      halves.Done(nullptr);  // the first scan goes on alone
    }
  });
  return first.Result(encoding);
}

// ReadNetscapeBookmarks of a file's bytes in a buffer of their own, which
// the import keeps among its texts unless they had to be decoded.
NetscapeImport ReadBookmarksOfBuffer(FileBytes&& bytes) {
  std::string storage;
  SourceEncoding encoding = SourceEncoding::Utf8;
  const std::string_view text = DecodeDocument(bytes.View(), storage, encoding);
  if (text.data() == storage.data()) {
    auto document = std::make_unique<std::string>(std::move(storage));
    NetscapeImport result = ScanDocument(*document, encoding);
    result.document = std::move(document);
    return result;
  }
  NetscapeImport result = ScanDocument(text, encoding);
  result.texts.Adopt(std::move(bytes.data));
  return result;
}

}  // namespace

NetscapeImport ReadNetscapeBookmarks(std::string&& bytes) {
  // The document is kept where it stands for the bookmarks' views.
  auto document = std::make_unique<std::string>(std::move(bytes));
  std::string storage;
  SourceEncoding encoding = SourceEncoding::Utf8;
  std::string_view text = DecodeDocument(*document, storage, encoding);
  if (text.data() == storage.data()) {
    *document = std::move(storage);
    text = *document;
  }
  NetscapeImport result = ScanDocument(text, encoding);
  result.document = std::move(document);
  return result;
}

NetscapeImport ReadNetscapeBookmarks(std::string_view bytes) { return ReadNetscapeBookmarks(std::string(bytes)); }

NetscapeImport ReadNetscapeBookmarksParted(std::string_view bytes, std::size_t at) {
  at = std::min(at, bytes.size());
  Halves halves;
  auto second = std::make_unique<Scanner>(bytes.substr(at), bytes.size() - at);
  second->StartInside(&halves.calledOff);
  second->Scan();
  halves.split.store(at);
  halves.Done(std::move(second));
  Scanner first(bytes, bytes.size());
  first.ShareWith(&halves);
  first.Scan();
  return first.Result(SourceEncoding::Utf8);
}

NetscapeImport ReadNetscapeBookmarkFile(const std::filesystem::path& path, ReadResult& read, std::size_t piece) {
  const auto whole = [&] {
    // Into a buffer the read does not clear first.
    FileBytes bytes;
    read = ReadWholeFile(path, bytes);
    if (read.status != ReadStatus::Ok) return NetscapeImport{};
    return ReadBookmarksOfBuffer(std::move(bytes));
  };
  piece = std::max<std::size_t>(piece, 1);
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  // A file that cannot be sized is told of as a whole read tells it.
  if (error || size > ReadLimit()) return whole();
  // A file of a few pieces is read whole: waking the other thread for each
  // would cost more than the reading that the scan does not wait for.
  if (size < kPiecesWorthAThread * piece) return whole();

  // A little room for a file that grows meanwhile; one that outgrows it is
  // read again, whole.
  Arrivals arrivals(static_cast<std::size_t>(size) + piece);
  Halves halves;
  NetscapeImport result;
  bool scanned = false;
  {
    std::jthread reader;
    try {
      reader = std::jthread([&] {
        try {
          arrivals.Read(path, piece);
        } catch (const std::bad_alloc&) {
          arrivals.GiveUp();
        }
        try {
          if (arrivals.Valid()) return halves.ScanSecondHalf(arrivals.Bytes());
        } catch (const std::bad_alloc&) {
        }
        halves.Done(nullptr);  // the first scan goes on alone
      });
    } catch (const std::system_error&) {
      arrivals.Read(path, piece);  // no thread to be had: read first, then scan
    }
    // However this thread leaves, the second half is called off before the
    // reading thread is waited for.
    struct CallOff {
      Halves& halves;
      ~CallOff() { halves.calledOff.store(true, std::memory_order_relaxed); }
    } callOff{halves};
    // The encoding as ReadNetscapeBookmarks chooses it, from the head of the
    // file. Unless the head names another, the scan goes ahead as UTF-8, and
    // is kept only when the whole file turns out to be valid UTF-8.
    bool ended = false;
    const std::string_view head(arrivals.Data(), arrivals.Await(kCharsetScanBytes, ended));
    const bool bom = head.substr(0, 3) == kUtf8Bom;
    const std::optional<SourceEncoding> chosen =
        bom ? std::optional(SourceEncoding::Utf8) : EncodingOfLabel(DeclaredCharset(head));
    if (chosen.value_or(SourceEncoding::Utf8) == SourceEncoding::Utf8) {
      const std::size_t offset = bom ? kUtf8Bom.size() : 0;
      Scanner first(head.substr(offset), static_cast<std::size_t>(size), &arrivals, offset);
      if (reader.joinable()) {
        first.ShareWith(&halves);
        halves.wanted.store(true, std::memory_order_release);
      }
      first.Scan();
      result = first.Result(SourceEncoding::Utf8);
      scanned = true;
    }
  }  // the reading has ended here
  if (arrivals.Overflowed()) return whole();
  read = {arrivals.Outcome().status, {}, arrivals.Outcome().error};
  if (read.status != ReadStatus::Ok) return {};
  if (scanned && arrivals.Valid()) {
    result.texts.Adopt(arrivals.Release());
    return result;
  }
  // Another encoding, or bytes that are not all UTF-8: decoded as a whole.
  return ReadNetscapeBookmarks(std::string(arrivals.Bytes()));
}

}  // namespace linkshelf
