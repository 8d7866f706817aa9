/*
 * Tests the readers that turn Firefox's SQLite database and Chromium's JSON file into one list of
 * bookmarks with folder, name, address and time, along with the search for profiles and the lookup
 * of a page's address by its title. Fixture files give the ordinary case and are compared with
 * rows loaded from expected.json by a small JSON handler. The edge cases build their own database
 * in a temporary folder or their own JSON text. A file that cannot be read has to come back with
 * ok false, no bookmarks and a reason. Several databases are read while a second connection holds
 * them open, so the order of opening, reading and closing matters there.
 */
#include "exchange/BrowserBookmarks.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "exchange/BrowserHistory.h"
#include "exchange/BrowserProfiles.h"
#include "store/Json.h"
#include "support/Files.h"

namespace linkshelf {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::WriteFile;

// The fixtures are shared by the tests and read in place; a test that changes a database works on
// a copy.
const fs::path kFixtures = fs::path(LINKSHELF_FIXTURES) / "browsers";

// One object stands for one folder and removes it with all its content at the end of the scope. It
// must not be copied, as each copy would remove the same folder.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "browser-test-XXXXXX").string();
    // mkdtemp writes the unique name over the six X's, so it needs the writable buffer that data()
    // of a non-const string gives.
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempFolder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Turns each bookmark into four strings, the form ExpectedRows produces, so that one EXPECT_EQ
// compares all of them, order included. The strings are copies and do not depend on read.
std::vector<std::vector<std::string>> Rows(const BrowserBookmarksRead& read) {
  std::vector<std::vector<std::string>> rows;
  for (const BrowserBookmark& b : read.bookmarks)
    rows.push_back(
        {std::string(b.folder), std::string(b.name), std::string(b.address), std::to_string(b.addedSeconds)});
  return rows;
}

// The rows of one fixture in expected.json: {"fixture": [[folder, name,
// address, seconds], ...], ...}, each field kept as its text.
class ExpectedRows {
 public:
  // The reader calls the methods below as it meets each piece of the text, and a false from one
  // would mean stop. depth_ tells where it is: 1 inside the outer object, 2 inside a fixture's
  // list, 3 inside one row.
  explicit ExpectedRows(std::string fixture) : fixture_(std::move(fixture)) {}
  std::vector<std::vector<std::string>> rows;
  bool null() { return true; }
  bool boolean(bool) { return true; }
  // A number that is not whole becomes "?", which std::to_string cannot produce, so such a row
  // fails the comparison and is not silently rounded.
  bool number(std::optional<std::int64_t> whole) { return Field(whole ? std::to_string(*whole) : "?"); }
  bool string(std::string_view text) { return Field(std::string(text)); }
  bool key(std::string_view name) {
    // Only keys of the outer object name fixtures. The flag then holds until the next such key, so
    // it covers the whole list that follows.
    if (depth_ == 1) inFixture_ = name == fixture_;
    return true;
  }
  bool start_object() { return Open(false); }
  bool start_array() { return Open(true); }
  bool end_object() { return --depth_ >= 0; }
  bool end_array() { return --depth_ >= 0; }

