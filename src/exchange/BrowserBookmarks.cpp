#include "exchange/BrowserBookmarks.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "exchange/BrowserDatabase.h"
#include "store/FileIO.h"
#include "store/Json.h"

namespace linkshelf {

namespace fs = std::filesystem;

namespace {

BrowserBookmarksRead Failure(std::string why) {
  BrowserBookmarksRead read;
  read.error = std::move(why);
  return read;
}

// The folders seen so far, each noted once; views of texts that outlive the read.
using SeenFolders = std::unordered_set<std::string_view>;

void NoteFolder(BrowserBookmarksRead& read, SeenFolders& seen, std::string_view name) {
  if (seen.insert(name).second) read.folders.emplace_back(name);
}

// A bookmark without a title is shown by its address in browsers too.
BrowserBookmark Bookmark(std::string_view folder, std::string_view name, std::string_view address, std::int64_t added) {
  return {folder, name.empty() ? address : name, address, added};
}

// ---- Firefox -------------------------------------------------------------

struct PlacesRow {
  std::int64_t id = 0;
  std::int64_t position = 0;
  int type = 0;  // 1 bookmark, 2 folder, 3 separator
  std::string title;
  std::string guid;
  std::string url;
  std::int64_t addedMicroseconds = 0;
};

std::string RootName(const std::string& guid, const std::string& title) {
  if (guid == "menu________") return kFirefoxMenuName;
  if (guid == "toolbar_____") return kFirefoxToolbarName;
  if (guid == "unfiled_____") return kFirefoxOtherName;
  if (guid == "mobile______") return kFirefoxMobileName;
  return title;
}

}  // namespace

BrowserBookmarksRead ReadFirefoxPlaces(const fs::path& placesFile) {
  const std::string shown = placesFile.string();
  std::error_code error;
  if (!fs::exists(placesFile, error)) return Failure(shown + " does not exist.");
  PrivateCopy copy;
  if (std::string why = copy.Open(placesFile); !why.empty()) return Failure(shown + " cannot be read: " + why + ".");
  Sqlite& sqlite = copy.database;
  // A damaged file must fail fast rather than look like an empty profile.
  // The rows are asked for in the table's order, and each folder's put in
  // the browser's (by position, then id) here, which costs far less than
  // SQLite's sort of every row. Only where that order is not SQLite's own
  // (values other than whole numbers, two rows alike in both, as a damaged
  // or hostile database may have) is SQLite asked to sort them.
  const char* const kRows =
      "SELECT b.id, b.type, b.parent, b.position, IFNULL(b.title, ''), IFNULL(b.guid, ''), IFNULL(p.url, ''), "
      "IFNULL(b.dateAdded, 0) FROM moz_bookmarks b LEFT JOIN moz_places p ON b.fk = p.id";
  std::vector<PlacesRow> rows;
  std::unordered_map<std::int64_t, std::vector<std::size_t>> children;
  std::int64_t root = -1;
  // Empty when the rows are read, else the failure; `ordered` whether the
  // order had to be left to SQLite.
  const auto readRows = [&](bool sorted, bool& ordered) -> std::optional<BrowserBookmarksRead> {
    rows.clear();
    children.clear();
    root = -1;
    ordered = true;
    Statement statement;
    const std::string sql = sorted ? std::string(kRows) + " ORDER BY b.parent, b.position, b.id" : kRows;
    if (sqlite3_prepare_v2(sqlite.db, sql.c_str(), -1, &statement.statement, nullptr) != SQLITE_OK)
      return Failure(shown + " is not a Firefox bookmark database: " + sqlite3_errmsg(sqlite.db) + ".");
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement.statement)) == SQLITE_ROW) {
      for (const int column : {0, 2, 3})
        if (sqlite3_column_type(statement.statement, column) != SQLITE_INTEGER) ordered = false;
      PlacesRow row;
      row.id = sqlite3_column_int64(statement.statement, 0);
      row.type = sqlite3_column_int(statement.statement, 1);
      const std::int64_t parent = sqlite3_column_int64(statement.statement, 2);
      row.position = sqlite3_column_int64(statement.statement, 3);
      row.title = ColumnText(statement.statement, 4);
      row.guid = ColumnText(statement.statement, 5);
      row.url = ColumnText(statement.statement, 6);
      row.addedMicroseconds = sqlite3_column_int64(statement.statement, 7);
      if (row.guid == "root________") {
        if (root >= 0) ordered = false;  // which root counts depends on the order
        root = row.id;
      }
      children[parent].push_back(rows.size());
      rows.push_back(std::move(row));
    }
    if (step != SQLITE_DONE) return Failure(shown + " cannot be read: " + sqlite3_errmsg(sqlite.db) + ".");
    if (sorted) return std::nullopt;
    const auto before = [&](std::size_t a, std::size_t b) {
      return rows[a].position != rows[b].position ? rows[a].position < rows[b].position : rows[a].id < rows[b].id;
    };
    for (auto& [parent, list] : children) {
      std::sort(list.begin(), list.end(), before);
      for (std::size_t k = 1; k < list.size() && ordered; ++k) ordered = before(list[k - 1], list[k]);
    }
    return std::nullopt;
  };
  bool ordered = true;
  if (auto failed = readRows(false, ordered)) return std::move(*failed);
  if (!ordered) {
    if (auto failed = readRows(true, ordered)) return std::move(*failed);
  }
  if (root < 0) return Failure(shown + " holds no Firefox bookmarks.");

  // The rows' texts are the bookmarks' own: kept with the read, not copied.
  struct Texts {
    std::vector<PlacesRow> rows;
    std::deque<std::string> folders;
  };
  const auto texts = std::make_shared<Texts>();
  texts->rows = std::move(rows);
  BrowserBookmarksRead read;
  read.ok = true;
  read.texts = texts;
  SeenFolders seen;
  // Depth first in the browser's order, with a stack of our own: a damaged
  // or hostile database may nest (or loop) as deep as it likes.
  struct Frame {
    std::int64_t folder;
    std::string_view name;
    std::size_t next = 0;
  };
  std::vector<Frame> stack;
  std::unordered_map<std::int64_t, bool> visited{{root, true}};
  stack.push_back({root, {}});
  while (!stack.empty()) {
    Frame& frame = stack.back();
    const auto found = children.find(frame.folder);
    if (found == children.end() || frame.next >= found->second.size()) {
      stack.pop_back();
      continue;
    }
    const PlacesRow& row = texts->rows[found->second[frame.next++]];
    if (row.type == 2) {
      if (row.guid == "tags________") continue;  // tags, not folders: each entry is another bookmark's tag
      if (!visited.emplace(row.id, true).second) continue;
      const std::string_view name =
          stack.size() == 1 ? texts->folders.emplace_back(RootName(row.guid, row.title)) : std::string_view(row.title);
      NoteFolder(read, seen, name);
      stack.push_back({row.id, name});
      continue;
    }
    if (row.type != 1 || row.url.empty() || row.url.starts_with("place:")) continue;
    if (stack.size() == 1) continue;  // nothing but the roots sits in the root
    read.bookmarks.push_back(Bookmark(frame.name, row.title, row.url, row.addedMicroseconds / 1000000));
  }
  return read;
}

