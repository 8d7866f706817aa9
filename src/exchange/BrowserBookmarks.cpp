#include "exchange/BrowserBookmarks.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

#include "exchange/BrowserDatabase.h"
#include "store/FileIO.h"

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

// The folders Firefox knows by their fixed identifiers.
enum class Special : unsigned char { None, Root, Menu, Toolbar, Unfiled, Mobile, Tags };

Special SpecialOf(std::string_view guid) {
  // Every row has a guid; only the fixed ones end in underscores.
  if (guid.size() != 12 || !guid.ends_with("____")) return Special::None;
  if (guid == "root________") return Special::Root;
  if (guid == "menu________") return Special::Menu;
  if (guid == "toolbar_____") return Special::Toolbar;
  if (guid == "unfiled_____") return Special::Unfiled;
  if (guid == "mobile______") return Special::Mobile;
  if (guid == "tags________") return Special::Tags;
  return Special::None;
}

std::string RootName(Special special, std::string_view title) {
  switch (special) {
    case Special::Menu: return kFirefoxMenuName;
    case Special::Toolbar: return kFirefoxToolbarName;
    case Special::Unfiled: return kFirefoxOtherName;
    case Special::Mobile: return kFirefoxMobileName;
    default: return std::string(title);
  }
}

// A row of moz_bookmarks; its texts stand in the read's one text.
struct PlacesRow {
  std::int64_t id = 0;
  std::int64_t parent = 0;
  std::int64_t position = 0;
  std::int64_t addedMicroseconds = 0;
  std::int64_t place = 0;  // its moz_places id, when the addresses are read apart
  std::size_t title = 0, titleSize = 0;
  std::size_t url = 0, urlSize = 0;  // when read with the row
  std::uint32_t slot = 0;            // a folder's (or the root's) place among the folders
  int type = 0;                      // 1 bookmark, 2 folder, 3 separator
  Special special = Special::None;
  bool hasPlace = false;
};

constexpr std::size_t kNowhere = static_cast<std::size_t>(-1);

// The addresses of moz_places by id, read in one pass over the table. Only
// taken where every id is a whole number, held once, within `limit`: then
// looking a bookmark's place up here gives what the join gives.
struct PlaceAddresses {
  std::string text;
  std::vector<std::pair<std::size_t, std::size_t>> at;  // by id: where in `text`, and its size; kNowhere: none
  bool ok = false;

  std::string_view Of(std::int64_t id) const {
    if (id < 0 || static_cast<std::uint64_t>(id) >= at.size() || at[static_cast<std::size_t>(id)].first == kNowhere)
      return {};
    const auto [begin, size] = at[static_cast<std::size_t>(id)];
    return std::string_view(text).substr(begin, size);
  }
};

void ReadPlaceAddresses(sqlite3* db, std::int64_t largestId, PlaceAddresses& out) {
  out.ok = false;
  Statement statement;
  if (sqlite3_prepare_v2(db, "SELECT id, url FROM moz_places", -1, &statement.statement, nullptr) != SQLITE_OK) return;
  out.at.assign(static_cast<std::size_t>(largestId) + 1, {kNowhere, 0});
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(statement.statement)) == SQLITE_ROW) {
    if (sqlite3_column_type(statement.statement, 0) != SQLITE_INTEGER) return;
    const std::int64_t id = sqlite3_column_int64(statement.statement, 0);
    if (id < 0 || id > largestId || out.at[static_cast<std::size_t>(id)].first != kNowhere) return;
    const std::string_view url = ColumnView(statement.statement, 1);
    out.at[static_cast<std::size_t>(id)] = {out.text.size(), url.size()};
    out.text += url;
  }
  out.ok = step == SQLITE_DONE;
}

// How the rows are asked for. The bookmarks' addresses are joined in by
// SQLite, one look-up of moz_places per row; or, where moz_places is not
// much larger than moz_bookmarks (no long history besides the bookmarks),
// both tables are read straight through, moz_places on a thread of its own
// where one can be had, and the two are matched here, which costs far less.
// Sorted: SQLite sorts the rows as well (see below).
enum class Plan { Apart, Joined, Sorted };

