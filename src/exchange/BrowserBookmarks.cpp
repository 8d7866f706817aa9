#include "exchange/BrowserBookmarks.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "exchange/BrowserDatabase.h"
#include "exchange/TextArena.h"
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

// A row of moz_bookmarks; its texts are views of the read's blocks.
struct PlacesRow {
  std::int64_t id = 0;
  std::int64_t parent = 0;
  std::int64_t position = 0;
  std::int64_t addedMicroseconds = 0;
  std::int64_t place = 0;  // its moz_places id, when the addresses are read apart
  std::string_view title;
  std::string_view url;    // when read with the row
  std::uint32_t slot = 0;  // a folder's (or the root's) place among the folders
  int type = 0;            // 1 bookmark, 2 folder, 3 separator
  Special special = Special::None;
  bool hasPlace = false;
};

// The addresses of moz_places by id, read in one pass over the table. Only
// taken where every id is a whole number, held once, within `limit`: then
// looking a bookmark's place up here gives what the join gives.
struct PlaceAddresses {
  TextArena text;
  // By id, a view of the address in `text`; no data: no such place (an
  // empty address is a view of kEmpty).
  std::vector<std::string_view> at;
  bool ok = false;
  static constexpr char kEmpty[] = "";

  std::string_view Of(std::int64_t id) const {
    if (id < 0 || static_cast<std::uint64_t>(id) >= at.size()) return {};
    return at[static_cast<std::size_t>(id)];
  }
};

