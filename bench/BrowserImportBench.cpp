// The installed-browser import and Find Duplicates, against their floors.
//
// Import: a profile's store (a Chromium-family Bookmarks file, a Firefox
// places.sqlite) of N bookmarks, generated from the same collections as the
// other benchmarks, is read, made into a batch as the File menu's import
// makes it (dates in the user's format through the system clock) and added
// to an empty data file; its floor is one plain read of the source plus one
// atomic write of exactly the data file the import leaves.
// Find Duplicates: the groups of a data file of N bookmarks, a tenth of them
// held twice, against one plain read of that file.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "DataGenerator.h"
#include "RatioReporter.h"
#include "WorkFolders.h"
#include "exchange/BrowserBookmarks.h"
#include "exchange/Duplicates.h"
#include "fakes/FakePorts.h"
#include "forms/main/BrowserImport.h"
#include "platform/linux/SystemClock.h"
#include "store/BatchWriter.h"
#include "store/DataFile.h"
#include "store/FileIO.h"
#include "store/Record.h"

namespace linkshelf::bench {
namespace {

// Goal for rows that set none of their own in kCases; only FindDuplicates does, with 2.0.
constexpr double kGoal = 3.0;
constexpr std::int64_t kSizes[] = {1000, 10000, 100000};

std::size_t Size(const benchmark::State& state) { return static_cast<std::size_t>(state.range(0)); }

// The function-local static asks for the folder once, and the returned reference stays valid for
// the whole run.
const std::filesystem::path& WorkDir() {
  static const std::filesystem::path dir = KeptFolder("linkshelf-browser-bench");
  return dir;
}

// Escapes only the quote and the backslash, so a"b is written as a\"b between quotes. Control
// characters would go through raw and break the JSON; the word lists behind the generated names
// and addresses hold none.
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

// Both files hold the same bookmarks, and the bookmarks field is the count that an import must
// report as added to pass.
struct Source {
  std::filesystem::path chromium;
  std::filesystem::path firefox;
  std::size_t bookmarks = 0;
};

// One folder per category of the generated collection, in the bookmark bar
// (Chromium) or the bookmarks menu (Firefox).
const Source* SourceOf(std::size_t bookmarks) {
  // Entries are stored only once both files are finished, so a failed attempt is not remembered
  // and the next call starts over. Map nodes do not move, which keeps the returned pointers valid
  // as more sizes are added.
  static std::map<std::size_t, Source> sources;
  if (auto it = sources.find(bookmarks); it != sources.end()) return &it->second;
  const Collection collection = GenerateCollection(bookmarks);
  // Grouped by caption, not by category: category is sometimes in lower case, which would split
  // one folder into two. The pointers refer into collection, so the map must not outlive it.
  std::map<std::string, std::vector<const GeneratedRecord*>> byFolder;
  for (const GeneratedRecord& r : collection.records) byFolder[r.caption].push_back(&r);

  Source source;
  source.bookmarks = collection.records.size();
  source.chromium = WorkDir() / ("Bookmarks-" + std::to_string(bookmarks));
  std::string json = R"({"roots":{"bookmark_bar":{"type":"folder","name":"Bookmarks bar","children":[)";
  // Empty before the first folder and a comma from then on, so no comma leads or trails in the
  // array; the inner comma does the same for the records of one folder.
  const char* folderComma = "";
  for (const auto& [folder, records] : byFolder) {
    json += folderComma + std::string(R"({"type":"folder","name":)") + JsonString(folder) + R"(,"children":[)";
    const char* comma = "";
    for (const GeneratedRecord* r : records) {
      json += comma + std::string(R"({"type":"url","date_added":"13300000000000000","name":)") + JsonString(r->name) +
              R"(,"url":)" + JsonString(r->address) + "}";
      comma = ",";
    }
    json += "]}";
    folderComma = ",";
  }
  // Closes the folder list and the bookmark bar, then adds a second root with no children.
  json += R"(]},"other":{"type":"folder","name":"Other bookmarks","children":[]}},"version":1})";
  if (!WriteFileAtomically(source.chromium, json).ok) return nullptr;

  source.firefox = WorkDir() / ("places-" + std::to_string(bookmarks) + ".sqlite");
  // A database already at this path would still have its tables, and CREATE TABLE would fail on
  // them. Removing a file that does not exist is no error.
  std::filesystem::remove(source.firefox);
  sqlite3* db = nullptr;
  if (sqlite3_open(source.firefox.c_str(), &db) != SQLITE_OK) return nullptr;
  // The journal mode has to be set before BEGIN, as SQLite cannot switch to or from WAL inside a
  // transaction. The transaction stays open until the COMMIT below, so the inserts are not each
  // committed on their own. Row 1 is the root and row 2 the menu folder under it.
  sqlite3_exec(db,
               "PRAGMA journal_mode=WAL; BEGIN;"
               "CREATE TABLE moz_places(id INTEGER PRIMARY KEY, url TEXT, title TEXT, guid TEXT,"
               " last_visit_date INTEGER);"
               "CREATE TABLE moz_bookmarks(id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER, parent INTEGER,"
               " position INTEGER, title TEXT, dateAdded INTEGER, guid TEXT);"
               "INSERT INTO moz_bookmarks VALUES(1, 2, NULL, 0, 0, '', 0, 'root________');"
               "INSERT INTO moz_bookmarks VALUES(2, 2, NULL, 1, 0, 'menu', 0, 'menu________');",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* place = nullptr;
  sqlite3_stmt* mark = nullptr;
  // Both statements are prepared after the tables exist, since preparing checks the table and
  // column names.
  sqlite3_prepare_v2(db, "INSERT INTO moz_places(id, url, title) VALUES(?1, ?2, ?3)", -1, &place, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO moz_bookmarks VALUES(?1, ?2, ?3, ?4, ?5, ?6, 1690000000000000, NULL)", -1, &mark,
                     nullptr);
  // Ids 1 and 2 belong to the root and the menu. Both tables draw from this one counter: the first
  // folder gets 3, its first record place 4 and bookmark 5, the next record 6 and 7.
  std::int64_t id = 3;
  std::int64_t folderPosition = 0;
  for (const auto& [folder, records] : byFolder) {
    const std::int64_t folderId = id++;
    sqlite3_bind_int64(mark, 1, folderId);
    sqlite3_bind_int(mark, 2, 2);
    // Bindings survive sqlite3_reset, so without this a later folder would keep the place id of
    // the last bookmark before it.
    sqlite3_bind_null(mark, 3);
    // The parent is row 2, the menu folder inserted above.
    sqlite3_bind_int64(mark, 4, 2);
    sqlite3_bind_int64(mark, 5, folderPosition++);
    // SQLITE_TRANSIENT makes SQLite take its own copy of the text, so the string need not outlive
    // the binding.
    sqlite3_bind_text(mark, 6, folder.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(mark);
    sqlite3_reset(mark);
    // Positions count within one folder, so they restart at 0 for each.
    std::int64_t position = 0;
    for (const GeneratedRecord* r : records) {
      const std::int64_t placeId = id++;
      sqlite3_bind_int64(place, 1, placeId);
      sqlite3_bind_text(place, 2, r->address.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(place, 3, r->name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(place);
      sqlite3_reset(place);
      sqlite3_bind_int64(mark, 1, id++);
      sqlite3_bind_int(mark, 2, 1);
      sqlite3_bind_int64(mark, 3, placeId);
      // Ties the bookmark to the folder row inserted just before this loop.
      sqlite3_bind_int64(mark, 4, folderId);
      sqlite3_bind_int64(mark, 5, position++);
      sqlite3_bind_text(mark, 6, r->name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(mark);
      sqlite3_reset(mark);
    }
  }
  // Statements must be finalized before sqlite3_close, which otherwise refuses with SQLITE_BUSY
  // and leaves the connection open.
  sqlite3_finalize(place);
  sqlite3_finalize(mark);
  // The checkpoint moves the rows from the write-ahead log into the main file and empties the log.
  // Without it the floor, which reads only the main file, could miss most of the data. It has to
  // follow COMMIT, as a checkpoint cannot run inside the open transaction.
  sqlite3_exec(db, "COMMIT; PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr);
  sqlite3_close(db);

  return &sources.emplace(bookmarks, std::move(source)).first->second;
}

// The import of the File menu: the profile read, its batch, one write.
BatchResult Import(const Source& source, bool firefox, const DataFile& file, Clock& clock) {
  BrowserProfileRow row;
  row.profile.browser = firefox ? "Firefox" : "Chromium";
  row.read = firefox ? ReadFirefoxPlaces(source.firefox) : ReadChromiumBookmarks(source.chromium);
  // Callers notice a failed read by comparing the added count with the source's own.
  if (!row.read.ok) return {};
  std::vector<RecordView> batch;
  // A deque leaves its strings where they are as it grows, so whatever in the batch refers to an
  // earlier date stays valid. The row, the dates and the batch all live until AddBookmarks
  // returns.
  std::deque<std::string> dates;
  BrowserImport::AddToBatch(row, clock, batch, dates);
  return AddBookmarks(file, batch, BatchSource::Outside);
}

// Reads the source and writes the file the import leaves, which one import
// made before the timing.
void RunFloor(benchmark::State& state, bool firefox) {
  const Source* source = SourceOf(Size(state));
  if (!source) return state.SkipWithError("the source could not be made");
  fakes::RecordingDialogs dialogs;
  const auto out = WorkDir() / "floor-out.bkm";
  (void)WriteFileAtomically(out, "-Links-\r\n");
  SystemClock clock;
  // Runs once, untimed, to obtain the exact text that the timed loop then writes; the count check
  // below keeps a partial import from setting too low a floor.
  const BatchResult imported = Import(*source, firefox, DataFile(dialogs, out), clock);
  if (imported.added != source->bookmarks) return state.SkipWithError("not every bookmark was imported");
  const std::filesystem::path& input = firefox ? source->firefox : source->chromium;
  for (auto _ : state) {
    const ReadResult read = ReadWholeFile(input);
    if (read.status != ReadStatus::Ok || !WriteFileAtomically(out, imported.text).ok)
      return state.SkipWithError("read or write failed");
    // Keeps the compiler from dropping a read whose bytes nobody uses.
    benchmark::DoNotOptimize(read.bytes.data());
  }
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(input));
}

void RunImport(benchmark::State& state, bool firefox) {
  const Source* source = SourceOf(Size(state));
  if (!source) return state.SkipWithError("the source could not be made");
  fakes::RecordingDialogs dialogs;
  const auto target = WorkDir() / "import.bkm";
  DataFile file(dialogs, target);
  SystemClock clock;
  for (auto _ : state) {
    // Puts the file back to its bare marker line outside the timing. Otherwise the second pass
    // would add to a file that already holds the first pass's bookmarks, and each pass would
    // measure a bigger file.
    state.PauseTiming();
    (void)WriteFileAtomically(target, "-Links-\r\n");
    state.ResumeTiming();
    if (Import(*source, firefox, file, clock).added != source->bookmarks)
      return state.SkipWithError("not every bookmark was imported");
  }
}

// The table takes functions of the state alone, so these four fix the browser flag.
void ChromiumFloor(benchmark::State& state) { RunFloor(state, false); }
void FirefoxFloor(benchmark::State& state) { RunFloor(state, true); }
void ChromiumImport(benchmark::State& state) { RunImport(state, false); }
void FirefoxImport(benchmark::State& state) { RunImport(state, true); }

// A data file of N bookmarks of which every tenth is held a second time.
const std::filesystem::path& DuplicatesFile(std::size_t bookmarks) {
  static std::map<std::size_t, std::filesystem::path> files;
  if (auto it = files.find(bookmarks); it != files.end()) return it->second;
  // For 1000 bookmarks this generates 900 records, and the loop below repeats records 0, 9, 18 up
  // to 891, which is 100 more lines and 1000 in all. Sizes should be multiples of ten for the
  // total to come out exactly.
  const Collection collection = GenerateCollection(bookmarks - bookmarks / 10);
  std::string text = collection.bytes;
  for (std::size_t i = 0; i < collection.records.size(); i += 9) text += RecordLine(collection.records[i]) + "\r\n";
  const auto path = WorkDir() / ("duplicates-" + std::to_string(bookmarks) + ".bkm");
  (void)WriteFileAtomically(path, text);
  return files.emplace(bookmarks, path).first->second;
}

void ReadFloor(benchmark::State& state) {
  const auto& path = DuplicatesFile(Size(state));
  for (auto _ : state) {
    const ReadResult read = ReadWholeFile(path);
    if (read.status != ReadStatus::Ok) return state.SkipWithError("read failed");
    benchmark::DoNotOptimize(read.bytes.data());
  }
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(path));
}

// As Options > "Find Duplicates..." reads the file and groups it.
void FindDuplicates(benchmark::State& state) {
  const auto& path = DuplicatesFile(Size(state));
  fakes::RecordingDialogs dialogs;
  const DataFile file(dialogs, path);
  for (auto _ : state) {
    // A new list for each pass, so that no pass starts with the groups of the one before.
    DuplicateList groups;
    if (!file.ReadForActionWith("The duplicates cannot be listed.",
                                [&](const std::filesystem::path& at) { return FindDuplicateGroups(at, groups); }))
      return state.SkipWithError("read failed");
    // The file is built with repeated records, so an empty result means the search failed; the
    // check also guards the access to groups[0].
    if (groups.empty()) return state.SkipWithError("no duplicates found");
    benchmark::DoNotOptimize(&groups[0]);
  }
}

// A row finds its floor by name, so renaming a floor means changing the rows that refer to it too.
constexpr RatioCase kCases[] = {
    {"ChromiumFloor", ChromiumFloor, "floor: ReadWholeFile (Bookmarks) + WriteFileAtomically (data file)", false, ""},
    {"ChromiumImport", ChromiumImport, "import a Chromium Bookmarks file (read, batch with dates, one write)", false,
     "ChromiumFloor"},
    {"FirefoxFloor", FirefoxFloor, "floor: ReadWholeFile (places.sqlite) + WriteFileAtomically (data file)", false,
     "FirefoxFloor"},
    {"FirefoxImport", FirefoxImport,
     "import a places.sqlite (SQLite, in place without a pending log, batch with dates, one write)", false,
     "FirefoxFloor"},
    {"ReadFloor", ReadFloor, "floor: ReadWholeFile (data file, a tenth held twice)", false, "ReadFloor"},
    {.name = "FindDuplicates",
     .run = FindDuplicates,
     .label = "Find Duplicates (read, group by AddressKey)",
     .floor = "ReadFloor",
     .goal = 2.0},
};

}  // namespace
}  // namespace linkshelf::bench

int main(int argc, char** argv) {
  using namespace linkshelf::bench;
  return RunCases(argc, argv, kCases, kSizes, kGoal, "its floor");
}