// Rows of moz_bookmarks as one statement gives them, with their texts.
struct RowsPart {
  std::vector<PlacesRow> rows;
  std::string text;
  std::int64_t root = -1;
  int roots = 0;
  // Whether the rows can be taken as read: false where the order must be
  // left to SQLite, or an address read apart would not be what the join gives.
  bool usable = true;
  bool prepared = false;
  int step = SQLITE_DONE;
  std::string error;  // SQLite's, when not prepared or a step failed
};

// Reads every row `sql` gives: id, type, parent, position, title, guid,
// then the address (joined) or the place's id (apart), then dateAdded.
// `from`: the rowid the rows read apart begin at, and `to` the one before
// which they end.
void ReadRows(sqlite3* db, const std::string& sql, bool joined, std::int64_t from, std::int64_t to, RowsPart& part) {
  Statement statement;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement.statement, nullptr) != SQLITE_OK) {
    part.error = sqlite3_errmsg(db);
    return;
  }
  part.prepared = true;
  sqlite3_stmt* const s = statement.statement;
  if (!joined) {
    sqlite3_bind_int64(s, 1, from);
    sqlite3_bind_int64(s, 2, to);
  }
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(s)) == SQLITE_ROW) {
    for (const int column : {0, 2, 3})
      if (sqlite3_column_type(s, column) != SQLITE_INTEGER) part.usable = false;
    PlacesRow& row = part.rows.emplace_back();
    row.id = sqlite3_column_int64(s, 0);
    row.type = sqlite3_column_int(s, 1);
    row.parent = sqlite3_column_int64(s, 2);
    row.position = sqlite3_column_int64(s, 3);
    const std::string_view title = ColumnView(s, 4);
    row.title = part.text.size();
    row.titleSize = title.size();
    part.text += title;
    row.special = SpecialOf(ColumnView(s, 5));
    if (joined) {
      const std::string_view url = ColumnView(s, 6);
      row.url = part.text.size();
      row.urlSize = url.size();
      part.text += url;
    } else {
      const int placeType = sqlite3_column_type(s, 6);
      if (placeType != SQLITE_INTEGER && placeType != SQLITE_NULL) part.usable = false;
      row.hasPlace = placeType == SQLITE_INTEGER;
      row.place = sqlite3_column_int64(s, 6);
    }
    row.addedMicroseconds = sqlite3_column_int64(s, 7);
    if (row.special == Special::Root) {
      ++part.roots;
      part.root = row.id;
    }
  }
  part.step = step;
  if (step != SQLITE_DONE) part.error = sqlite3_errmsg(db);
}

// What a read apart needs to know first.
struct ApartSizes {
  std::int64_t largestPlace = 0;
  std::int64_t firstRow = 0, lastRow = 0;  // moz_bookmarks' rowids
};

// Whether moz_places can be read apart: where it is not much larger than
// moz_bookmarks, and a table of it by id no larger than the file could need.
bool ApartPays(sqlite3* db, std::uintmax_t fileBytes, ApartSizes& sizes) {
  Statement statement;
  if (sqlite3_prepare_v2(db,
                         "SELECT (SELECT max(id) FROM moz_places), (SELECT min(rowid) FROM moz_bookmarks), "
                         "(SELECT max(rowid) FROM moz_bookmarks)",
                         -1, &statement.statement, nullptr) != SQLITE_OK ||
      sqlite3_step(statement.statement) != SQLITE_ROW)
    return false;
  for (const int column : {0, 1, 2})
    if (sqlite3_column_type(statement.statement, column) != SQLITE_INTEGER) return false;
  sizes.largestPlace = sqlite3_column_int64(statement.statement, 0);
  sizes.firstRow = sqlite3_column_int64(statement.statement, 1);
  sizes.lastRow = sqlite3_column_int64(statement.statement, 2);
  // A row of moz_places takes more than 16 bytes of its file.
  const auto bound = static_cast<std::int64_t>(std::min<std::uintmax_t>(fileBytes / 16 + 1024, 1u << 30));
  constexpr std::int64_t kFar = std::int64_t{1} << 40;
  if (sizes.largestPlace < 0 || sizes.largestPlace > bound || sizes.firstRow < -kFar || sizes.lastRow > kFar)
    return false;
  return sizes.largestPlace / 2 <= sizes.lastRow - sizes.firstRow + 512;
}

