/*
 * Reads bookmarks out of an XBEL document and writes them back as one, through libxml2's streaming
 * reader and writer. ReadXbel feeds the nodes to XbelParse, which keeps one Frame per open
 * element: Open pushes it, Text fills a title or description, and Close pops it and either passes
 * its text to the parent or emits a Record. Nested folders become flat categories, a bookmark
 * taking the nearest titled one. An error empties the result, so an import is whole or nothing.
 * WriteXbel goes the other way, with one folder per category; IsoDay checks the dates in both
 * directions.
 */
#include "exchange/Xbel.h"

#include <libxml/xmlreader.h>
#include <libxml/xmlwriter.h>

#include <climits>
#include <cstddef>
#include <ctime>
#include <memory>
#include <unordered_map>

#include "exchange/Charset.h"
#include "store/Text.h"

namespace linkshelf {

namespace {

const char* Chars(const xmlChar* text) { return reinterpret_cast<const char*>(text); }
const xmlChar* Xml(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Names and descriptions: one line of text, as a button caption shows it.
std::string CleanText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Marks a gap not written yet. It becomes one space only when another character follows, which
  // drops blanks at both ends: "  a \n b " gives "a b". Other control characters vanish without
  // closing the gap.
  bool blank = false;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsBlank(c)) {
      blank = true;
    } else if (!IsControl(c)) {
      if (blank && !out.empty()) out += ' ';
      blank = false;
      out += ch;
    }
  }
  return out;
}