// ---- Chromium ------------------------------------------------------------

std::int64_t ChromiumTimeToUnixSeconds(std::string_view text) {
  std::int64_t microseconds = 0;
  // Up to 18 digits cannot overflow: added up directly, as every bookmark's
  // date is (Chromium writes 17).
  bool digits = !text.empty() && text.size() <= 18;
  for (std::size_t i = 0; digits && i < text.size(); ++i) {
    const unsigned digit = static_cast<unsigned char>(text[i]) - static_cast<unsigned>('0');
    digits = digit < 10;
    microseconds = microseconds * 10 + static_cast<std::int64_t>(digit);
  }
  if (!digits) {
    microseconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), microseconds);
    if (error != std::errc{} || end != text.data() + text.size()) return 0;
  }
  if (microseconds <= 0) return 0;
  constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;
  const std::int64_t seconds = microseconds / 1000000 - kSecondsFrom1601To1970;
  return seconds > 0 ? seconds : 0;
}

namespace {

// The objects of a Bookmarks file that can matter to the import, kept from
// the parser's events instead of the whole document, in the document's
// order: the document, its "roots" and their three entries, and every
// object of a "children" list of those or below them. Chromium writes an
// entry's "children" before its "name" and "type", so what an entry is, and
// its folder's name, are known only once it has ended; the pass over the
// entries afterwards reads them as the document would (the last of two
// equal keys counts, a field of the wrong type reads as missing). Texts are
// views of the reader's own.
struct Entry {
  static constexpr std::uint32_t kNone = ~0u;
  enum class Type : std::uint8_t { Other, Folder, Url };
  std::string_view name, url, added;  // empty: missing, or not a string
  std::uint32_t parent = kNone;       // the entry whose "children" list holds it
  // Which of the parent's "children" keys its list came under (only the
  // last one counts), and how many this entry has met so far.
  std::uint32_t list = 0, lists = 0;
  Type type = Type::Other;
};

// The entries whose object-valued fields count: the document ("roots") and
// each "roots" object ("bookmark_bar", "other", "synced").
struct Holder {
  std::uint32_t entry;
  std::uint32_t roots = Entry::kNone, bar = Entry::kNone, other = Entry::kNone, synced = Entry::kNone;
};

// The fields an entry keeps, by key.
enum class Field : std::uint8_t { None, Type, Name, Url, Added, Roots, Bar, Other, Synced, Children };

// Whether `text` is `word`, compared at a length known in advance (so
// without a call per key: a file has several keys per bookmark).
template <std::size_t N>
bool Is(std::string_view text, const char (&word)[N]) {
  return text.size() == N - 1 && std::memcmp(text.data(), word, N - 1) == 0;
}

Field FieldOf(std::string_view key) {
  switch (key.size()) {
    case 3: return Is(key, "url") ? Field::Url : Field::None;
    case 4: return Is(key, "type") ? Field::Type : Is(key, "name") ? Field::Name : Field::None;
    case 5: return Is(key, "roots") ? Field::Roots : Is(key, "other") ? Field::Other : Field::None;
    case 6: return Is(key, "synced") ? Field::Synced : Field::None;
    case 8: return Is(key, "children") ? Field::Children : Field::None;
    case 10: return Is(key, "date_added") ? Field::Added : Field::None;
    case 12: return Is(key, "bookmark_bar") ? Field::Bar : Field::None;
    default: return Field::None;
  }
}

// The parser's events made into entries. Anything met with more containers
// open around it than a browser nests ends the reading.
class ChromiumReader {
 public:
  std::vector<Entry> entries;  // the document first, when it is an object
  std::vector<Holder> holders;
  std::vector<std::uint32_t> ends;  // of each root entry (by holder slot): the entries after its own
  bool documentIsObject = false;
  bool tooDeep = false;

