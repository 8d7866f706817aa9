#include "exchange/NetscapeReader.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "exchange/Charset.h"
#include "exchange/HtmlEntities.h"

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

class Scanner final {
 public:
  explicit Scanner(std::string_view text) : text_(text) {
    // Room for the bookmarks of a plain export, so the lists do not grow step
    // by step; a file with more only grows them as usual.
    const std::size_t expected = text.size() / 160;
    result_.bookmarks.reserve(expected);
    folderOfBookmark_.reserve(expected);
  }

  NetscapeImport Run(SourceEncoding encoding);

 private:
  void Collect(std::string_view piece);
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
  std::size_t CurrentFolder() const { return stack_.empty() ? kNone : stack_.back(); }

  std::string_view text_;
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

NetscapeImport Scanner::Run(SourceEncoding encoding) {
  std::size_t pos = 0;
  while (pos < text_.size()) {
    const std::size_t lt = FindByte(text_, '<', pos);
    const std::size_t textEnd = lt == std::string_view::npos ? text_.size() : lt;
    if (collecting_ != Collecting::Nothing) Collect(text_.substr(pos, textEnd - pos));
    if (lt == std::string_view::npos) break;
    pos = ParseMarkup(lt);
  }
  Finish();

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
    if (collecting_ != Collecting::Nothing) Collect(text_.substr(lt, 1));
    return size;
  }
  const char c = text_[next];
  if (c == '!' || c == '?') {
    if (text_.substr(next, 3) == "!--") {
      // "<!-->" and "<!--->" close at once, as in browsers.
      const std::size_t end = text_.find("-->", lt + 2);
      return end == std::string_view::npos ? size : end + 3;
    }
    const std::size_t end = FindByte(text_, '>', next);
    return end == std::string_view::npos ? size : end + 1;
  }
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
    if (end == std::string_view::npos) return size;
    if (known) EndTag(name);
    return end + 1;
  }

  Attributes attributes;
  while (true) {
    while (i < size && (Is(text_[i], kSpace) || text_[i] == '/')) ++i;
    if (i >= size) return size;  // a tag the file never closes is dropped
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
      if (j >= size) return size;
      if (text_[j] == '"' || text_[j] == '\'') {
        const std::size_t close = FindByte(text_, text_[j], j + 1);
        if (close == std::string_view::npos) return size;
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
    if (!stack_.empty()) stack_.pop_back();  // a surplus closer closes nothing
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
            {{}, text.empty() ? keptAddress : Kept(text), keptAddress, Kept(CleanDate(anchor_.addDate))});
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
  NetscapeImport result = Scanner(text).Run(encoding);
  result.document = std::move(document);
  return result;
}

NetscapeImport ReadNetscapeBookmarks(std::string_view bytes) { return ReadNetscapeBookmarks(std::string(bytes)); }

}  // namespace linkshelf