// An address as browsers keep it: the breaks a long attribute was wrapped
// with removed, other control characters escaped so they stay visible.
std::string CleanAddress(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && (IsControl(static_cast<unsigned char>(text[begin])) || text[begin] == ' ')) ++begin;
  while (end > begin && (IsControl(static_cast<unsigned char>(text[end - 1])) || text[end - 1] == ' ')) --end;
  std::string out;
  out.reserve(end - begin);
  constexpr const char* kHex = "0123456789ABCDEF";
  for (std::size_t i = begin; i < end; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\t' || c == '\n' || c == '\r') continue;
    // 0x01 comes out as %01 and 0x7F as %7F; spaces inside the address stay as they are.
    if (IsControl(c)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += text[i];
    }
  }
  return out;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The day of an XBEL date: ISO 8601 ("2024-03-01T12:00:00Z" or the day
// alone), or, as some older writers put it, seconds since 1970.
std::string IsoDay(std::string_view date) {
  // The size test comes first so that the indexing stays within the text. A value of ten digits
  // fails at date[4] and falls through to the seconds below. The day is taken as written: a time
  // zone after it is not applied.
  if (date.size() >= 10 && IsDigit(date[0]) && IsDigit(date[1]) && IsDigit(date[2]) && IsDigit(date[3]) &&
      date[4] == '-' && IsDigit(date[5]) && IsDigit(date[6]) && date[7] == '-' && IsDigit(date[8]) &&
      IsDigit(date[9]) && (date.size() == 10 || date[10] == 'T' || date[10] == ' ')) {
    const int month = (date[5] - '0') * 10 + (date[6] - '0');
    const int day = (date[8] - '0') * 10 + (date[9] - '0');
    if (month >= 1 && month <= 12 && day >= 1 && day <= 31) return std::string(date.substr(0, 10));
    return {};
  }
  // Eleven digits at most, so the sum cannot overflow and the year keeps four digits: 99999999999
  // seconds fall in the year 5138.
  if (date.empty() || date.size() > 11) return {};
  long long seconds = 0;
  for (const char c : date) {
    if (!IsDigit(c)) return {};
    seconds = seconds * 10 + (c - '0');
  }
  const auto when = static_cast<std::time_t>(seconds);
  std::tm day{};
  // The day is reckoned in UTC: "1709294400" gives "2024-03-01".
  if (gmtime_r(&when, &day) == nullptr) return {};
  char text[16];
  if (std::strftime(text, sizeof text, "%Y-%m-%d", &day) != 10) return {};
  return text;
}

enum class Kind { Xbel, Folder, Bookmark, Title, Desc, Info, Other };

// One open element on XbelParse's stack. Its title and desc are filled as those children close, so
// they are complete only when the element itself closes.
struct Frame {
  Kind kind = Kind::Other;
  std::string title;
  std::string desc;
  std::string href;
  bool hasHref = false;
  std::string added;
  std::string visited;
  std::string text;  // of a title or desc being read
};

// Judges an element by its parent, which is null for the root. Below a Title, Desc, Info or Other
// everything is Other, so a foreign subtree stays out as a whole and a "title" in it cannot rename
// the bookmark around it.
Kind KindOf(std::string_view name, const Frame* parent) {
  if (parent == nullptr) return name == "xbel" ? Kind::Xbel : Kind::Other;
  // What other programs keep in <info> is theirs, whatever its names.
  if (parent->kind == Kind::Info || parent->kind == Kind::Other || parent->kind == Kind::Title ||
      parent->kind == Kind::Desc)
    return Kind::Other;
  if (name == "folder" && parent->kind != Kind::Bookmark) return Kind::Folder;
  if (name == "bookmark" && parent->kind != Kind::Bookmark) return Kind::Bookmark;
  if (name == "title") return Kind::Title;
  if (name == "desc") return Kind::Desc;
  if (name == "info") return Kind::Info;
  return Kind::Other;
}

std::string Attribute(xmlTextReaderPtr reader, const char* name) {
  xmlChar* value = xmlTextReaderGetAttribute(reader, Xml(name));
  // The reader hands out a copy that has to be released with xmlFree. An absent attribute reads
  // the same as an empty one.
  if (value == nullptr) return {};
  std::string out = Chars(value);
  xmlFree(value);
  return out;
}

struct Errors {
  std::string first;
};

void OnError(void* arg, xmlErrorPtr error) {
  auto* errors = static_cast<Errors*>(arg);
  // Warnings are passed over, and only the first error is kept, as later ones are often just its
  // consequences. ReadXbel fails on any text stored here, even where libxml2 was able to read on.
  if (error == nullptr || error->level < XML_ERR_ERROR || !errors->first.empty()) return;
  std::string message = error->message != nullptr ? CleanText(error->message) : "unknown error";
  errors->first = "not well-formed XML: " + message + " (line " + std::to_string(error->line) + ")";
}

struct ReaderDeleter {
  void operator()(xmlTextReader* reader) const { xmlFreeTextReader(reader); }
};

class XbelParse {
 public:
  explicit XbelParse(XbelImport& out) : out_(out) {}

  void Open(std::string_view name, bool empty, xmlTextReaderPtr reader) {
    Frame frame;
    frame.kind = KindOf(name, stack_.empty() ? nullptr : &stack_.back());
    // Looks at the parent, so that separators and aliases inside <info> or an unknown element are
    // not reported as skipped.
    const bool inTree = !stack_.empty() && stack_.back().kind != Kind::Info && stack_.back().kind != Kind::Other;
    if (frame.kind == Kind::Bookmark) {
      xmlChar* href = xmlTextReaderGetAttribute(reader, Xml("href"));
      frame.hasHref = href != nullptr;
      if (href != nullptr) frame.href = Chars(href);
      xmlFree(href);
      frame.added = Attribute(reader, "added");
      frame.visited = Attribute(reader, "visited");
    } else if (inTree && frame.kind == Kind::Other && (name == "separator" || name == "alias")) {
      SkippedBookmark skipped;
      skipped.category = Category();
      if (name == "alias") skipped.name = CleanText(Attribute(reader, "ref"));
      skipped.reason = name == "separator" ? kSkippedSeparator : kSkippedAlias;
      out_.skipped.push_back(std::move(skipped));
    }
    stack_.push_back(std::move(frame));
    // The reader gives no end node for an element such as <title/>, so it is closed here;
    // otherwise the stack would stay one too deep from then on.
    if (empty) Close();
  }

  void Text(std::string_view text) {
    // May run several times for one title, since text and CDATA arrive as separate nodes, so it
    // appends. Text in an element inside the title meets that element's own Frame here and is
    // dropped.
    if (!stack_.empty() && (stack_.back().kind == Kind::Title || stack_.back().kind == Kind::Desc))
      stack_.back().text.append(text);
  }

  void Close() {
    if (stack_.empty()) return;
    Frame frame = std::move(stack_.back());
    stack_.pop_back();
    if (stack_.empty()) return;
    Frame& parent = stack_.back();
    // A title takes effect when it closes, so bookmarks standing before it in the same folder go
    // by an outer title. Of two titles the later one stands.
    switch (frame.kind) {
      case Kind::Title: parent.title = CleanText(frame.text); break;
      case Kind::Desc: parent.desc = CleanText(frame.text); break;
      case Kind::Bookmark: Emit(frame); break;
      default: break;
    }
  }

  bool SawRoot() const { return sawRoot_; }
  void Root(std::string_view name) { sawRoot_ = name == "xbel"; }

 private:
  // The innermost folder with a title; the document's title outside them.
  std::string Category() const {
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
      if ((it->kind == Kind::Folder || it->kind == Kind::Xbel) && !it->title.empty()) {
        std::string name = it->title;
        if (name.size() > kMaxFolderNameBytes) {
          // Steps back over UTF-8 continuation bytes (10xxxxxx) so that no character is split: if
          // the limit falls between the two bytes of "é", C3 A9, the cut moves to before C3.
          std::size_t cut = kMaxFolderNameBytes;
          while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
          name.resize(cut);
        }
        return name;
      }
    }
    return std::string(kDefaultRootCategory);
  }

  void Emit(Frame& frame) {
    std::string address = CleanAddress(frame.href);
    if (address.empty()) {
      out_.skipped.push_back({Category(), frame.title, std::move(address), std::string(kSkippedNoAddress)});
      return;
    }
    Record record;
    record.category = Category();
    // Without a title the address serves as the name; this has to run before `address` is moved
    // away in the next statement.
    record.name = frame.title.empty() ? CleanText(address) : std::move(frame.title);
    record.address = std::move(address);
    record.description = std::move(frame.desc);
    record.lastVisit = IsoDay(frame.visited);
    record.addDate = IsoDay(frame.added);
    out_.bookmarks.push_back(std::move(record));
  }

  XbelImport& out_;
  std::vector<Frame> stack_;
  bool sawRoot_ = false;
};

}  // namespace

