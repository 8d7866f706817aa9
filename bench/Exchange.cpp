// Reading browser bookmark files and writing them. Reading is held to one
// read of the input (ReadWholeFile, as the program reads); writing to that
// read of the data file plus one atomic write of the output. Both are shown
// against the physical limit as well: the input read once in sequence, the
// output written once and synced.
//
// The browser-shaped inputs come from make_samples.py --big N (beside this
// file); they are generated on first use into a temporary folder, or taken
// from $LINKSHELF_BIG_HTML when it names a folder that holds big-N.html.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "DataGenerator.h"
#include "PhysicalLimit.h"
#include "RatioReporter.h"
#include "WorkFolders.h"
#include "exchange/NetscapeReader.h"
#include "exchange/NetscapeWriter.h"
#include "store/FileIO.h"
#include "store/Readers.h"
#include "store/Record.h"
#include "store/Text.h"

namespace linkshelf::bench {
namespace {

// Times two jobs at the sizes in kSizes: turning a browser's HTML export into bookmarks, and
// turning a data file into HTML. Each case takes its size from the benchmark state and gets its
// input from InputOf or ExportOf, which prepare a size on first request and keep it for later
// cases. The floor and limit cases do plain file work on the same inputs, so their times can be
// set against ReadExport and WriteExport. kCases ties the cases together by name, and main runs
// the table and then removes the run's folder.
constexpr double kGoal = 3.0;
constexpr std::int64_t kSizes[] = {1000, 10000, 100000};

std::size_t Size(const benchmark::State& state) { return static_cast<std::size_t>(state.range(0)); }

const std::filesystem::path& WorkDir() {
  static const std::filesystem::path dir = KeptFolder("linkshelf-exchange-bench");
  return dir;
}

// Holds the files the timed loops write. main removes it at the end, while the inputs go directly
// under WorkDir, which main leaves in place.
const std::filesystem::path& RunDir() {
  static const std::filesystem::path dir = RunFolder(WorkDir());
  return dir;
}

// The qualified name is needed: an unqualified call would find this one-argument function first
// and never reach the two-argument one in the enclosing namespace.
std::filesystem::path BrowserExport(std::size_t bookmarks) { return bench::BrowserExport(WorkDir(), bookmarks); }

struct ImportInput {
  std::filesystem::path html;
  std::size_t bookmarks = 0;
};

// Returns null when the export is missing or unreadable. A failure is not stored, so the next case
// of that size tries again. The pointer stays good as sizes are added, because std::map does not
// move its elements.
const ImportInput* InputOf(std::size_t bookmarks) {
  static std::map<std::size_t, ImportInput> inputs;
  if (auto it = inputs.find(bookmarks); it != inputs.end()) return &it->second;
  ImportInput input;
  input.html = BrowserExport(bookmarks);
  if (input.html.empty()) return nullptr;
  const ReadResult read = ReadWholeFile(input.html);
  if (read.status != ReadStatus::Ok) return nullptr;
  input.bookmarks = ReadNetscapeBookmarks(read.bytes).bookmarks.size();
  return &inputs.emplace(bookmarks, std::move(input)).first->second;
}

// Reading the export writes nothing: its floor is the read alone.
void ReadFloor(benchmark::State& state) {
  const ImportInput* input = InputOf(Size(state));
  if (!input) return state.SkipWithError("no big-N.html: python3 and bench/make_samples.py are needed");
  for (auto _ : state) {
    const ReadResult read = ReadWholeFile(input->html);
    if (read.status != ReadStatus::Ok) return state.SkipWithError("the read failed");
    // Keeps the compiler from treating the bytes as unused and dropping work from the timed loop.
    benchmark::DoNotOptimize(read.bytes.data());
  }
  state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(input->html));
}

void ReadLimit(benchmark::State& state) {
  const ImportInput* input = InputOf(Size(state));
  if (!input) return state.SkipWithError("no big-N.html");
  // Zero bytes counts as a failure as well, so an empty file cannot pass for a very fast read.
  for (auto _ : state)
    if (ReadSequentially(input->html) <= 0) return state.SkipWithError("the read failed");
}

void ReadExport(benchmark::State& state) {
  const ImportInput* input = InputOf(Size(state));
  if (!input) return state.SkipWithError("no big-N.html");
  for (auto _ : state) {
    // As the import does: the file scanned while it is read.
    ReadResult read;
    const NetscapeImport imported = ReadNetscapeBookmarkFile(input->html, read);
    // The count must match exactly: at size 1000, 999 or 1001 bookmarks both stop the case with an
    // error.
    if (imported.bookmarks.size() != Size(state)) return state.SkipWithError("not every bookmark was read");
  }
}

void ParseOnly(benchmark::State& state) {
  const ImportInput* input = InputOf(Size(state));
  if (!input) return state.SkipWithError("no big-N.html");
  const ReadResult read = ReadWholeFile(input->html);
  for (auto _ : state) {
    // Each round needs its own copy, since the bytes are moved into the reader. The copying is
    // done with the clock stopped.
    state.PauseTiming();
    std::string bytes = read.bytes;  // the reader takes the bytes it keeps
    state.ResumeTiming();
    // The result is destroyed at the end of the loop body with the clock running, so freeing the
    // bookmarks is part of the time.
    const NetscapeImport imported = ReadNetscapeBookmarks(std::move(bytes));
    benchmark::DoNotOptimize(imported.bookmarks.data());
  }
}

// The export: the data file's category lines and records, as the store's
// readers will hand them over.
struct ExportInput {
  // Empty when the file could not be written; the file-based export cases test for that before
  // timing.
  std::filesystem::path dataFile;
  std::size_t htmlBytes = 0;
};

struct Parsed {
  std::vector<std::string> categories;
  std::vector<ExportRecord> records;
};

// A line is tried as a category first and as a record only if that fails; one that is neither is
// dropped. Each list keeps the file's order, and a record carries its category with it. Both
// callers hold the bytes for as long as they use the result.
Parsed ParseDataFile(std::string_view bytes) {
  Parsed parsed;
  // As the export takes them: the category lines and the records.
  ForEachLine(bytes, [&](std::string_view line) {
    if (const auto category = CategoryOfLine(line)) {
      parsed.categories.emplace_back(*category);
    } else if (const auto record = ParseRecordHead(line)) {
      parsed.records.push_back({record->category, record->name, record->address});
    }
  });
  return parsed;
}

// Unlike InputOf, this stores a failed write too, as an entry with an empty dataFile, so later
// cases of that size skip without another try.
const ExportInput& ExportOf(std::size_t bookmarks) {
  static std::map<std::size_t, ExportInput> inputs;
  if (auto it = inputs.find(bookmarks); it != inputs.end()) return it->second;
  ExportInput input;
  input.dataFile = WorkDir() / ("collection-" + std::to_string(bookmarks) + ".bkm");
  const Collection collection = GenerateCollection(bookmarks);
  if (!WriteFileAtomically(input.dataFile, collection.bytes).ok) input.dataFile.clear();
  const Parsed parsed = ParseDataFile(collection.bytes);
  // The length comes from the collection in memory, so it does not depend on the write above.
  input.htmlBytes = WriteNetscapeBookmarks(parsed.categories, parsed.records).size();
  return inputs.emplace(bookmarks, std::move(input)).first->second;
}

void ExportFloor(benchmark::State& state) {
  const ExportInput& input = ExportOf(Size(state));
  if (input.dataFile.empty()) return state.SkipWithError("cannot write the data file");
  // Filler as long as the real HTML: the floor pays for writing the same number of bytes but not
  // for producing them.
  const std::string sameSize(input.htmlBytes, 'x');
  const auto out = RunDir() / "floor-out.html";
  for (auto _ : state) {
    const ReadResult read = ReadWholeFile(input.dataFile);
    if (read.status != ReadStatus::Ok || !WriteFileAtomically(out, sameSize).ok)
      return state.SkipWithError("read or write failed");
  }
}

void ExportLimit(benchmark::State& state) {
  const ExportInput& input = ExportOf(Size(state));
  if (input.dataFile.empty()) return state.SkipWithError("cannot write the data file");
  const std::string sameSize(input.htmlBytes, 'x');
  const auto out = RunDir() / "limit-out.html";
  for (auto _ : state) {
    state.PauseTiming();
    // The old output is deleted off the clock, so every timed write starts without an existing
    // file. In the first round there may be nothing to delete, which is no error.
    std::filesystem::remove(out);
    state.ResumeTiming();
    if (ReadSequentially(input.dataFile) <= 0 || !WriteAndSync(out, sameSize))
      return state.SkipWithError("read or write failed");
  }
}

void WriteExport(benchmark::State& state) {
  const ExportInput& input = ExportOf(Size(state));
  if (input.dataFile.empty()) return state.SkipWithError("cannot write the data file");
  const auto out = RunDir() / "export.html";
  for (auto _ : state) {
    const ReadResult read = ReadWholeFile(input.dataFile);
    const std::string html = WriteNetscapeBookmarksOfDataFile(read.bytes);
    // The length ties the two writers together: the one working straight from the data file must
    // give as many bytes as WriteNetscapeBookmarks gave in ExportOf. On a mismatch the output is
    // not written.
    if (read.status != ReadStatus::Ok || html.size() != input.htmlBytes || !WriteFileAtomically(out, html).ok)
      return state.SkipWithError("export failed");
  }
}

void WriteOnly(benchmark::State& state) {
  const ExportInput& input = ExportOf(Size(state));
  const ReadResult read = ReadWholeFile(input.dataFile);
  // Reading and parsing happen once, before the loop, so only the building of the HTML is timed.
  const Parsed parsed = ParseDataFile(read.bytes);
  for (auto _ : state) {
    const std::string html = WriteNetscapeBookmarks(parsed.categories, parsed.records);
    benchmark::DoNotOptimize(html.data());
  }
}

// The floor and limit strings must match the name of another row exactly. ExportFloor names itself
// as its floor. WriteExport has its own goal of 2.0, while main passes kGoal, 3.0, for the run.
constexpr RatioCase kCases[] = {
    {"ReadFloor", ReadFloor, "floor: ReadWholeFile (HTML)", false, ""},
    {"ReadLimit", ReadLimit, "physical limit: read the HTML once in sequence", true, ""},
    {.name = "ReadExport",
     .run = ReadExport,
     .label = "read a browser export (ReadNetscapeBookmarkFile)",
     .limit = "ReadLimit"},
    {"ParseOnly", ParseOnly, "part: ReadNetscapeBookmarks (in memory)", true, ""},
    {"ExportFloor", ExportFloor, "floor: ReadWholeFile (data file) + WriteFileAtomically (HTML)", false, "ExportFloor"},
    {"ExportLimit", ExportLimit, "physical limit: read the data file once + write and sync the HTML", true,
     "ExportFloor"},
    {.name = "WriteExport",
     .run = WriteExport,
     .label = "export (read, WriteNetscapeBookmarksOfDataFile, atomic write)",
     .floor = "ExportFloor",
     .limit = "ExportLimit",
     .goal = 2.0},
    {"WriteOnly", WriteOnly, "part: WriteNetscapeBookmarks (in memory)", true, "ExportFloor"},
};

}  // namespace
}  // namespace linkshelf::bench

int main(int argc, char** argv) {
  using namespace linkshelf::bench;
  const int status = RunCases(argc, argv, kCases, kSizes, kGoal, "its floor");
  std::error_code ec;
  // With the error code overload, a folder that cannot be removed neither throws nor changes the
  // status returned.
  std::filesystem::remove_all(RunDir(), ec);
  return status;
}