  bool null() { return Value(); }
  bool boolean(bool) { return Value(); }
  bool number(std::optional<std::int64_t>) { return Value(); }
  bool string(std::string_view text) {
    if (pending_ != Field::None && open_.back().kind == Kind::Entry) {
      Entry& entry = entries[open_.back().index];
      switch (pending_) {
        case Field::Type:
          entry.type = Is(text, "folder") ? Entry::Type::Folder
                       : Is(text, "url")  ? Entry::Type::Url
                                          : Entry::Type::Other;
          break;
        case Field::Name: entry.name = text; break;
        case Field::Url: entry.url = text; break;
        case Field::Added: entry.added = text; break;
        default: break;
      }
    }
    return Value();
  }
  bool key(std::string_view text) {
    if (Deep()) return false;
    pending_ = Field::None;
    if (open_.back().kind != Kind::Entry) return true;
    pending_ = FieldOf(text);
    const std::uint32_t index = open_.back().index;
    Entry& entry = entries[index];
    // A later key of the same name replaces what an earlier one gave.
    switch (pending_) {
      case Field::Type: entry.type = Entry::Type::Other; break;
      case Field::Name: entry.name = {}; break;
      case Field::Url: entry.url = {}; break;
      case Field::Added: entry.added = {}; break;
      case Field::Children: ++entry.lists; break;
      case Field::Roots:
      case Field::Bar:
      case Field::Other:
      case Field::Synced:
        if (std::uint32_t* slot = ObjectField(index)) *slot = Entry::kNone;
        break;
      case Field::None: break;
    }
    return true;
  }
  bool start_object() {
    if (Deep()) return false;
    Open open{Kind::Other, Entry::kNone};
    if (open_.empty()) {
      documentIsObject = true;
      open = {Kind::Entry, New(Entry::kNone, 0)};
      holders.push_back({open.index});  // the document holds "roots"
    } else if (const Open in = open_.back(); in.kind == Kind::Children) {
      open = {Kind::Entry, New(in.index, entries[in.index].lists)};
    } else if (in.kind == Kind::Entry && pending_ != Field::None && ObjectField(in.index) != nullptr) {
      const std::uint32_t entry = New(Entry::kNone, 0);
      *ObjectField(in.index) = entry;
      const bool isRoots = pending_ == Field::Roots;
      if (isRoots) holders.push_back({entry});
      open = {Kind::Entry, entry, !isRoots};
    }
    pending_ = Field::None;
    open_.push_back(open);
    return true;
  }
  bool start_array() {
    if (Deep()) return false;
    // Only an entry's "children" list is looked into.
    Open open{Kind::Other, Entry::kNone};
    if (!open_.empty() && open_.back().kind == Kind::Entry && pending_ == Field::Children)
      open = {Kind::Children, open_.back().index};
    pending_ = Field::None;
    open_.push_back(open);
    return true;
  }
  bool end_object() {
    if (open_.back().root) {
      if (ends.size() <= open_.back().index) ends.resize(open_.back().index + 1, 0);
      ends[open_.back().index] = static_cast<std::uint32_t>(entries.size());
    }
    return Close();
  }
  bool end_array() { return Close(); }