XbelImport ReadXbel(std::string_view bytes) {
  XbelImport out;
  // xmlReaderForMemory takes the size as an int, so a larger one would not survive the cast.
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
    out.error = "the file is too large";
    return out;
  }
  xmlInitParser();
  // No network, no external DTD, no entity substitution beyond XML's own;
  // libxml2's limits on depth and on entity expansion stay in force.
  std::unique_ptr<xmlTextReader, ReaderDeleter> reader(
      xmlReaderForMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, XML_PARSE_NONET));
  if (!reader) {
    out.error = "the XML reader could not be started";
    return out;
  }
  Errors errors;
  xmlTextReaderSetStructuredErrorHandler(reader.get(), OnError, &errors);
  XbelParse parse(out);
  bool root = true;
  int status = 0;
  // 1 means a node was read, 0 the end of the document, and a negative value a failure.
  while ((status = xmlTextReaderRead(reader.get())) == 1) {
    const int type = xmlTextReaderNodeType(reader.get());
    if (type == XML_READER_TYPE_ELEMENT) {
      const xmlChar* uri = xmlTextReaderConstNamespaceUri(reader.get());
      const xmlChar* local = xmlTextReaderConstLocalName(reader.get());
      // XBEL's own elements have no namespace; others' (KDE's "bookmark:icon")
      // are foreign whatever their local name.
      std::string_view name = uri == nullptr && local != nullptr ? Chars(local) : "";
      if (root) {
        parse.Root(name);
        root = false;
        // Leaves `status` at 1, so that with no error reported a document with another root ends
        // in kNotXbel below; the rest of it is not read.
        if (!parse.SawRoot()) break;
      }
      parse.Open(name, xmlTextReaderIsEmptyElement(reader.get()) == 1, reader.get());
    } else if (type == XML_READER_TYPE_END_ELEMENT) {
      parse.Close();
    } else if (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA ||
               type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE || type == XML_READER_TYPE_WHITESPACE) {
      if (const xmlChar* value = xmlTextReaderConstValue(reader.get())) parse.Text(Chars(value));
    }
  }
  if (status < 0 || !errors.first.empty()) {
    out.error = errors.first.empty() ? "not well-formed XML" : errors.first;
  } else if (!parse.SawRoot()) {
    out.error = kNotXbel;
  }
  if (!out.error.empty()) {
    out.bookmarks.clear();
    out.skipped.clear();
  }
  return out;
}

// ---------------------------------------------------------------------------
// Writing

