// The File menu's whole-file commands as the main window runs them (import
// of a browser export, merge of another bookmark file, export), against the
// floor of one plain read of each input plus one atomic write of the output.
//
// The browser-shaped inputs come from make_samples.py --big N (beside this
// file), generated on first use into a temporary folder, or taken from
// $LINKSHELF_BIG_HTML when it names a folder that holds big-N.html.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "DataGenerator.h"
#include "RatioReporter.h"
#include "fakes/FakePorts.h"
#include "fakes/FakeProgramPorts.h"
#include "forms/main/FileCommands.h"
#include "forms/main/frmMain.h"
#include "store/FileIO.h"
#include "store/Readers.h"

namespace linkshelf::bench {
namespace {

namespace fs = std::filesystem;

constexpr double kGoal = 3.0;
constexpr std::int64_t kSizes[] = {1000, 10000, 100000};
constexpr std::size_t kTenThousand = 10000;

std::size_t Size(const benchmark::State& state) { return static_cast<std::size_t>(state.range(0)); }

fs::path WorkDir() {
  static const fs::path dir = [] {
    auto path = fs::temp_directory_path() / "linkshelf-filecmds-bench";
    fs::create_directories(path);
    return path;
  }();
  return dir;
}

fs::path BrowserExport(std::size_t bookmarks) {
  const std::string name = "big-" + std::to_string(bookmarks) + ".html";
  if (const char* given = std::getenv("LINKSHELF_BIG_HTML"))
    if (fs::exists(fs::path(given) / name)) return fs::path(given) / name;
  const auto path = WorkDir() / name;
  if (fs::exists(path)) return path;
  // Our own paths only: the generator's folder from the build, the size a number.
  const std::string command = "python3 '" LINKSHELF_BENCH_SOURCE "/make_samples.py' '" + WorkDir().string() +
                              "' --big " + std::to_string(bookmarks) + " > /dev/null";
  if (std::system(command.c_str()) != 0 || !fs::exists(path)) return {};
  return path;
}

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
    if (source.status != ReadStatus::Ok || !WriteFileAtomically(WorkDir() / "floor.out", inputs->result).ok)
      return state.SkipWithError("read or write failed");
  }
  state.counters["file_bytes"] = static_cast<double>(fs::file_size(inputs->source));
}

template <bool IntoTenThousand>
void ImportFloor(benchmark::State& state) {
  RunFloor(state, ImportInputs(Size(state), IntoTenThousand), IntoTenThousand);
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
    window.commands->ExportNetscapeBookmarks((WorkDir() / "export.html").string());
    if (!window.dialogs.messages.empty()) return nullptr;
    inputs.result = ReadWholeFile(WorkDir() / "export.html").bytes;
    return &inputs;
  }();
  return made;
}

void ExportFloor(benchmark::State& state) { RunFloor(state, ExportInputs(), false); }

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

// A floor is its own floor; the cases after it are set against it.
constexpr RatioCase kCases[] = {
    {"ImportFloor", ImportFloor<false>, "floor: read the export + write the file left"},
    {"Import", Import<false>, "File > Import into an empty file", false, "ImportFloor"},
    {"ImportInto10kFloor", ImportFloor<true>, "floor: read the export and the 10,000 file + write the file left", false,
     "ImportInto10kFloor"},
    {"ImportInto10k", Import<true>, "File > Import into a 10,000-bookmark file", false, "ImportInto10kFloor"},
    {"MergeFloor", MergeFloor, "floor: read the other .bkm + write the file left", false, "MergeFloor", true},
    {"Merge", Merge, "File > Merge of a 100,000-bookmark file into an empty one", false, "MergeFloor", true},
    {"ExportFloor", ExportFloor, "floor: read the data file + write the export", false, "ExportFloor", true},
    {"Export", Export, "File > Export of a 100,000-bookmark file", false, "ExportFloor", true},
    {"Growth_ImportFloor", ImportFloor<false>, "floor: read the export + write the file left", false, "", false, true},
    {"Growth_Import", Import<false>, "File > Import into an empty file", false, "", false, true},
};

}  // namespace
}  // namespace linkshelf::bench

int main(int argc, char** argv) {
  using namespace linkshelf::bench;
  return RunCases(argc, argv, kCases, kSizes, kGoal, "its floor");
}