struct PlacesRows {
  std::vector<PlacesRow> rows;
  std::string text;
  PlaceAddresses places;
  std::int64_t root = -1;
  bool joined = true;

  std::string_view Title(const PlacesRow& row) const { return std::string_view(text).substr(row.title, row.titleSize); }
  std::string_view Url(const PlacesRow& row) const {
    if (joined) return std::string_view(text).substr(row.url, row.urlSize);
    return row.hasPlace ? places.Of(row.place) : std::string_view{};
  }
};

}  // namespace

BrowserBookmarksRead ReadFirefoxPlaces(const fs::path& placesFile) {
  const std::string shown = placesFile.string();
  std::error_code error;
  if (!fs::exists(placesFile, error)) return Failure(shown + " does not exist.");
  BrowserDatabase source;
  if (std::string why = source.Open(placesFile); !why.empty()) return Failure(shown + " cannot be read: " + why + ".");
  sqlite3* const db = source.db();
  // A damaged file must fail fast rather than look like an empty profile.
  // The rows are asked for in the table's order, and each folder's put in
  // the browser's (by position, then id) here, which costs far less than
  // SQLite's sort of every row. Only where that order is not SQLite's own
  // (values other than whole numbers, two rows alike in both, as a damaged
  // or hostile database may have) is SQLite asked to sort them.
  const std::string kJoined =
      "SELECT b.id, b.type, b.parent, b.position, IFNULL(b.title, ''), IFNULL(b.guid, ''), IFNULL(p.url, ''), "
      "IFNULL(b.dateAdded, 0) FROM moz_bookmarks b LEFT JOIN moz_places p ON b.fk = p.id";
  // The table's order is its rowids' (as the join's, whose outer table it
  // is), so two stretches of rowids read one after the other give it too.
  const std::string kApart =
      "SELECT id, type, parent, position, IFNULL(title, ''), IFNULL(guid, ''), fk, IFNULL(dateAdded, 0) "
      "FROM moz_bookmarks WHERE rowid >= ?1 AND rowid < ?2";
  PlacesRows read;
  // Each folder's rows (their indices), by folder: folder k's are
  // order[first[k]] up to order[first[k + 1]].
  std::vector<std::uint32_t> order;
  std::vector<std::uint32_t> first;
  std::uint32_t rootSlot = 0;
  // Empty when the rows are read, else the failure; `usable` whether the
  // rows can be taken as read: false where the order had to be left to
  // SQLite, or the addresses read apart would not be what the join gives.
  const auto readRows = [&](Plan plan, bool& usable) -> std::optional<BrowserBookmarksRead> {
    read.root = -1;
    read.joined = plan != Plan::Apart;
    usable = false;
    RowsPart part;
    if (plan == Plan::Apart) {
      ApartSizes sizes;
      if (!ApartPays(db, source.bytes(), sizes)) return std::nullopt;
      // Another thread reads moz_places and the later rows of moz_bookmarks,
      // as many as make its share about this one's (a place costs about
      // three sevenths of a bookmark); without one, this thread reads them all.
      const std::int64_t span = sizes.lastRow - sizes.firstRow + 1;
      const std::int64_t split = sizes.firstRow + std::min(span, (span + sizes.largestPlace * 3 / 7) / 2);
      RowsPart later;
      const auto readLater = [&](sqlite3* connection) {
        ReadPlaceAddresses(connection, sizes.largestPlace, read.places);
        ReadRows(connection, kApart, false, split, sizes.lastRow + 1, later);
      };
      {
        // The thread ends before its connection closes.
        Sqlite second;
        std::jthread other;
        // A small profile is read sooner than a thread and a connection of
        // its own are had.
        constexpr std::int64_t kRowsWorthAThread = 8192;
        if (span + sizes.largestPlace >= kRowsWorthAThread && source.OpenAnother(second).empty()) {
          try {
            other = std::jthread(readLater, second.db);
          } catch (const std::system_error&) {
          }
        }
        ReadRows(db, kApart, false, sizes.firstRow, split, part);
        if (other.joinable()) {
          other.join();
        } else {
          readLater(db);
        }
      }
      if (!part.prepared || !later.prepared || part.step != SQLITE_DONE || later.step != SQLITE_DONE || !part.usable ||
          !later.usable || !read.places.ok || part.roots + later.roots > 1)
        return std::nullopt;
      // The later rows after the earlier, their texts too.
      const std::size_t base = part.text.size();
      part.text += later.text;
      part.rows.reserve(part.rows.size() + later.rows.size());
      for (PlacesRow& row : later.rows) {
        row.title += base;
        part.rows.push_back(row);
      }
      if (later.roots > 0) part.root = later.root;
    } else {
      ReadRows(db, plan == Plan::Sorted ? kJoined + " ORDER BY b.parent, b.position, b.id" : kJoined, true, 0, 0, part);
      if (!part.prepared) return Failure(shown + " is not a Firefox bookmark database: " + part.error + ".");
      if (part.step != SQLITE_DONE) return Failure(shown + " cannot be read: " + part.error + ".");
      // Which root counts depends on the order.
      if ((!part.usable || part.roots > 1) && plan != Plan::Sorted) return std::nullopt;
    }
    read.rows = std::move(part.rows);
    read.text = std::move(part.text);
    read.root = part.root;
    usable = true;

    // The folders (and the root) by id, each row in its folder's list in
    // the order read; a row in no folder is never reached.
    std::unordered_map<std::int64_t, std::uint32_t> slotOf;
    for (PlacesRow& row : read.rows)
      if (row.type == 2 || row.special == Special::Root)
        row.slot = slotOf.try_emplace(row.id, static_cast<std::uint32_t>(slotOf.size())).first->second;
    constexpr std::uint32_t kNoFolder = ~0u;
    std::vector<std::uint32_t> folderOf(read.rows.size(), kNoFolder);
    first.assign(slotOf.size() + 1, 0);
    std::int64_t lastParent = 0;
    std::uint32_t lastSlot = kNoFolder;
    for (std::size_t i = 0; i < read.rows.size(); ++i) {
      const std::int64_t parent = read.rows[i].parent;
      if (lastSlot == kNoFolder || parent != lastParent) {
        const auto found = slotOf.find(parent);
        lastParent = parent;
        lastSlot = found == slotOf.end() ? kNoFolder : found->second;
        if (lastSlot == kNoFolder) continue;
      }
      folderOf[i] = lastSlot;
      ++first[lastSlot + 1];
    }
    for (std::size_t k = 1; k < first.size(); ++k) first[k] += first[k - 1];
    order.assign(first.back(), 0);
    {
      std::vector<std::uint32_t> next(first.begin(), first.end() - 1);
      for (std::size_t i = 0; i < read.rows.size(); ++i)
        if (folderOf[i] != kNoFolder) order[next[folderOf[i]]++] = static_cast<std::uint32_t>(i);
    }
    if (read.root >= 0) rootSlot = slotOf.at(read.root);
    if (plan == Plan::Sorted) return std::nullopt;
    const auto before = [&](std::uint32_t a, std::uint32_t b) {
      const PlacesRow& x = read.rows[a];
      const PlacesRow& y = read.rows[b];
      return x.position != y.position ? x.position < y.position : x.id < y.id;
    };
    const auto strictlyOrdered = [&](auto begin, auto end) {
      for (auto at = begin; at != end && at + 1 != end; ++at)
        if (!before(at[0], at[1])) return false;
      return true;
    };
    for (std::size_t k = 0; k + 1 < first.size() && usable; ++k) {
      const auto begin = order.begin() + first[k];
      const auto end = order.begin() + first[k + 1];
      if (strictlyOrdered(begin, end)) continue;
      std::sort(begin, end, before);
      usable = strictlyOrdered(begin, end);
    }
    return std::nullopt;
  };
  bool usable = true;
  if (auto failed = readRows(Plan::Apart, usable)) return std::move(*failed);
  if (!usable) {
    if (auto failed = readRows(Plan::Joined, usable)) return std::move(*failed);
  }
  if (!usable) {
    if (auto failed = readRows(Plan::Sorted, usable)) return std::move(*failed);
  }
  if (read.root < 0) return Failure(shown + " holds no Firefox bookmarks.");

  BrowserBookmarksRead result;
  result.ok = true;
  std::size_t bookmarks = 0;
  for (const PlacesRow& row : read.rows) bookmarks += row.type == 1;
  result.bookmarks.reserve(bookmarks);
  std::map<std::string, bool, std::less<>> seen;
  // Depth first in the browser's order, with a stack of our own: a damaged
  // or hostile database may nest (or loop) as deep as it likes.
  struct Frame {
    std::uint32_t slot;
    std::string name;
    std::uint32_t next;
  };
  std::vector<Frame> stack;
  std::vector<unsigned char> visited(first.size(), 0);
  visited[rootSlot] = 1;
  stack.push_back({rootSlot, {}, first[rootSlot]});
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next >= first[frame.slot + 1]) {
      stack.pop_back();
      continue;
    }
    const PlacesRow& row = read.rows[order[frame.next++]];
    if (row.type == 2) {
      if (row.special == Special::Tags) continue;  // tags, not folders: each entry is another bookmark's tag
      if (visited[row.slot]) continue;
      visited[row.slot] = 1;
      std::string name = stack.size() == 1 ? RootName(row.special, read.Title(row)) : std::string(read.Title(row));
      NoteFolder(result, seen, name);
      stack.push_back({row.slot, std::move(name), first[row.slot]});
      continue;
    }
    if (row.type != 1) continue;
    const std::string_view url = read.Url(row);
    if (url.empty() || url.starts_with("place:")) continue;
    if (stack.size() == 1) continue;  // nothing but the roots sits in the root
    // A bookmark without a title is shown by its address in browsers too.
    const std::string_view title = read.Title(row);
    BrowserBookmark& bookmark = result.bookmarks.emplace_back();
    bookmark.folder = frame.name;
    bookmark.name = title.empty() ? url : title;
    bookmark.address = url;
    bookmark.addedSeconds = row.addedMicroseconds / 1000000;
  }
  return result;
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