namespace {

// Text XML 1.0 can hold: valid UTF-8 without C0 controls (but the tab) and
// without U+FFFE and U+FFFF.
std::string XmlText(std::string_view text) {
  const std::string valid = charset::IsValidUtf8(text) ? std::string(text) : charset::SanitizeUtf8(text);
  std::string out;
  out.reserve(valid.size());
  for (std::size_t i = 0; i < valid.size(); ++i) {
    const auto c = static_cast<unsigned char>(valid[i]);
    if (c < 0x20 && c != '\t') continue;
    // U+FFFE is EF BF BE and U+FFFF is EF BF BF. The mask ignores the lowest bit and so matches
    // both, but not U+FFFD, EF BF BD. The i += 2 and the loop's own step together pass over all
    // three bytes.
    if (c == 0xEF && i + 2 < valid.size() && static_cast<unsigned char>(valid[i + 1]) == 0xBF &&
        (static_cast<unsigned char>(valid[i + 2]) & 0xFE) == 0xBE) {
      i += 2;
      continue;
    }
    out += valid[i];
  }
  return out;
}

// Makes the lookup key for category names: "News" and "NEWS" fold alike, while the bytes of
// non-ASCII letters are left as they are.
std::string Folded(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

struct WriterDeleter {
  void operator()(xmlTextWriter* writer) const { xmlFreeTextWriter(writer); }
};
struct BufferDeleter {
  void operator()(xmlBuffer* buffer) const { xmlBufferFree(buffer); }
};

constexpr const char* kPublicId = "+//IDN python.org//DTD XML Bookmark Exchange Language 1.0//EN//XML";
constexpr const char* kSystemId = "http://www.python.org/topics/xml/dtds/xbel-1.0.dtd";

}  // namespace

std::string WriteXbel(std::span<const std::string> categories, std::span<const RecordView> records) {
  std::unordered_map<std::string, std::size_t> folderOf;
  std::vector<std::string_view> folderNames;
  for (const std::string& category : categories) {
    if (category.empty()) continue;
    // emplace refuses a key already there, so the first spelling names the folder and empty or
    // repeated names get none. folderNames holds views into `categories`, not copies.
    if (folderOf.emplace(Folded(category), folderNames.size()).second) folderNames.push_back(category);
  }
  std::vector<std::vector<std::size_t>> members(folderNames.size());
  // Keeps only the indices, in the order of `records`. A record whose category is not listed joins
  // no folder and is not written.
  for (std::size_t i = 0; i < records.size(); ++i) {
    const auto it = folderOf.find(Folded(records[i].category));
    if (it != folderOf.end()) members[it->second].push_back(i);
  }

  xmlInitParser();
  std::unique_ptr<xmlBuffer, BufferDeleter> buffer(xmlBufferCreate());
  if (!buffer) return {};
  // Declared after the buffer so that it is destroyed first on every way out: the writer still
  // flushes into the buffer as it is freed.
  std::unique_ptr<xmlTextWriter, WriterDeleter> writer(xmlNewTextWriterMemory(buffer.get(), 0));
  if (!writer) return {};
  xmlTextWriter* w = writer.get();
  bool ok = true;
  // One failed call keeps `ok` false for good, so the calls need no tests of their own; the
  // function then returns an empty string instead of half a document.
  auto check = [&ok](int result) { ok = ok && result >= 0; };
  auto element = [&](const char* name, std::string_view text) {
    check(xmlTextWriterWriteElement(w, Xml(name), Xml(XmlText(text).c_str())));
  };
  auto attribute = [&](const char* name, std::string_view text) {
    check(xmlTextWriterWriteAttribute(w, Xml(name), Xml(XmlText(text).c_str())));
  };
  check(xmlTextWriterSetIndent(w, 1));
  check(xmlTextWriterSetIndentString(w, Xml("  ")));
  check(xmlTextWriterStartDocument(w, "1.0", "UTF-8", nullptr));
  check(xmlTextWriterWriteDTD(w, Xml("xbel"), Xml(kPublicId), Xml(kSystemId), nullptr));
  check(xmlTextWriterStartElement(w, Xml("xbel")));
  attribute("version", "1.0");
  for (std::size_t f = 0; f < folderNames.size() && ok; ++f) {
    check(xmlTextWriterStartElement(w, Xml("folder")));
    element("title", folderNames[f]);
    for (const std::size_t i : members[f]) {
      const RecordView& r = records[i];
      check(xmlTextWriterStartElement(w, Xml("bookmark")));
      // Attributes have to come before the first child element, which closes the start tag.
      attribute("href", r.address);
      // Only a value that IsoDay gives back unchanged is written, that is, a plain day:
      // "2024-03-01" passes, "2024-03-01T12:00:00Z" does not. An empty date also comes back
      // unchanged, hence the second test.
      if (IsoDay(r.addDate) == r.addDate && !r.addDate.empty()) attribute("added", r.addDate);
      if (IsoDay(r.lastVisit) == r.lastVisit && !r.lastVisit.empty()) attribute("visited", r.lastVisit);
      element("title", r.name);
      if (!r.description.empty()) element("desc", r.description);
      check(xmlTextWriterEndElement(w));
    }
    check(xmlTextWriterEndElement(w));
  }
  // Also closes the xbel element, which has no end call of its own.
  check(xmlTextWriterEndDocument(w));
  writer.reset();  // flushes into the buffer
  if (!ok) return {};
  return std::string(Chars(xmlBufferContent(buffer.get())), static_cast<std::size_t>(xmlBufferLength(buffer.get())));
}

}  // namespace linkshelf
