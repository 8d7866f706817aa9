#include "exchange/BrowserBookmarks.h"

#include <charconv>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <system_error>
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

struct PlacesRow {
  std::int64_t id = 0;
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
  Statement statement;
  const char* sql =
      "SELECT b.id, b.type, b.parent, b.position, IFNULL(b.title, ''), IFNULL(b.guid, ''), IFNULL(p.url, ''), "
      "IFNULL(b.dateAdded, 0) FROM moz_bookmarks b LEFT JOIN moz_places p ON b.fk = p.id "
      "ORDER BY b.parent, b.position, b.id";
  if (sqlite3_prepare_v2(sqlite.db, sql, -1, &statement.statement, nullptr) != SQLITE_OK)
    return Failure(shown + " is not a Firefox bookmark database: " + sqlite3_errmsg(sqlite.db) + ".");

  std::vector<PlacesRow> rows;
  std::unordered_map<std::int64_t, std::vector<std::size_t>> children;
  std::int64_t root = -1;
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(statement.statement)) == SQLITE_ROW) {
    PlacesRow row;
    row.id = sqlite3_column_int64(statement.statement, 0);
    row.type = sqlite3_column_int(statement.statement, 1);
    const std::int64_t parent = sqlite3_column_int64(statement.statement, 2);
    row.title = ColumnText(statement.statement, 4);
    row.guid = ColumnText(statement.statement, 5);
    row.url = ColumnText(statement.statement, 6);
    row.addedMicroseconds = sqlite3_column_int64(statement.statement, 7);
    if (row.guid == "root________") root = row.id;
    children[parent].push_back(rows.size());
    rows.push_back(std::move(row));
  }
  if (step != SQLITE_DONE) return Failure(shown + " cannot be read: " + sqlite3_errmsg(sqlite.db) + ".");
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
    const PlacesRow& row = rows[found->second[frame.next++]];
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
    read.bookmarks.push_back(Bookmark(frame.name, row.title, row.url, row.addedMicroseconds / 1000000));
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

using nlohmann::json;

std::string StringField(const json& node, const char* key) {
  const auto found = node.find(key);
  return found != node.end() && found->is_string() ? found->get<std::string>() : std::string{};
}

// The JSON is already bounded in depth, so the walk's recursion is too.
void WalkChromium(const json& node, const std::string& folder, BrowserBookmarksRead& read,
                  std::map<std::string, bool, std::less<>>& seen) {
  const auto children = node.find("children");
  if (children == node.end() || !children->is_array()) return;
  for (const json& child : *children) {
    if (!child.is_object()) continue;
    const std::string type = StringField(child, "type");
    if (type == "folder") {
      const std::string name = StringField(child, "name");
      NoteFolder(read, seen, name);
      WalkChromium(child, name, read, seen);
    } else if (type == "url") {
      std::string address = StringField(child, "url");
      if (address.empty()) continue;
      read.bookmarks.push_back(Bookmark(folder, StringField(child, "name"), std::move(address),
                                        ChromiumTimeToUnixSeconds(StringField(child, "date_added"))));
    }
  }
}

}  // namespace

BrowserBookmarksRead ParseChromiumBookmarks(std::string_view text) {
  bool tooDeep = false;
  // Deeper values are dropped while parsing, so neither the parse nor the
  // document it builds can grow with a hostile nesting.
  const json::parser_callback_t keepShallow = [&tooDeep](int depth, json::parse_event_t, json&) {
    if (depth <= kMaxChromiumDepth) return true;
    tooDeep = true;
    return false;
  };
  const json document = json::parse(text.begin(), text.end(), keepShallow, /*allow_exceptions=*/false);
  if (document.is_discarded()) return Failure("it is not valid JSON");
  if (tooDeep) return Failure("its folders are nested deeper than any browser writes");
  if (!document.is_object()) return Failure("it is not a browser's bookmark file");
  const auto roots = document.find("roots");
  if (roots == document.end() || !roots->is_object()) return Failure("it is not a browser's bookmark file");

  BrowserBookmarksRead read;
  read.ok = true;
  std::map<std::string, bool, std::less<>> seen;
  // The roots in the order the browser shows them, under the names it gives.
  const std::pair<const char*, const char*> kRoots[] = {
      {"bookmark_bar", "Bookmarks bar"}, {"other", "Other bookmarks"}, {"synced", "Mobile bookmarks"}};
  for (const auto& [key, fallback] : kRoots) {
    const auto rootNode = roots->find(key);
    if (rootNode == roots->end() || !rootNode->is_object()) continue;
    std::string name = StringField(*rootNode, "name");
    if (name.empty()) name = fallback;
    NoteFolder(read, seen, name);
    WalkChromium(*rootNode, name, read, seen);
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