 private:
  bool Open(bool array) {
    // For {"f": [["a"]]} the object raises the depth to 1, the list to 2 and the row to 3, and
    // only that last step adds a row.
    if (++depth_ == 3 && array && inFixture_) rows.emplace_back();
    return true;
  }
  bool Field(std::string text) {
    // In this format a value at depth 3 stands inside a row that Open has just added, so back()
    // has something to return.
    if (inFixture_ && depth_ == 3) rows.back().push_back(std::move(text));
    return true;
  }
  std::string fixture_;
  int depth_ = 0;
  bool inFixture_ = false;
};

// The expected values were worked out from the same files by Python's sqlite3
// and json modules (tests/fixtures/browsers/expected.py).
std::vector<std::vector<std::string>> Expected(const std::string& fixture) {
  std::string text = ReadFile(kFixtures / "expected.json");
  ExpectedRows expected(fixture);
  json::Reader reader;
  // Read returns an empty string on success and otherwise its error, which the failed check then
  // prints. A fixture name that expected.json does not hold gives no rows, and so a mismatch with
  // a reader that found some.
  EXPECT_EQ(reader.Read(text, expected, 16), "");
  return expected.rows;
}

TEST(BrowserFixtures, ReadEveryBookmarkAsTheBrowserHoldsIt) {
  struct Case {
    const char* fixture;
    // Both readers have the same signature, so one table can run them through a function pointer.
    BrowserBookmarksRead (*read)(const fs::path&);
    std::vector<std::string> someFolders;
  };
  const Case cases[] = {
      {"firefox/places.sqlite", ReadFirefoxPlaces, {"Bookmarks Menu", "Bookmarks Toolbar", "Nested deeper", "Empty"}},
      {"chromium/Default/Bookmarks", ReadChromiumBookmarks, {"Bookmarks bar", "Drafts", "To sort", "Other bookmarks"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const BrowserBookmarksRead read = c.read(kFixtures / c.fixture);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(Rows(read), Expected(c.fixture));
    // Folders are checked on their own because one without bookmarks appears in no row.
    for (const std::string& folder : c.someFolders)
      EXPECT_NE(std::find(read.folders.begin(), read.folders.end(), folder), read.folders.end()) << folder;
  }
}

TEST(BrowserFixtures, TheBrowsersOwnFilesAreNeverWritten) {
  const fs::path places = kFixtures / "firefox/places.sqlite";
  const std::string before = ReadFile(places);
  // The modification time is compared as well as the content, since rewriting the same bytes would
  // leave the content equal.
  const auto time = fs::last_write_time(places);
  ASSERT_TRUE(ReadFirefoxPlaces(places).ok);
  EXPECT_EQ(ReadFile(places), before);
  EXPECT_EQ(fs::last_write_time(places), time);
  fs::path wal = places;
  // += appends to the file name and gives "places.sqlite-wal"; the / operator would name a file
  // inside a folder. SQLite keeps its write-ahead log under that name, and opening a database in
  // WAL mode the ordinary way may create it.
  wal += "-wal";
  EXPECT_FALSE(fs::exists(wal));
}

// Firefox holds its database in exclusive locking mode while it runs, with
// its latest changes in the write-ahead log.
TEST(FirefoxPlaces, ReadsALockedDatabaseWithWhatItsLogHolds) {
  TempFolder folder;
  const fs::path places = folder.path() / "places.sqlite";
  // A copy, because the statements below insert into it.
  fs::copy_file(kFixtures / "firefox/places.sqlite", places);
  sqlite3* browser = nullptr;
  ASSERT_EQ(sqlite3_open(places.c_str(), &browser), SQLITE_OK);
  // Automatic checkpoints are off so that the new rows stay in the log and do not move into the
  // main file, where a reader that ignores the log would find them too. The bookmark hangs under
  // the toolbar folder, found by its guid.
  const char* setup =
      "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; PRAGMA locking_mode=EXCLUSIVE;"
      "INSERT INTO moz_places(url, title, guid) VALUES('https://just.added.example/', 'Just added', 'justadded001');"
      "INSERT INTO moz_bookmarks(type, fk, parent, position, title, dateAdded, guid) "
      "SELECT 1, (SELECT id FROM moz_places WHERE guid='justadded001'), id, 999, 'Just added', 1700000000000000, "
      "'justadded002' FROM moz_bookmarks WHERE guid='toolbar_____';";
  ASSERT_EQ(sqlite3_exec(browser, setup, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(browser);
  fs::path wal = places;
  wal += "-wal";
  // Confirms the starting point: without a log beside the database the test would show nothing.
  ASSERT_TRUE(fs::exists(wal));

  // The connection above is still open here on purpose. Closing it would release the lock and fold
  // the log into the database, and both conditions under test would be gone.
  const BrowserBookmarksRead read = ReadFirefoxPlaces(places);
  ASSERT_TRUE(read.ok) << read.error;
  ASSERT_FALSE(read.bookmarks.empty());
  bool found = false;
  for (const BrowserBookmark& b : read.bookmarks)
    if (b.name == "Just added") {
      found = true;
      EXPECT_EQ(b.folder, "Bookmarks Toolbar");
      EXPECT_EQ(b.address, "https://just.added.example/");
      // dateAdded is in microseconds: 1700000000000000 / 1000000 = 1700000000.
      EXPECT_EQ(b.addedSeconds, 1700000000);
    }
  EXPECT_TRUE(found);
  sqlite3_close(browser);
}

// A folder's bookmarks in the browser's order, by position and then id,
// whatever order the table holds them in: also where a damaged database
// holds positions that are no whole numbers, or one id twice.
TEST(FirefoxPlaces, AFoldersBookmarksComeByPositionThenId) {
  struct Case {
    const char* rows;  // id, place, position, title
    std::vector<std::string> names;
  };
  // The second row follows SQLite's order across types: NULL first, then numbers by value (-1, 1,
  // 1.5), then text. In the third, z leads with position 0, and y and x share position 1, so their
  // ids 20 and 21 decide, though 21 occurs twice.
  const Case cases[] = {
      {"(20,1,2,'c'),(21,2,1,'b'),(22,3,1,'b2'),(23,4,0,'a')", {"a", "b", "b2", "c"}},
      {"(20,1,NULL,'null'),(21,2,-1,'minus'),(22,3,1.5,'half'),(23,4,1,'one'),(24,1,'t','text')",
       {"null", "minus", "one", "half", "text"}},
      {"(21,1,1,'x'),(20,2,1,'y'),(21,3,0,'z')", {"z", "y", "x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    TempFolder folder;
    const fs::path places = folder.path() / "places.sqlite";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(places.c_str(), &db), SQLITE_OK);
    // The columns of moz_bookmarks have no types and no primary key, so positions stay exactly as
    // given and an id may repeat. The case's rows go into a helper table first and are then copied
    // as bookmarks (type 1) of folder 10, which hangs under the menu folder.
    const std::string sql =
        "CREATE TABLE moz_places(id INTEGER PRIMARY KEY, url TEXT);"
        "INSERT INTO moz_places VALUES(1,'http://a.example/'),(2,'http://b.example/'),(3,'http://c.example/'),"
        "(4,'http://d.example/');"
        "CREATE TABLE moz_bookmarks(id, type, fk, parent, position, title, dateAdded, guid);"
        "INSERT INTO moz_bookmarks VALUES(1,2,NULL,0,0,'',0,'root________'),(2,2,NULL,1,0,'',0,'menu________'),"
        "(10,2,NULL,2,0,'F',0,NULL);"
        "CREATE TABLE rows(id, fk, position, title);"
        "INSERT INTO rows VALUES" +
        std::string(c.rows) +
        ";"
        "INSERT INTO moz_bookmarks SELECT id, 1, fk, 10, position, title, 0, NULL FROM rows;";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    // Closed before the read, so everything is in the file itself; locks and logs are left to
    // other tests.
    sqlite3_close(db);
    const BrowserBookmarksRead read = ReadFirefoxPlaces(places);
    ASSERT_TRUE(read.ok) << read.error;
    std::vector<std::string> names;
    for (const BrowserBookmark& b : read.bookmarks) names.emplace_back(b.name);
    EXPECT_EQ(names, c.names);
  }
}

// The addresses come from moz_places however it is held: beside a short
// or a long history, with a place's id given as text, and with or without
// a log beside the database. A bookmark without a place, or whose place is
// gone, is left out.
TEST(FirefoxPlaces, EachBookmarkGetsItsPlacesAddress) {
  struct Case {
    const char* what;
    const char* places;  // how moz_places is declared
    int history;         // places no bookmark points at
    const char* more;    // run last
    bool log;            // the changes left in a write-ahead log
    // A default value, so only the rows about many bookmarks have to give a number.
    int bookmarks = 60;  // enough, at 5000, to be read on two threads
  };
  const Case cases[] = {
      {"a short history", "id INTEGER PRIMARY KEY, url TEXT", 0, "", false},
      {"a long history", "id INTEGER PRIMARY KEY, url TEXT", 3000, "", false},
      {"a place's id as text", "id INTEGER PRIMARY KEY, url TEXT", 0,
       "UPDATE moz_bookmarks SET fk = '7' WHERE id = 107", false},
      {"places without types", "id, url", 0, "", false},
      {"changes in the log", "id INTEGER PRIMARY KEY, url TEXT", 0, "", true},
      {"many bookmarks", "id INTEGER PRIMARY KEY, url TEXT", 0, "", false, 5000},
      {"many bookmarks, changes in the log", "id INTEGER PRIMARY KEY, url TEXT", 0, "", true, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> expected;
    // Built by the same rule as the database below, without 13 and 14, the two bookmarks that have
    // no address to show.
    for (int k = 1; k <= c.bookmarks; ++k)
      if (k != 13 && k != 14)
        expected.push_back("b" + std::to_string(k) + " http://site" + std::to_string(k) + ".example/");
    TempFolder folder;
    const fs::path places = folder.path() / "places.sqlite";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(places.c_str(), &db), SQLITE_OK);
    // The log is switched on in each case; where the row wants none, DELETE mode follows and takes
    // it away again. The single transaction keeps thousands of inserts from being committed one by
    // one.
    std::string sql = std::string("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;") +
                      (c.log ? "" : "PRAGMA journal_mode=DELETE;") + "BEGIN; CREATE TABLE moz_places(" + c.places +
                      ");"
                      "CREATE TABLE moz_bookmarks(id INTEGER PRIMARY KEY, type INTEGER, fk, parent INTEGER,"
                      " position INTEGER, title TEXT, dateAdded INTEGER, guid TEXT);"
                      "INSERT INTO moz_bookmarks VALUES(1,2,NULL,0,0,'',0,'root________'),"
                      "(2,2,NULL,1,0,'',0,'menu________'),(10,2,NULL,2,0,'F',0,'folder000001');";
    // Bookmark k points at place k, but 13 at none and 14 at one that is gone.
    for (int k = 1; k <= c.bookmarks; ++k) {
      // Bookmark k has id 100 + k and position k, so the expected order is that of k, and the row
      // that changes id 107 means bookmark 7. fk is declared without a type, so the text '7' put
      // there stays text.
      const std::string n = std::to_string(k);
      if (k != 14) sql += "INSERT INTO moz_places VALUES(" + n + ", 'http://site" + n + ".example/');";
      sql += "INSERT INTO moz_bookmarks VALUES(" + std::to_string(100 + k) + ", 1, " + (k == 13 ? "NULL" : n) +
             ", 10, " + n + ", 'b" + n + "', 0, NULL);";
    }
    // These ids start at 100000, far above the 5000 places at most that bookmarks use, so they
    // cannot clash with them.
    for (int k = 0; k < c.history; ++k)
      sql += "INSERT INTO moz_places VALUES(" + std::to_string(100000 + k) + ", 'http://visited.example/');";
    // c.more runs inside the transaction, after the rows it changes exist. When it is empty, the
    // extra semicolon is just an empty statement.
    sql += c.more + std::string(";COMMIT;");
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    if (c.log) {
      // Makes sure that the changes really are in the log before the reader is judged on finding
      // them.
      ASSERT_GT(fs::file_size(places.string() + "-wal"), 0u);
    }
    const BrowserBookmarksRead read = ReadFirefoxPlaces(places);
    // Only closed after the read: when the last connection closes, SQLite moves the log into the
    // database and deletes it.
    sqlite3_close(db);
    ASSERT_TRUE(read.ok) << read.error;
    std::vector<std::string> found;
    for (const BrowserBookmark& b : read.bookmarks) found.push_back(std::string(b.name) + " " + std::string(b.address));
    EXPECT_EQ(found, expected);
  }
}

// A profile in a folder whose name holds what a URI would read otherwise.
TEST(FirefoxPlaces, ReadsFromAFolderOfAnyName) {
  TempFolder folder;
  // In a URI, ? would start the query, # the fragment and %20 would turn into a space, so an
  // address built from the bare path would open another file or none. The last name even looks
  // like an option asking for write access.
  for (const char* name : {"a?b", "c#d", "e%20f", "g h", "\xC3\xA9t\xC3\xA9", "x=1&mode=rw"}) {
    SCOPED_TRACE(name);
    const fs::path place = folder.path() / name;
    fs::create_directory(place);
    fs::copy_file(kFixtures / "firefox/places.sqlite", place / "places.sqlite");
    const BrowserBookmarksRead read = ReadFirefoxPlaces(place / "places.sqlite");
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(Rows(read), Expected("firefox/places.sqlite"));
  }
}

TEST(FirefoxPlaces, RefusesWhatIsNotADatabaseWithAReason) {
  TempFolder folder;
  const std::string good = ReadFile(kFixtures / "firefox/places.sqlite");
  struct Case {
    const char* what;
    void (*make)(const fs::path& places, const std::string& good);
  };
  // The truncated file still begins like a real database, so looking at its first bytes is not
  // enough. The FIFO has no writer: a reader that simply opened it and waited would hang the test.
  const Case cases[] = {
      {"missing", [](const fs::path&, const std::string&) {}},
      {"a log without its database",
       [](const fs::path& places, const std::string&) { WriteFile(fs::path(places.string() + "-wal"), "junk"); }},
      {"truncated", [](const fs::path& places, const std::string& good) { WriteFile(places, good.substr(0, 40000)); }},
      {"garbage", [](const fs::path& places, const std::string&) { WriteFile(places, std::string(70000, 'x')); }},
      {"empty", [](const fs::path& places, const std::string&) { WriteFile(places, ""); }},
      {"a FIFO", [](const fs::path& places, const std::string&) { ::mkfifo(places.c_str(), 0600); }},
      {"a folder", [](const fs::path& places, const std::string&) { fs::create_directory(places); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The case's name also names its folder, so what one case leaves behind cannot reach the next.
    const fs::path place = folder.path() / c.what;
    fs::create_directory(place);
    const fs::path places = place / "places.sqlite";
    c.make(places, good);
    const BrowserBookmarksRead read = ReadFirefoxPlaces(places);
    EXPECT_FALSE(read.ok);
    EXPECT_TRUE(read.bookmarks.empty());
    // The message has to name the file, whatever the reason was.
    EXPECT_NE(read.error.find(places.string()), std::string::npos) << read.error;
  }
}

TEST(ChromiumBookmarks, RefusesHostileOrWrongJsonWhole) {
  // Balanced brackets, 200000 deep: a parser that calls itself for each level could run out of
  // stack here, so this has to end at a depth limit.
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  // The same idea with well-formed folders, 1000 inside one another, so that the depth is the only
  // thing wrong with them.
  const std::string deepFolders = [] {
    std::string json = R"({"roots":{"bookmark_bar":)";
    for (int i = 0; i < 1000; ++i) json += R"({"type":"folder","name":"f","children":[)";
    for (int i = 0; i < 1000; ++i) json += "]}";
    return json + "}}";
  }();
  // The first three are not complete JSON; the others are valid but have no object under "roots",
  // and must not be taken for an empty list of bookmarks.
  const char* notJson[] = {"", "{", "not json", "[]", "{\"roots\": 5}", "{\"version\": 1}"};
  for (const char* text : notJson) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseChromiumBookmarks(text).ok);
  }
  for (const std::string* text : {&deep, &deepFolders}) {
    const BrowserBookmarksRead read = ParseChromiumBookmarks(*text);
    EXPECT_FALSE(read.ok);
    EXPECT_TRUE(read.bookmarks.empty());
  }
}

// The limit counts the containers open around any value, key or container,
// wherever it stands: one level below it is read, one beyond refuses the file.
TEST(ChromiumBookmarks, TheDepthLimitHoldsForEveryKindOfValue) {
  struct Case {
    int lists;  // around the innermost value, inside the document's object
    const char* innermost;
    bool ok;
  };
  // The document's own object counts too. With kMaxChromiumDepth - 1 lists, 1 + (kMaxChromiumDepth
  // - 1) containers surround the innermost value, exactly the limit; one more list goes beyond it.
  // An empty {} or [] is not counted around itself, but {"k":1} adds a level around its key and
  // value, so its rows use one list fewer.
  const Case cases[] = {
      {kMaxChromiumDepth - 1, "1", true},          {kMaxChromiumDepth, "1", false},
      {kMaxChromiumDepth - 1, "\"s\"", true},      {kMaxChromiumDepth, "\"s\"", false},
      {kMaxChromiumDepth - 1, "{}", true},         {kMaxChromiumDepth, "[]", false},
      {kMaxChromiumDepth - 2, R"({"k":1})", true}, {kMaxChromiumDepth - 1, R"({"k":1})", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lists) + " " + c.innermost);
    // A good bookmark stands before the deep part, so a refused file also shows that what was
    // already read is dropped.
    const std::string json =
        R"({"roots":{"bookmark_bar":{"children":[{"type":"url","url":"http://a.example/"}]}},"x":)" +
        std::string(static_cast<std::size_t>(c.lists), '[') + c.innermost +
        std::string(static_cast<std::size_t>(c.lists), ']') + "}";
    const BrowserBookmarksRead read = ParseChromiumBookmarks(json);
    EXPECT_EQ(read.ok, c.ok) << read.error;
    EXPECT_EQ(read.bookmarks.size(), c.ok ? 1u : 0u);
    if (!c.ok) {
      EXPECT_EQ(read.error, "its folders are nested deeper than any browser writes");
    }
  }
  // Broken as well as too deep: the reading ends at the limit, before the damage.
  EXPECT_EQ(ParseChromiumBookmarks(std::string(1000, '[') + "1" + std::string(999, ']')).error,
            "its folders are nested deeper than any browser writes");
  // Broken before it is too deep.
  EXPECT_EQ(ParseChromiumBookmarks("[1,]" + std::string(1000, '[') + std::string(1000, ']')).error,
            "it is not valid JSON");
}

// Of two equal keys the later one counts, as in a parsed document, also
// when the first one was a folder's whole list.
TEST(ChromiumBookmarks, ALaterKeyReplacesAnEarlierOne) {
  // The first bookmark_bar is dropped with its bookmark. In the second, the folder's first list
  // gives way to the later one, "Old" to "New" and type "url" to "folder". Entry A ends with a
  // proper address after the 5, while B's later url is the number 7, which leaves it without an
  // address and so out of the result.
  const BrowserBookmarksRead read = ParseChromiumBookmarks(R"({"roots":{
      "bookmark_bar":{"children":[{"type":"url","url":"http://gone.example/"}]},
      "bookmark_bar":{"name":"Bar","children":[
          {"children":[{"type":"url","url":"http://dropped.example/"}],"name":"Old","name":"New","type":"url",
           "type":"folder","children":[{"type":"url","name":"A","url":5,"url":"http://a.example/"}]},
          {"type":"url","name":"B","url":"http://b.example/","url":7}]}}})");
  ASSERT_TRUE(read.ok) << read.error;
  ASSERT_EQ(read.bookmarks.size(), 1u);
  EXPECT_EQ(read.bookmarks[0].folder, "New");
  EXPECT_EQ(read.bookmarks[0].address, "http://a.example/");
  // Replaced names must not linger in the list of folders either: "Old" is not there.
  EXPECT_EQ(read.folders, (std::vector<std::string>{"Bar", "New"}));
}

TEST(ChromiumBookmarks, SkipsEntriesOfTheWrongTypeAndKeepsTheRest) {
  // Eight megabytes, so that a long value is shown to come through at full length.
  const std::string hugeName(8 * 1024 * 1024, 'n');
  const std::string json = R"({"roots":{"bookmark_bar":{"name":"Bookmarks bar","type":"folder","children":[
      {"type":"url","name":5,"url":"https://a.example/","date_added":"x"},
      {"type":"url","name":"no address"},
      {"type":"folder","name":"Odd","children":"not a list"},
      "a string",
      {"type":"url","name":")" +
                           hugeName + R"(","url":"https://b.example/","date_added":"13442677914769025"}]},
      "other":{"children":[{"type":"url","name":"","url":"https://c.example/"}]},
      "synced":[]}})";
  const BrowserBookmarksRead read = ParseChromiumBookmarks(json);
  ASSERT_TRUE(read.ok) << read.error;
  // Three remain: the entry without an address and the bare string are skipped, and so is
  // "synced", a list where an object belongs. The folder whose children are a string stays as an
  // empty folder, which the last check shows.
  ASSERT_EQ(read.bookmarks.size(), 3u);
  EXPECT_EQ(read.bookmarks[0].name, "https://a.example/");  // a name of the wrong type reads as none
  EXPECT_EQ(read.bookmarks[0].addedSeconds, 0);
  EXPECT_EQ(read.bookmarks[1].name.size(), hugeName.size());
  EXPECT_EQ(read.bookmarks[1].addedSeconds, 1798204314);
  // "other" has no name in the file, so this one is supplied by the reader.
  EXPECT_EQ(read.bookmarks[2].folder, "Other bookmarks");
  EXPECT_EQ(read.folders, (std::vector<std::string>{"Bookmarks bar", "Odd", "Other bookmarks"}));
}