using nlohmann::json;

// The objects of a Bookmarks file that can matter to the import, kept from
// the parser's events instead of the whole document: the document, its
// "roots" and their three entries, and every object of a "children" list
// below them. Chromium writes an entry's "children" before its "name" and
// "type", so what an entry is, and its folder's name, are known only once
// it has ended; the walk over these nodes afterwards reads them as the
// document would (the last of two equal keys counts, a field of the wrong
// type reads as missing).
struct Entry {
  static constexpr std::uint32_t kNone = ~0u;
  std::string type, name, url, added;  // empty: missing, or not a string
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

// The parser's events made into entries. Past the depth limit nothing is
// kept, but the text is parsed to its end, so that JSON which is both too
// deep and broken is told as broken.
class ChromiumReader {
 public:
  using string_t = json::string_t;

  std::vector<Entry> entries;  // the document first
  bool documentIsObject = false;
  bool tooDeep = false;

  bool null() { return Value(); }
  bool boolean(bool) { return Value(); }
  bool number_integer(json::number_integer_t) { return Value(); }
  bool number_unsigned(json::number_unsigned_t) { return Value(); }
  bool number_float(json::number_float_t, const string_t&) { return Value(); }
  bool binary(json::binary_t&) { return Value(); }
  bool string(string_t& text) {
    // Copied, not moved: the parser keeps its buffer's room for the next text.
    if (std::string* field = StringField()) field->assign(text);
    return Value();
  }
  bool key(string_t& text) {
    Deep();
    pending_ = Field::None;
    if (open_.empty() || open_.back().entry == Entry::kNone || !open_.back().isObject) return true;
    pending_ = FieldOf(text);
    Entry& entry = entries[open_.back().entry];
    // A later key of the same name replaces what an earlier one gave.
    switch (pending_) {
      case Field::Type: entry.type.clear(); break;
      case Field::Name: entry.name.clear(); break;
      case Field::Url: entry.url.clear(); break;
      case Field::Added: entry.added.clear(); break;
      case Field::Roots: entry.roots = Entry::kNone; break;
      case Field::Bar: entry.bar = Entry::kNone; break;
      case Field::Other: entry.other = Entry::kNone; break;
      case Field::Synced: entry.synced = Entry::kNone; break;
      case Field::Children: entry.children.clear(); break;
      case Field::None: break;
    }
    return true;
  }
  bool start_object(std::size_t) {
    std::uint32_t kept = Entry::kNone;
    if (!Deep()) {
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
    }
    pending_ = Field::None;
    open_.push_back({kept, true});
    return true;
  }
  bool start_array(std::size_t) {
    // Only an entry's "children" list is looked into.
    std::uint32_t of = Entry::kNone;
    if (!Deep() && !open_.empty() && open_.back().isObject && open_.back().entry != Entry::kNone &&
        pending_ == Field::Children)
      of = open_.back().entry;
    pending_ = Field::None;
    open_.push_back({of, false});
    return true;
  }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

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
    Deep();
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
  std::string* StringField() {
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
// Each entry is in one list only, so its texts can be moved out.
void WalkChromium(std::vector<Entry>& entries, Entry& node, const std::string& folder, BrowserBookmarksRead& read,
                  std::map<std::string, bool, std::less<>>& seen) {
  for (const std::uint32_t index : node.children) {
    Entry& child = entries[index];
    if (child.type == "folder") {
      const std::string name = std::move(child.name);
      NoteFolder(read, seen, name);
      WalkChromium(entries, child, name, read, seen);
    } else if (child.type == "url") {
      if (child.url.empty()) continue;
      read.bookmarks.push_back(
          Bookmark(folder, std::move(child.name), std::move(child.url), ChromiumTimeToUnixSeconds(child.added)));
    }
  }
}

}  // namespace

BrowserBookmarksRead ParseChromiumBookmarks(std::string_view text) {
  ChromiumReader reader;
  // A bookmark takes a few hundred bytes of JSON: room for most files'
  // entries, so that they are seldom moved as the list grows.
  reader.entries.reserve(text.size() / 200 + 16);
  if (!json::sax_parse(text.begin(), text.end(), &reader)) return Failure("it is not valid JSON");
  if (reader.tooDeep) return Failure("its folders are nested deeper than any browser writes");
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
    std::string name = std::move(entries[root].name);
    if (name.empty()) name = fallback;
    NoteFolder(read, seen, name);
    WalkChromium(entries, entries[root], name, read, seen);
  }
  return read;
}

BrowserBookmarksRead ReadChromiumBookmarks(const fs::path& bookmarksFile) {
  const ReadResult file = ReadWholeFile(bookmarksFile);
  const std::string shown = bookmarksFile.string();
  if (file.status == ReadStatus::Missing) return Failure(shown + " does not exist.");
  if (file.status != ReadStatus::Ok) return Failure(shown + " cannot be read: " + file.error + ".");
  BrowserBookmarksRead read = ParseChromiumBookmarks(file.bytes);
  if (!read.ok) read.error = shown + " cannot be read: " + read.error + ".";
  return read;
}

}  // namespace linkshelf