void ReadPlaceAddresses(sqlite3* db, std::int64_t largestId, PlaceAddresses& out) {
  out.ok = false;
  Statement statement;
  if (sqlite3_prepare_v2(db, "SELECT id, url FROM moz_places", -1, &statement.statement, nullptr) != SQLITE_OK) return;
  out.at.assign(static_cast<std::size_t>(largestId) + 1, {});
  int step = SQLITE_ROW;
  bool textRead = true;
  while ((step = sqlite3_step(statement.statement)) == SQLITE_ROW) {
    sqlite3_value* const idValue = sqlite3_column_value(statement.statement, 0);
    if (sqlite3_value_type(idValue) != SQLITE_INTEGER) return;
    const std::int64_t id = sqlite3_value_int64(idValue);
    if (id < 0 || id > largestId || out.at[static_cast<std::size_t>(id)].data() != nullptr) return;
    const std::string_view url = ValueView(sqlite3_column_value(statement.statement, 1), textRead);
    if (!textRead) return;
    out.at[static_cast<std::size_t>(id)] =
        url.empty() ? std::string_view(PlaceAddresses::kEmpty, 0) : out.text.Keep(url);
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
  TextArena text;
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
// which they end; `reserveBound` the most rows to make room for at once.
void ReadRows(sqlite3* db, const std::string& sql, bool joined, std::int64_t from, std::int64_t to,
              std::int64_t reserveBound, RowsPart& part) {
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
  // The list then grows seldom, if at all.
  if (!joined) part.rows.reserve(static_cast<std::size_t>(std::clamp<std::int64_t>(to - from, 0, reserveBound)));
  int step = SQLITE_ROW;
  // Each column's value is taken once and read as it is needed: every
  // sqlite3_column_* call checks the statement and its errors again.
  sqlite3_value* v[8];
  bool textsRead = true;
  while ((step = sqlite3_step(s)) == SQLITE_ROW) {
    for (int column = 0; column < 8; ++column) v[column] = sqlite3_column_value(s, column);
    for (const int column : {0, 2, 3})
      if (sqlite3_value_type(v[column]) != SQLITE_INTEGER) part.usable = false;
    PlacesRow& row = part.rows.emplace_back();
    row.id = sqlite3_value_int64(v[0]);
    row.type = sqlite3_value_int(v[1]);
    row.parent = sqlite3_value_int64(v[2]);
    row.position = sqlite3_value_int64(v[3]);
    row.title = part.text.Keep(ValueView(v[4], textsRead));
    row.special = SpecialOf(ValueView(v[5], textsRead));
    if (joined) {
      row.url = part.text.Keep(ValueView(v[6], textsRead));
    } else {
      const int placeType = sqlite3_value_type(v[6]);
      if (placeType != SQLITE_INTEGER && placeType != SQLITE_NULL) part.usable = false;
      row.hasPlace = placeType == SQLITE_INTEGER;
      row.place = sqlite3_value_int64(v[6]);
    }
    row.addedMicroseconds = sqlite3_value_int64(v[7]);
    if (row.special == Special::Root) {
      ++part.roots;
      part.root = row.id;
    }
    if (!textsRead) {
      step = SQLITE_NOMEM;
      break;
    }
  }
  part.step = step;
  if (step != SQLITE_DONE) part.error = textsRead ? sqlite3_errmsg(db) : sqlite3_errstr(SQLITE_NOMEM);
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
  TextArena text;
  PlaceAddresses places;
  std::int64_t root = -1;
  bool joined = true;

  std::string_view Title(const PlacesRow& row) const { return row.title; }
  std::string_view Url(const PlacesRow& row) const {
    if (joined) return row.url;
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
  // A NULL reads as an empty text or 0, as IFNULL gives it in the join.
  const std::string kApart =
      "SELECT id, type, parent, position, title, guid, fk, dateAdded FROM moz_bookmarks "
      "WHERE rowid >= ?1 AND rowid < ?2";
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
      // Room for as many rows as a stretch spans, but no more than the file
      // holds at 64 bytes a row (a browser's take more): a span of rowids
      // far apart costs no memory.
      const auto reserveBound = static_cast<std::int64_t>(source.bytes() / 64 + 1024);
      RowsPart later;
      const auto readLater = [&](sqlite3* connection) {
        ReadPlaceAddresses(connection, sizes.largestPlace, read.places);
        ReadRows(connection, kApart, false, split, sizes.lastRow + 1, reserveBound, later);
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
        ReadRows(db, kApart, false, sizes.firstRow, split, reserveBound, part);
        if (other.joinable()) {
          other.join();
        } else {
          readLater(db);
        }
      }
      if (!part.prepared || !later.prepared || part.step != SQLITE_DONE || later.step != SQLITE_DONE || !part.usable ||
          !later.usable || !read.places.ok || part.roots + later.roots > 1)
        return std::nullopt;
      // The later rows after the earlier, their texts kept too.
      part.text.Take(std::move(later.text));
      part.rows.insert(part.rows.end(), later.rows.begin(), later.rows.end());
      if (later.roots > 0) part.root = later.root;
    } else {
      ReadRows(db, plan == Plan::Sorted ? kJoined + " ORDER BY b.parent, b.position, b.id" : kJoined, true, 0, 0, 0,
               part);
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

  // The rows' texts are the bookmarks' own: kept with the result, not
  // copied, with the names given to the roots.
  struct Texts {
    PlacesRows rows;
    std::deque<std::string> rootNames;
  };
  const auto texts = std::make_shared<Texts>();
  texts->rows = std::move(read);
  const PlacesRows& kept = texts->rows;
  BrowserBookmarksRead result;
  result.ok = true;
  result.texts = texts;
  std::size_t bookmarks = 0;
  for (const PlacesRow& row : kept.rows) bookmarks += row.type == 1;
  result.bookmarks.reserve(bookmarks);
  SeenFolders seen;
  // Depth first in the browser's order, with a stack of our own: a damaged
  // or hostile database may nest (or loop) as deep as it likes.
  struct Frame {
    std::uint32_t slot;
    std::string_view name;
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
    const PlacesRow& row = kept.rows[order[frame.next++]];
    if (row.type == 2) {
      if (row.special == Special::Tags) continue;  // tags, not folders: each entry is another bookmark's tag
      if (visited[row.slot]) continue;
      visited[row.slot] = 1;
      const std::string_view name =
          stack.size() == 1 ? std::string_view(texts->rootNames.emplace_back(RootName(row.special, kept.Title(row))))
                            : kept.Title(row);
      NoteFolder(result, seen, name);
      stack.push_back({row.slot, name, first[row.slot]});
      continue;
    }
    if (row.type != 1) continue;
    const std::string_view url = kept.Url(row);
    if (url.empty() || url.starts_with("place:")) continue;
    if (stack.size() == 1) continue;  // nothing but the roots sits in the root
    result.bookmarks.push_back(Bookmark(frame.name, kept.Title(row), url, row.addedMicroseconds / 1000000));
  }
  // Only the texts are viewed from here on: the rows and the places by id
  // are let go before the batch is made.
  std::vector<PlacesRow>().swap(texts->rows.rows);
  decltype(PlaceAddresses::at)().swap(texts->rows.places.at);
  return result;
}

// ---- Chromium ------------------------------------------------------------

namespace {

// Eight decimal digits as a number, eight at once; false when any of them
// is not a digit.
bool EightDigits(const char* at, std::uint64_t& value) {
  std::uint64_t chunk = 0;
  std::memcpy(&chunk, at, 8);
  // Each byte is '0'..'9' when its high half is 3 and adding 6 keeps it so.
  constexpr std::uint64_t kHigh = 0xF0F0F0F0F0F0F0F0u;
  if (((chunk & kHigh) | (((chunk + 0x0606060606060606u) & kHigh) >> 4)) != 0x3333333333333333u) return false;
  chunk -= 0x3030303030303030u;  // the first digit is the lowest byte
  chunk = chunk * 10 + (chunk >> 8);
  chunk = (((chunk & 0x000000FF000000FFu) * (100 + (1000000ull << 32))) +
           (((chunk >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32)))) >>
          32;
  value = chunk;
  return true;
}

}  // namespace

std::int64_t ChromiumTimeToUnixSeconds(std::string_view text) {
  std::int64_t microseconds = 0;
  // Up to 18 digits cannot overflow: added up directly, as every bookmark's
  // date is (Chromium writes 17), the leading ones one by one, then eight
  // at a time.
  bool digits = !text.empty() && text.size() <= 18;
  const std::size_t head = text.size() % 8;
  for (std::size_t i = 0; digits && i < head; ++i) {
    const unsigned digit = static_cast<unsigned char>(text[i]) - static_cast<unsigned>('0');
    digits = digit < 10;
    microseconds = microseconds * 10 + static_cast<std::int64_t>(digit);
  }
  for (std::size_t i = head; digits && i < text.size(); i += 8) {
    std::uint64_t eight = 0;
    digits = EightDigits(text.data() + i, eight);
    microseconds = microseconds * 100000000 + static_cast<std::int64_t>(eight);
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
// views of the reader's own; the date is read while its text is at hand.
struct Entry {
  static constexpr std::uint32_t kNone = ~0u;
  enum class Type : std::uint8_t { Other, Folder, Url };
  std::string_view name, url;     // empty: missing, or not a string
  std::int64_t addedSeconds = 0;  // 0: missing, not a string, or no date
  std::uint32_t parent = kNone;   // the entry whose "children" list holds it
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
        case Field::Added: entry.addedSeconds = ChromiumTimeToUnixSeconds(text); break;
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
      case Field::Added: entry.addedSeconds = 0; break;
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

// What a read's texts are views of: the input, and copies of those with
// escapes, which are the parser's own until the read is done with it.
struct ChromiumTexts {
  std::string input;  // empty when the parser made its own copy, kept with it
  std::unique_ptr<json::Reader> parser = std::make_unique<json::Reader>();
  std::deque<std::string> unescaped;
  // `text`, or its copy when it is the parser's, so that the parser need not
  // be kept.
  std::string_view Kept(std::string_view text) {
    if (input.empty() || text.empty()) return text;
    const auto at = reinterpret_cast<std::uintptr_t>(text.data());
    const auto start = reinterpret_cast<std::uintptr_t>(input.data());
    if (at >= start && at - start <= input.size()) return text;
    return unescaped.emplace_back(text);
  }
};

// Reads the text with the room after it that the parser needs: the input
// of `texts`, of which the bookmarks keep views, and whatever they keep of
// the parser's is copied, so that its memory (several times the file's) is
// given back before the import goes on; or a copy made by the parser, which
// the read then keeps.
template <class Text>
BrowserBookmarksRead ParseChromium(Text& text, std::shared_ptr<ChromiumTexts> texts) {
  json::Reader* const parser = texts->parser.get();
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
  std::vector<Entry>& entries = reader.entries;
  const std::uint32_t roots = reader.holders.front().roots;
  if (roots == Entry::kNone) return Failure("it is not a browser's bookmark file");
  Holder rootsHolder{roots};
  for (const Holder& holder : reader.holders)
    if (holder.entry == roots) rootsHolder = holder;

  BrowserBookmarksRead read;
  read.ok = true;
  ChromiumTexts& kept = *texts;
  read.texts = std::move(texts);
  // Room for every entry, which no file exceeds: the list is not moved as
  // it grows, and what stays unused is never touched.
  read.bookmarks.reserve(entries.size());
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
    const std::string_view rootName =
        entries[root].name.empty() ? std::string_view(fallback) : kept.Kept(entries[root].name);
    NoteFolder(read, seen, rootName);
    taken[root] = 1;
    const std::uint32_t end = root < reader.ends.size() ? reader.ends[root] : root + 1;
    for (std::uint32_t i = root + 1; i < end; ++i) {
      Entry& entry = entries[i];
      const std::uint32_t parent = entry.parent;
      if (parent == Entry::kNone || !taken[parent] || entry.list != entries[parent].lists) continue;
      if (parent != root && entries[parent].type != Entry::Type::Folder) continue;
      if (entry.type == Entry::Type::Folder) {
        taken[i] = 1;
        entry.name = kept.Kept(entry.name);
        NoteFolder(read, seen, entry.name);
      } else if (entry.type == Entry::Type::Url && !entry.url.empty()) {
        entry.name = kept.Kept(entry.name);
        entry.url = kept.Kept(entry.url);
        read.bookmarks.push_back(
            Bookmark(parent == root ? rootName : entries[parent].name, entry.name, entry.url, entry.addedSeconds));
      }
    }
  }
  if (!kept.input.empty()) kept.parser.reset();
  return read;
}

}  // namespace

BrowserBookmarksRead ParseChromiumBookmarks(std::string_view text) {
  return ParseChromium(text, std::make_shared<ChromiumTexts>());
}

BrowserBookmarksRead ReadChromiumBookmarks(const fs::path& bookmarksFile) {
  ReadResult file = ReadWholeFile(bookmarksFile);
  const std::string shown = bookmarksFile.string();
  if (file.status == ReadStatus::Missing) return Failure(shown + " does not exist.");
  if (file.status != ReadStatus::Ok) return Failure(shown + " cannot be read: " + file.error + ".");
  auto texts = std::make_shared<ChromiumTexts>();
  texts->input = std::move(file.bytes);
  BrowserBookmarksRead read = ParseChromium(texts->input, texts);
  if (!read.ok) read.error = shown + " cannot be read: " + read.error + ".";
  return read;
}

}  // namespace linkshelf