// A file the parser finds too little memory for is refused with that
// reason, not taken for broken JSON, and nothing is added. A child under a
// tight address-space limit reads 32 MB of bookmarks.
TEST(ChromiumBookmarksDeathTest, TooLittleMemoryIsToldAsSuch) {
#if defined(__SANITIZE_ADDRESS__)
  // Asked in two steps because a compiler that does not know __has_feature could not even parse
  // its use in a joint condition.
  GTEST_SKIP() << "the sanitizer's shadow memory does not fit an address-space limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the sanitizer's shadow memory does not fit an address-space limit";
#endif
#endif
  // This style starts the test program anew for the child and does not go on from a plain fork.
  // The child alone sets the memory limit, so the other tests are not bound by it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The order inside counts: the text is built first, then the address space in use is measured,
  // then the limit is set 96 MB above that. The text itself is thus already paid for, and only
  // what the parser asks for can fail. The first number in statm is the size in pages, taken as
  // 4096 bytes each. The child exits with 0 only if the read failed, returned no bookmarks and
  // gave exactly this reason.
  EXPECT_EXIT(
      {
        std::string text = R"({"roots":{"bookmark_bar":{"children":[)";
        text.reserve(32u << 20);
        while (text.size() < (32u << 20)) text += R"({"type":"url","url":"http://a.example/"},)";
        text += R"({}]}}})";
        long pages = 0;
        std::ifstream statm("/proc/self/statm");
        statm >> pages;
        struct rlimit limit {};
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(pages) * 4096 + (96u << 20);
        setrlimit(RLIMIT_AS, &limit);
        const BrowserBookmarksRead read = ParseChromiumBookmarks(text);
        std::exit(!read.ok && read.bookmarks.empty() && read.error == "there is not enough memory to read it" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(ChromiumBookmarks, TimesCountFrom1601InMicroseconds) {
  // 11644473600 seconds lie between the start of 1601 and that of 1970, so 13442677914769025 gives
  // 13442677914 - 11644473600 = 1798204314, with the rest of the microseconds cut off. Anything
  // but digits gives 0, even one wrong character near the end; ':' is the character right after
  // '9'. Leading zeros do no harm however many there are, so length alone is no sign of overflow,
  // while the 23 nines do overflow and give 0.
  const std::pair<const char*, std::int64_t> cases[] = {{"11644473600000000", 0},
                                                        {"11644473601000000", 1},
                                                        {"13442677914769025", 1798204314},
                                                        {"", 0},
                                                        {"-5", 0},
                                                        {"12x", 0},
                                                        {"1344267791476902x", 0},
                                                        {"13442677914769:25", 0},
                                                        {"013442677914769025", 1798204314},
                                                        {"000000000000000000013442677914769025", 1798204314},
                                                        {"99999999999999999999999", 0}};
  for (const auto& [text, seconds] : cases) EXPECT_EQ(ChromiumTimeToUnixSeconds(text), seconds) << text;
}

TEST(BrowserProfiles, FindsEveryInstallsProfilesOnce) {
  TempFolder folder;
  const fs::path home = folder.path() / "home";
  // Creates the folders on the way, so each file can be given by its full path alone.
  auto put = [](const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    WriteFile(file, text);
  };
  // Firefox: a relative and an absolute profile; one without its database.
  put(home / ".mozilla/firefox/profiles.ini",
      "[General]\nStartWithLastProfile=1\n\n[Profile1]\nName=work\nIsRelative=1\nPath=abc.work\n\n"
      "[Profile0]\nName=default-esr\nIsRelative=0\nPath=" +
          (home / "elsewhere/esr").string() +
          "\n\n[Profile2]\nName=unused\nIsRelative=1\nPath=none\n\n[Install4F96D1932A9F858E]\nDefault=abc.work\n");
  // The content is no real database: the search goes by the file's being there, which is also why
  // the profile "unused", which has none, does not appear.
  put(home / ".mozilla/firefox/abc.work/places.sqlite", "db");
  put(home / "elsewhere/esr/places.sqlite", "db");
  // The newer place for profiles.ini naming the same profile again.
  put(home / ".config/mozilla/firefox/profiles.ini",
      "[Profile0]\nName=again\nIsRelative=0\nPath=" + (home / ".mozilla/firefox/abc.work").string() + "\n");
  // Chromium with two profiles, one with a hostile folder name; a flatpak Brave.
  put(home / ".config/chromium/Local State",
      R"({"profile":{"info_cache":{"Default":{"name":"Person 1"},"Profile 3":{"name":"Work"},"../../x":{}}}})");
  put(home / ".config/chromium/Default/Bookmarks", "{}");
  put(home / ".config/chromium/Profile 3/Bookmarks", "{}");
  // Seen from .config/chromium, "../../x" leads to exactly this folder. The file is really there,
  // so only refusing the name can keep it out of the result.
  put(home / "x/Bookmarks", "{}");
  put(home / ".var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser/Default/Bookmarks", "{}");

  std::vector<std::string> seen;
  // Paths are written relative to home, since the temporary folder has another name on each run.
  for (const BrowserProfile& p : FindBrowserProfiles({home, {}}))
    seen.push_back(p.browser + "|" + p.profile + "|" + fs::relative(p.bookmarks, home).string());
  // abc.work is named by both profiles.ini files but listed once, as "again", the name the one
  // under .config gives it. Chromium's profiles carry the names from Local State, while Brave,
  // without such a file here, falls back to the folder's name.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "Firefox|again|.mozilla/firefox/abc.work/places.sqlite",
                      "Firefox|default-esr|elsewhere/esr/places.sqlite",
                      "Chromium|Person 1|.config/chromium/Default/Bookmarks",
                      "Chromium|Work|.config/chromium/Profile 3/Bookmarks",
                      "Brave|Default|.var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser/Default/Bookmarks",
                  }));
}

TEST(BrowserProfiles, ReadsTheProfilesTheRealBrowsersWrote) {
  // "/u" is only a prefix for the resulting paths; nothing has to exist there, as just the text is
  // parsed.
  const std::vector<IniProfile> chromium = ParseLocalState(ReadFile(kFixtures / "chromium/Local State"), "/u");
  ASSERT_EQ(chromium.size(), 1u);
  EXPECT_EQ(chromium[0].folder, fs::path("/u/Default"));
  EXPECT_FALSE(chromium[0].name.empty());
}

}  // namespace
}  // namespace linkshelf

