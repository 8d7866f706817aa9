// The File menu's whole-file commands as the main window runs them (import
// of a browser export, merge of another bookmark file, export), against the
// floor of one plain read of each input plus one atomic write of the output,
// and against the physical limit of one sequential read of each input and
// one write and sync of the output.
//
// Each command is timed twice: steady, repeated in this process, and as the
// first command of a fresh process (this program started again with
// --fresh, timing the one command from inside, after its window is made).
// The inputs are in the page cache in both, as the steady runs leave them:
// the difference is the process's cold heap, page tables and code.
//
// The browser-shaped inputs come from make_samples.py --big N (beside this
// file), generated on first use into a temporary folder, or taken from
// $LINKSHELF_BIG_HTML when it names a folder that holds big-N.html.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "DataGenerator.h"
#include "PhysicalLimit.h"
#include "RatioReporter.h"
#include "WorkFolders.h"
#include "fakes/FakePorts.h"
#include "fakes/FakeProgramPorts.h"
#include "forms/main/FileCommands.h"
#include "forms/main/frmMain.h"
#include "platform/linux/HeapSettings.h"
#include "store/FileIO.h"
#include "store/Readers.h"

namespace linkshelf::bench {
namespace {

namespace fs = std::filesystem;

constexpr double kGoal = 3.0;
constexpr std::int64_t kSizes[] = {1000, 10000, 100000};
constexpr std::size_t kTenThousand = 10000;

std::size_t Size(const benchmark::State& state) { return static_cast<std::size_t>(state.range(0)); }

const fs::path& WorkDir() {
  static const fs::path dir = KeptFolder("linkshelf-filecmds-bench");
  return dir;
}

const fs::path& RunDir() {
  static const fs::path dir = RunFolder(WorkDir());
  return dir;
}

fs::path BrowserExport(std::size_t bookmarks) { return bench::BrowserExport(WorkDir(), bookmarks); }

// A generated collection as a file of its own, made once.
fs::path CollectionFile(std::size_t bookmarks) {
  const auto path = WorkDir() / ("collection-" + std::to_string(bookmarks) + ".bkm");
  if (!fs::exists(path) && !WriteFileAtomically(path, GenerateCollection(bookmarks).bytes).ok) return {};
  return path;
}

using NoProgress = fakes::NoProgress;

// The main window model over in-memory ports, its data file in a folder of
// its own, with the File commands bound as the program binds them.
struct Window : fakes::FakeProgramPorts {
  fakes::TempDir dir;
  NoProgress progress;
  // The window takes its file from the settings when it is made.
  bool named = NameTheFile();
  frmMain main{Ports()};
  std::unique_ptr<FileCommands> commands = std::make_unique<FileCommands>(main, progress);

