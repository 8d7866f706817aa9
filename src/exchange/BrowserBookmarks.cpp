#include "exchange/BrowserBookmarks.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <map>
#include <optional>
#include <system_error>
#include <unordered_map>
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

void NoteFolder(BrowserBookmarksRead& read, std::map<std::string, bool, std::less<>>& seen, const std::string& name) {
  if (seen.emplace(name, true).second) read.folders.push_back(name);
}

// A bookmark without a title is shown by its address in browsers too.
BrowserBookmark Bookmark(std::string folder, std::string name, std::string address, std::int64_t added) {
  if (name.empty()) name = address;
  return {std::move(folder), std::move(name), std::move(address), added};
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

  BrowserBookmarksRead read;
  read.ok = true;
  std::map<std::string, bool, std::less<>> seen;
  // Depth first in the browser's order, with a stack of our own: a damaged
  // or hostile database may nest (or loop) as deep as it likes.
  struct Frame {
    std::int64_t folder;
    std::string name;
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
    // Each row is in one folder's list, so its texts can be moved out.
    PlacesRow& row = rows[found->second[frame.next++]];
    if (row.type == 2) {
      if (row.guid == "tags________") continue;  // tags, not folders: each entry is another bookmark's tag
      if (!visited.emplace(row.id, true).second) continue;
      std::string name = stack.size() == 1 ? RootName(row.guid, row.title) : row.title;
      NoteFolder(read, seen, name);
      stack.push_back({row.id, std::move(name)});
      continue;
    }
    if (row.type != 1 || row.url.empty() || row.url.starts_with("place:")) continue;
    if (stack.size() == 1) continue;  // nothing but the roots sits in the root
    read.bookmarks.push_back(
        Bookmark(frame.name, std::move(row.title), std::move(row.url), row.addedMicroseconds / 1000000));
  }
  return read;
}

// ---- Chromium ------------------------------------------------------------

std::int64_t ChromiumTimeToUnixSeconds(std::string_view text) {
  std::int64_t microseconds = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), microseconds);
  if (error != std::errc{} || end != text.data() + text.size() || microseconds <= 0) return 0;
  constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;
  const std::int64_t seconds = microseconds / 1000000 - kSecondsFrom1601To1970;
  return seconds > 0 ? seconds : 0;
}

namespace {

// The objects of a Bookmarks file that can matter to the import, kept from
// the parser's events instead of the whole document: the document, its
// "roots" and their three entries, and every object of a "children" list
// below them. Chromium writes an entry's "children" before its "name" and
// "type", so what an entry is, and its folder's name, are known only once
// it has ended; the walk over these nodes afterwards reads them as the
// document would (the last of two equal keys counts, a field of the wrong
// type reads as missing). Texts are views of the reader's own.
struct Entry {
  static constexpr std::uint32_t kNone = ~0u;
  std::string_view type, name, url, added;  // empty: missing, or not a string
  std::uint32_t roots = kNone, bar = kNone, other = kNone, synced = kNone;
  std::vector<std::uint32_t> children;  // the objects of its "children", when that is a list
};

// The fields an entry keeps, by key.
enum class Field { None, Type, Name, Url, Added, Roots, Bar, Other, Synced, Children };

Field FieldOf(std::string_view key) {
  static constexpr std::pair<std::string_view, Field> kFields[] = {
      {"type", Field::Type},        {"name", Field::Name},     {"url", Field::Url},
      {"date_added", Field::Added}, {"roots", Field::Roots},   {"bookmark_bar", Field::Bar},
      {"other", Field::Other},      {"synced", Field::Synced}, {"children", Field::Children}};
  for (const auto& [name, field] : kFields)
    if (key == name) return field;
  return Field::None;
}

// The parser's events made into entries. Anything met with more containers
// open around it than a browser nests ends the reading.
class ChromiumReader {
 public:
  std::vector<Entry> entries;  // the document first
  bool documentIsObject = false;
  bool tooDeep = false;