 private:
  enum class Kind : std::uint8_t { Other, Entry, Children };
  // An open container: a kept entry's object, the "children" list of the
  // entry `index`, or anything else.
  struct Open {
    Kind kind;
    std::uint32_t index;
    bool root = false;  // a root entry, whose end is noted
  };

  // Whether a value, key or container met now lies deeper than the limit:
  // more containers open around it than a browser nests.
  bool Deep() {
    if (open_.size() <= static_cast<std::size_t>(kMaxChromiumDepth)) return false;
    tooDeep = true;
    return true;
  }
  bool Value() {
    if (Deep()) return false;
    pending_ = Field::None;
    return true;
  }
  bool Close() {
    open_.pop_back();
    pending_ = Field::None;
    return true;
  }
  std::uint32_t New(std::uint32_t parent, std::uint32_t list) {
    Entry& entry = entries.emplace_back();
    entry.parent = parent;
    entry.list = list;
    return static_cast<std::uint32_t>(entries.size() - 1);
  }
  // The slot the pending object field of entry `index` fills, if the entry
  // holds such fields: "roots" in the document, the three roots in a
  // "roots" object.
  std::uint32_t* ObjectField(std::uint32_t index) {
    for (Holder& holder : holders) {
      if (holder.entry != index) continue;
      const bool isDocument = index == 0;
      switch (pending_) {
        case Field::Roots: return isDocument ? &holder.roots : nullptr;
        case Field::Bar: return isDocument ? nullptr : &holder.bar;
        case Field::Other: return isDocument ? nullptr : &holder.other;
        case Field::Synced: return isDocument ? nullptr : &holder.synced;
        default: return nullptr;
      }
    }
    return nullptr;
  }