  bool NameTheFile() {
    settings.Set("Settings", "Directory", dir.path().string());
    settings.Set("Settings", "BookmarkFile", "/Bookmarks.bkm");
    return true;
  }
  fs::path Data() const { return dir.path() / "Bookmarks.bkm"; }
  bool Put(const std::string& bytes) {
    dialogs.messages.clear();
    return WriteFileAtomically(Data(), bytes).ok;
  }
  // The command's one message is its summary; an error box means it failed.
  bool Succeeded() const { return dialogs.messages.size() == 1 && dialogs.messages[0].title == "Linkshelf"; }
};

// What each case starts from and the size of the file it leaves, for its floor.
struct Inputs {
  fs::path source;        // the HTML export or the other .bkm
  std::string startData;  // the data file before the command
  std::string result;     // the data file (or export) the command leaves
};

std::string Start(bool intoTenThousand) {
  return intoTenThousand ? GenerateCollection(kTenThousand).bytes : std::string("-Links-\r\n");
}

const Inputs* ImportInputs(std::size_t bookmarks, bool intoTenThousand) {
  static std::map<std::pair<std::size_t, bool>, Inputs> made;
  const auto key = std::make_pair(bookmarks, intoTenThousand);
  if (auto it = made.find(key); it != made.end()) return &it->second;
  Inputs inputs;
  inputs.source = BrowserExport(bookmarks);
  if (inputs.source.empty()) return nullptr;
  inputs.startData = Start(intoTenThousand);
  Window window;
  if (!window.Put(inputs.startData)) return nullptr;
  window.commands->ImportNetscapeBookmark(inputs.source.string());
  if (!window.Succeeded()) return nullptr;
  inputs.result = ReadWholeFile(window.Data()).bytes;
  return &made.emplace(key, std::move(inputs)).first->second;
}

// One read of each input and one atomic write of the file the command leaves.
void RunFloor(benchmark::State& state, const Inputs* inputs, bool readData) {
  if (!inputs) return state.SkipWithError("no input: python3 and bench/make_samples.py are needed");
  Window window;
  if (!window.Put(inputs->startData)) return state.SkipWithError("cannot write the data file");
  for (auto _ : state) {
    const ReadResult source = ReadWholeFile(inputs->source);
    if (readData) benchmark::DoNotOptimize(ReadWholeFile(window.Data()).bytes.data());
    if (source.status != ReadStatus::Ok || !WriteFileAtomically(RunDir() / "floor.out", inputs->result).ok)
      return state.SkipWithError("read or write failed");
  }
  state.counters["file_bytes"] = static_cast<double>(fs::file_size(inputs->source));
}

template <bool IntoTenThousand>
void ImportFloor(benchmark::State& state) {
  RunFloor(state, ImportInputs(Size(state), IntoTenThousand), IntoTenThousand);
}

// The physical limit: each input read once in sequence, the file the
// command leaves written once and synced.
void RunLimit(benchmark::State& state, const Inputs* inputs, bool readData) {
  if (!inputs) return state.SkipWithError("no input: python3 and bench/make_samples.py are needed");
  Window window;
  if (!window.Put(inputs->startData)) return state.SkipWithError("cannot write the data file");
  const fs::path out = RunDir() / "limit.out";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(out);
    state.ResumeTiming();
    const bool read = ReadSequentially(inputs->source) > 0 && (!readData || ReadSequentially(window.Data()) > 0);
    if (!read || !WriteAndSync(out, inputs->result)) return state.SkipWithError("read or write failed");
  }
}

template <bool IntoTenThousand>
void ImportLimit(benchmark::State& state) {
  RunLimit(state, ImportInputs(Size(state), IntoTenThousand), IntoTenThousand);
}

// The data file a fresh process starts from, made once per case and size.
fs::path StartFile(const Inputs& inputs) {
  static std::map<const Inputs*, fs::path> made;
  if (auto it = made.find(&inputs); it != made.end()) return it->second;
  const fs::path path = RunDir() / ("start-" + std::to_string(made.size()) + ".bkm");
  if (!WriteFileAtomically(path, inputs.startData).ok) return {};
  return made.emplace(&inputs, path).first->second;
}

// Each iteration one fresh process running `kind` once; the file it leaves
// checked against the steady command's.
void RunFresh(benchmark::State& state, const Inputs* inputs, const char* kind) {
  if (!inputs) return state.SkipWithError("no input");
  const fs::path start = StartFile(*inputs);
  const fs::path out = RunDir() / "fresh.out";
  if (start.empty()) return state.SkipWithError("cannot write the data file");
  std::string error;
  for (auto _ : state) {
    const auto seconds =
        SecondsInFreshProcess({"--fresh", kind, inputs->source.string(), start.string(), out.string()}, error);
    if (!seconds) return state.SkipWithError(error.c_str());
    state.SetIterationTime(*seconds);
  }
  if (ReadWholeFile(out).bytes != inputs->result) state.SkipWithError("the fresh process left another file");
}

template <bool IntoTenThousand>
void FreshImport(benchmark::State& state) {
  RunFresh(state, ImportInputs(Size(state), IntoTenThousand), "import");
}

// Times `command`, the data file put back to where the case starts before
// each run, untimed; false when that failed (the case is then skipped).
template <class Command>
bool TimeFromStart(benchmark::State& state, Window& window, const Inputs& inputs, Command command) {
  for (auto _ : state) {
    state.PauseTiming();
    if (!window.Put(inputs.startData)) {
      state.SkipWithError("cannot write the data file");
      return false;
    }
    state.ResumeTiming();
    command();
  }
  return true;
}

template <bool IntoTenThousand>
void Import(benchmark::State& state) {
  const Inputs* inputs = ImportInputs(Size(state), IntoTenThousand);
  if (!inputs) return state.SkipWithError("no input");
  Window window;
  if (!TimeFromStart(state, window, *inputs, [&] { window.commands->ImportNetscapeBookmark(inputs->source.string()); }))
    return;
  if (!window.Succeeded() || ReadWholeFile(window.Data()).bytes != inputs->result)
    state.SkipWithError("the import did not leave the expected file");
}

const Inputs* MergeInputs() {
  static const Inputs* made = []() -> const Inputs* {
    static Inputs inputs;
    inputs.source = CollectionFile(100000);
    if (inputs.source.empty()) return nullptr;
    inputs.startData = "-Links-\r\n";
    Window window;
    if (!window.Put(inputs.startData)) return nullptr;
    window.commands->MergeFile(inputs.source.string());
    if (!window.Succeeded()) return nullptr;
    inputs.result = ReadWholeFile(window.Data()).bytes;
    return &inputs;
  }();
  return made;
}

void MergeFloor(benchmark::State& state) { RunFloor(state, MergeInputs(), false); }
void MergeLimit(benchmark::State& state) { RunLimit(state, MergeInputs(), false); }
void FreshMerge(benchmark::State& state) { RunFresh(state, MergeInputs(), "merge"); }

void Merge(benchmark::State& state) {
  const Inputs* inputs = MergeInputs();
  if (!inputs) return state.SkipWithError("no input");
  Window window;
  if (!TimeFromStart(state, window, *inputs, [&] { window.commands->MergeFile(inputs->source.string()); })) return;
  if (!window.Succeeded() || GetNumLinks(ReadWholeFile(window.Data()).bytes) != 100000)
    state.SkipWithError("the merge did not add every bookmark");
}

const Inputs* ExportInputs() {
  static const Inputs* made = []() -> const Inputs* {
    static Inputs inputs;
    inputs.source = CollectionFile(100000);
    if (inputs.source.empty()) return nullptr;
    inputs.startData = ReadWholeFile(inputs.source).bytes;
    Window window;
    if (!window.Put(inputs.startData)) return nullptr;
    window.commands->ExportNetscapeBookmarks((RunDir() / "export.html").string());
    if (!window.dialogs.messages.empty()) return nullptr;
    inputs.result = ReadWholeFile(RunDir() / "export.html").bytes;
    return &inputs;
  }();
  return made;
}

void ExportFloor(benchmark::State& state) { RunFloor(state, ExportInputs(), false); }
void ExportLimit(benchmark::State& state) {
  // The export reads the data file, not another input.
  const Inputs* inputs = ExportInputs();
  RunLimit(state, inputs, false);
}
void FreshExport(benchmark::State& state) { RunFresh(state, ExportInputs(), "export"); }

void Export(benchmark::State& state) {
  const Inputs* inputs = ExportInputs();
  if (!inputs) return state.SkipWithError("no input");
  Window window;
  if (!window.Put(inputs->startData)) return state.SkipWithError("cannot write the data file");
  const fs::path out = window.dir.path() / "export.html";
  for (auto _ : state) window.commands->ExportNetscapeBookmarks(out.string());
  if (!window.dialogs.messages.empty() || ReadWholeFile(out).bytes != inputs->result)
    state.SkipWithError("the export did not write the expected file");
}

// A floor is its own floor; the cases after it are set against it. The
// first runs are listed beside the steady ones and held to no floor's goal,
// only the import's to its goal against the physical limit.
constexpr RatioCase kCases[] = {
    {"ImportFloor", ImportFloor<false>, "floor: read the export + write the file left"},
    {"ImportLimit", ImportLimit<false>, "physical limit: read the export once + write and sync the file left", true,
     "ImportFloor"},
    {.name = "Import",
     .run = Import<false>,
     .label = "File > Import into an empty file",
     .floor = "ImportFloor",
     .limit = "ImportLimit",
     .limitGoal = 2.5},
    {.name = "FreshImport",
     .run = FreshImport<false>,
     .label = "File > Import into an empty file, first run",
     .part = true,
     .floor = "ImportFloor",
     .limit = "ImportLimit",
     .limitGoal = 2.0,
     .manualTime = true},
    {"ImportInto10kFloor", ImportFloor<true>, "floor: read the export and the 10,000 file + write the file left", false,
     "ImportInto10kFloor"},
    {"ImportInto10kLimit", ImportLimit<true>, "physical limit: read the export and the 10,000 file + write and sync",
     true, "ImportInto10kFloor"},
    {.name = "ImportInto10k",
     .run = Import<true>,
     .label = "File > Import into a 10,000-bookmark file",
     .floor = "ImportInto10kFloor",
     .limit = "ImportInto10kLimit"},
    {.name = "FreshImportInto10k",
     .run = FreshImport<true>,
     .label = "File > Import into a 10,000-bookmark file, first run",
     .part = true,
     .floor = "ImportInto10kFloor",
     .limit = "ImportInto10kLimit",
     .manualTime = true},
    {"MergeFloor", MergeFloor, "floor: read the other .bkm + write the file left", false, "MergeFloor", true},
    {"MergeLimit", MergeLimit, "physical limit: read the other .bkm + write and sync the file left", true, "MergeFloor",
     true},
    {.name = "Merge",
     .run = Merge,
     .label = "File > Merge of a 100,000-bookmark file into an empty one",
     .floor = "MergeFloor",
     .largestOnly = true,
     .limit = "MergeLimit"},
    {.name = "FreshMerge",
     .run = FreshMerge,
     .label = "File > Merge of a 100,000-bookmark file, first run",
     .part = true,
     .floor = "MergeFloor",
     .largestOnly = true,
     .limit = "MergeLimit",
     .manualTime = true},
    {"ExportFloor", ExportFloor, "floor: read the data file + write the export", false, "ExportFloor", true},
    {"ExportLimit", ExportLimit, "physical limit: read the data file + write and sync the export", true, "ExportFloor",
     true},
    {.name = "Export",
     .run = Export,
     .label = "File > Export of a 100,000-bookmark file",
     .floor = "ExportFloor",
     .largestOnly = true,
     .limit = "ExportLimit",
     .goal = 2.0},
    {.name = "FreshExport",
     .run = FreshExport,
     .label = "File > Export of a 100,000-bookmark file, first run",
     .part = true,
     .floor = "ExportFloor",
     .largestOnly = true,
     .limit = "ExportLimit",
     .manualTime = true},
    {"Growth_ImportFloor", ImportFloor<false>, "floor: read the export + write the file left", false, "", false, true},
    {"Growth_Import", Import<false>, "File > Import into an empty file", false, "", false, true},
};

// The child of a first-run case: makes its window over a copy of the start
// file, times the one command, and leaves the file it made at `out`.
int RunOnceFresh(const std::string& kind, const std::string& source, const fs::path& start, const fs::path& out) {
  // As the program's main sets up its heap.
  KeepWholeFileBuffersInTheHeap();
  Window window;
  std::error_code ec;
  fs::copy_file(start, window.Data(), fs::copy_options::overwrite_existing, ec);
  fs::remove(out, ec);
  if (ec) return 1;
  const bool exporting = kind == "export";
  const double begin = SecondsNow();
  if (kind == "import")
    window.commands->ImportNetscapeBookmark(source);
  else if (kind == "merge")
    window.commands->MergeFile(source);
  else if (exporting)
    window.commands->ExportNetscapeBookmarks(out.string());
  else
    return 1;
  const double seconds = SecondsNow() - begin;
  if (exporting ? !window.dialogs.messages.empty() : !window.Succeeded()) return 1;
  if (!exporting && !fs::copy_file(window.Data(), out, ec)) return 1;
  PrintSeconds(seconds);
  return 0;
}

}  // namespace
}  // namespace linkshelf::bench

int main(int argc, char** argv) {
  using namespace linkshelf::bench;
  if (argc == 6 && std::strcmp(argv[1], "--fresh") == 0) return RunOnceFresh(argv[2], argv[3], argv[4], argv[5]);
  const int status = RunCases(argc, argv, kCases, kSizes, kGoal, "its floor");
  std::error_code ec;
  std::filesystem::remove_all(RunDir(), ec);
  return status;
}