  bool null() { return Value(); }
  bool boolean(bool) { return Value(); }
  bool number(std::optional<std::int64_t>) { return Value(); }
  bool string(std::string_view text) {
    if (std::string_view* field = StringField()) *field = text;
    return Value();
  }
  bool key(std::string_view text) {
    if (Deep()) return false;
    pending_ = Field::None;
    if (open_.empty() || open_.back().entry == Entry::kNone || !open_.back().isObject) return true;
    pending_ = FieldOf(text);
    Entry& entry = entries[open_.back().entry];
    // A later key of the same name replaces what an earlier one gave.
    switch (pending_) {
      case Field::Type: entry.type = {}; break;
      case Field::Name: entry.name = {}; break;
      case Field::Url: entry.url = {}; break;
      case Field::Added: entry.added = {}; break;
      case Field::Roots: entry.roots = Entry::kNone; break;
      case Field::Bar: entry.bar = Entry::kNone; break;
      case Field::Other: entry.other = Entry::kNone; break;
      case Field::Synced: entry.synced = Entry::kNone; break;
      case Field::Children: entry.children.clear(); break;
      case Field::None: break;
    }
    return true;
  }
  bool start_object() {
    if (Deep()) return false;
    std::uint32_t kept = Entry::kNone;
    if (open_.empty()) {
      documentIsObject = true;
      kept = New();
    } else if (const Open& in = open_.back(); in.entry != Entry::kNone) {
      if (!in.isObject) {
        kept = New();
        entries[in.entry].children.push_back(kept);
      } else if (IsObjectField(pending_)) {
        const std::uint32_t parent = in.entry;
        kept = New();  // before the slot is taken: the entries may move
        *ObjectField(entries[parent]) = kept;
      }
    }
    pending_ = Field::None;
    open_.push_back({kept, true});
    return true;
  }
  bool start_array() {
    if (Deep()) return false;
    // Only an entry's "children" list is looked into.
    std::uint32_t of = Entry::kNone;
    if (!open_.empty() && open_.back().isObject && open_.back().entry != Entry::kNone && pending_ == Field::Children)
      of = open_.back().entry;
    pending_ = Field::None;
    open_.push_back({of, false});
    return true;
  }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }

 private:
  // An open object (its entry, if kept) or list (the entry whose
  // "children" it is, if any).
  struct Open {
    std::uint32_t entry;
    bool isObject;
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
  std::uint32_t New() {
    entries.emplace_back();
    return static_cast<std::uint32_t>(entries.size() - 1);
  }
  // The field the value now met fills, if it is a kept entry's.
  std::string_view* StringField() {
    if (open_.empty() || !open_.back().isObject || open_.back().entry == Entry::kNone) return nullptr;
    Entry& entry = entries[open_.back().entry];
    switch (pending_) {
      case Field::Type: return &entry.type;
      case Field::Name: return &entry.name;
      case Field::Url: return &entry.url;
      case Field::Added: return &entry.added;
      default: return nullptr;
    }
  }
  static bool IsObjectField(Field field) {
    return field == Field::Roots || field == Field::Bar || field == Field::Other || field == Field::Synced;
  }
  std::uint32_t* ObjectField(Entry& entry) {
    switch (pending_) {
      case Field::Roots: return &entry.roots;
      case Field::Bar: return &entry.bar;
      case Field::Other: return &entry.other;
      case Field::Synced: return &entry.synced;
      default: return nullptr;
    }
  }

  std::vector<Open> open_;
  Field pending_ = Field::None;
};

// The nesting is already bounded in depth, so the walk's recursion is too.
void WalkChromium(const std::vector<Entry>& entries, const Entry& node, const std::string& folder,
                  BrowserBookmarksRead& read, std::map<std::string, bool, std::less<>>& seen) {
  for (const std::uint32_t index : node.children) {
    const Entry& child = entries[index];
    if (child.type == "folder") {
      const std::string name(child.name);
      NoteFolder(read, seen, name);
      WalkChromium(entries, child, name, read, seen);
    } else if (child.type == "url") {
      if (child.url.empty()) continue;
      read.bookmarks.push_back(
          Bookmark(folder, std::string(child.name), std::string(child.url), ChromiumTimeToUnixSeconds(child.added)));
    }
  }
}

// Reads the text with the room after it that the parser needs (a string
// with that room, or a copy made by the reader).
template <class Text>
BrowserBookmarksRead ParseChromium(Text&& text) {
  json::Reader parser;
  ChromiumReader reader;
  // A bookmark takes a few hundred bytes of JSON: room for most files'
  // entries, so that they are seldom moved as the list grows.
  reader.entries.reserve(text.size() / 200 + 16);
  // The reader refuses what lies deeper than its limit itself; a container
  // one level beyond that is the parser's to refuse.
  const std::string error = parser.Read(text, reader, static_cast<std::size_t>(kMaxChromiumDepth) + 1);
  if (reader.tooDeep || parser.TooDeep()) return Failure("its folders are nested deeper than any browser writes");
  if (!error.empty()) return Failure("it is not valid JSON");
  if (!reader.documentIsObject) return Failure("it is not a browser's bookmark file");
  std::vector<Entry>& entries = reader.entries;
  const std::uint32_t roots = entries.front().roots;
  if (roots == Entry::kNone) return Failure("it is not a browser's bookmark file");

  BrowserBookmarksRead read;
  read.ok = true;
  std::map<std::string, bool, std::less<>> seen;
  // The roots in the order the browser shows them, under the names it gives.
  const std::pair<std::uint32_t, const char*> kRoots[] = {{entries[roots].bar, "Bookmarks bar"},
                                                          {entries[roots].other, "Other bookmarks"},
                                                          {entries[roots].synced, "Mobile bookmarks"}};
  for (const auto& [root, fallback] : kRoots) {
    if (root == Entry::kNone) continue;
    std::string name(entries[root].name);
    if (name.empty()) name = fallback;
    NoteFolder(read, seen, name);
    WalkChromium(entries, entries[root], name, read, seen);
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