namespace linkshelf {
namespace {

// The pages the fixture's script had the real browsers visit on 127.0.0.1:
// two share the title "Local page 1", and same.html was visited last.
TEST(BrowserHistory, TheLastVisitedPageOfATitle) {
  struct Case {
    BrowserKind kind;
    const char* fixture;
    const char* title;
    const char* address;  // its path on the fixture's server; "" for none
  };
  // The whole title has to match, so "Local page" finds nothing although two longer titles begin
  // with it, and an empty title finds nothing either. The last two rows give a file that is no
  // database and a database of the other browser: both end in an empty address, not in a failure.
  const Case cases[] = {
      {BrowserKind::Firefox, "firefox/places.sqlite", "Local page 1", "/same.html"},
      {BrowserKind::Firefox, "firefox/places.sqlite", "Local page 2", "/page2.html"},
      {BrowserKind::Firefox, "firefox/places.sqlite", "Local page", ""},
      {BrowserKind::Firefox, "firefox/places.sqlite", "", ""},
      {BrowserKind::Chromium, "chromium/Default/History", "Local page 1", "/same.html"},
      {BrowserKind::Chromium, "chromium/Default/History", "Nothing like it", ""},
      {BrowserKind::Chromium, "chromium/Default/Bookmarks", "Local page 1", ""},  // not a database
      {BrowserKind::Chromium, "firefox/places.sqlite", "Local page 1", ""},       // not its kind
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + " " + c.title);
    const std::string found = AddressForTitle(c.kind, kFixtures / c.fixture, c.title);
    // An empty address in the table means that no page may be found. It needs its own branch
    // because each string ends with an empty one, so the check below would accept any result.
    if (*c.address == '\0') {
      EXPECT_EQ(found, "");
    } else {
      // Only the start and the end are compared; the port between them is left open.
      EXPECT_TRUE(found.starts_with("http://127.0.0.1:")) << found;
      EXPECT_TRUE(found.ends_with(c.address)) << found;
    }
  }
}

}  // namespace
}  // namespace linkshelf