  std::vector<Open> open_;
  Field pending_ = Field::None;
};

// Reads the text with the room after it that the parser needs (a string
// with that room, or a copy made by the reader).
template <class Text>
BrowserBookmarksRead ParseChromium(Text&& text) {
  const auto parser = std::make_shared<json::Reader>();
  ChromiumReader reader;
  // A bookmark takes a hundred bytes of JSON or more: room for the entries
  // of almost every file (what is not filled is never touched), so that
  // they are seldom moved as the list grows.
  reader.entries.reserve(text.size() / 100 + 16);
  // The reader refuses what lies deeper than its limit itself; a container
  // one level beyond that is the parser's to refuse.
  const std::string error = parser->Read(text, reader, static_cast<std::size_t>(kMaxChromiumDepth) + 1);
  if (reader.tooDeep || parser->TooDeep()) return Failure("its folders are nested deeper than any browser writes");
  if (parser->OutOfMemory()) return Failure("there is not enough memory to read it");
  if (!error.empty()) return Failure("it is not valid JSON");
  if (!reader.documentIsObject) return Failure("it is not a browser's bookmark file");
  const std::vector<Entry>& entries = reader.entries;
  const std::uint32_t roots = reader.holders.front().roots;
  if (roots == Entry::kNone) return Failure("it is not a browser's bookmark file");
  Holder rootsHolder{roots};
  for (const Holder& holder : reader.holders)
    if (holder.entry == roots) rootsHolder = holder;

  BrowserBookmarksRead read;
  read.ok = true;
  read.texts = parser;
  SeenFolders seen;
  // Whether each entry is read: a root, or an entry of the last "children"
  // list of a root or of a folder that is read. A parent comes before its
  // entries, and an entry's folders before their own, so one pass in the
  // document's order walks each root's tree depth first in the browser's
  // order.
  std::vector<std::uint8_t> taken(entries.size(), 0);
  // The roots in the order the browser shows them, under the names it gives.
  const std::pair<std::uint32_t, const char*> kRoots[] = {{rootsHolder.bar, "Bookmarks bar"},
                                                          {rootsHolder.other, "Other bookmarks"},
                                                          {rootsHolder.synced, "Mobile bookmarks"}};
  for (const auto& [root, fallback] : kRoots) {
    if (root == Entry::kNone) continue;
    const std::string_view rootName = entries[root].name.empty() ? std::string_view(fallback) : entries[root].name;
    NoteFolder(read, seen, rootName);
    taken[root] = 1;
    const std::uint32_t end = root < reader.ends.size() ? reader.ends[root] : root + 1;
    for (std::uint32_t i = root + 1; i < end; ++i) {
      const Entry& entry = entries[i];
      const std::uint32_t parent = entry.parent;
      if (parent == Entry::kNone || !taken[parent] || entry.list != entries[parent].lists) continue;
      if (parent != root && entries[parent].type != Entry::Type::Folder) continue;
      if (entry.type == Entry::Type::Folder) {
        taken[i] = 1;
        NoteFolder(read, seen, entry.name);
      } else if (entry.type == Entry::Type::Url && !entry.url.empty()) {
        read.bookmarks.push_back(Bookmark(parent == root ? rootName : entries[parent].name, entry.name, entry.url,
                                          ChromiumTimeToUnixSeconds(entry.added)));
      }
    }
  }
  return read;
}

}  // namespace

BrowserBookmarksRead ParseChromiumBookmarks(std::string_view text) { return ParseChromium(text); }

BrowserBookmarksRead ReadChromiumBookmarks(const fs::path& bookmarksFile) {
  ReadResult file = ReadWholeFile(bookmarksFile);
  const std::string shown = bookmarksFile.string();
  if (file.status == ReadStatus::Missing) return Failure(shown + " does not exist.");
  if (file.status != ReadStatus::Ok) return Failure(shown + " cannot be read: " + file.error + ".");
  BrowserBookmarksRead read = ParseChromium(file.bytes);
  if (!read.ok) read.error = shown + " cannot be read: " + read.error + ".";
  return read;
}

}  // namespace linkshelf
