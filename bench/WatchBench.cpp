// A change made elsewhere to the data file, shown by the main window,
// against opening the same file with File > Open; and an add with the undo
// history recording it, against the same add without.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "DataGenerator.h"
#include "RatioReporter.h"
#include "fakes/FakePorts.h"
#include "fakes/FakeProgramPorts.h"
#include "forms/main/FileCommands.h"
#include "forms/main/FileWatching.h"
#include "forms/main/UndoCommands.h"
#include "forms/main/frmMain.h"
#include "store/FileIO.h"

namespace linkshelf::bench {
namespace {

namespace fs = std::filesystem;

constexpr double kGoal = 1.5;
constexpr std::int64_t kSizes[] = {1000, 10000, 100000};

std::size_t Size(const benchmark::State& state) { return static_cast<std::size_t>(state.range(0)); }

using NoProgress = fakes::NoProgress;

// The watcher fired by the case itself, as the Qt one would after a change.
class ManualWatcher final : public FileWatcher {
 public:
  std::function<void()> changed;
  void Watch(const std::optional<fs::path>&, std::function<void()> call) override { changed = std::move(call); }
};

struct Window : fakes::FakeProgramPorts {
  fakes::TempDir dir;
  NoProgress progress;
  ManualWatcher watcher;
  frmMain main{Ports()};
  FileCommands commands{main, progress};
  FileWatching watching{main, watcher, commands};
  std::unique_ptr<UndoCommands> undo;

  explicit Window(std::size_t bookmarks, bool recordUndo = false) {
    settings.Set("Settings", "Directory", dir.path().string());
    settings.Set("Settings", "BookmarkFile", "/Bookmarks.bkm");
    WriteFileAtomically(Data(), GenerateCollection(bookmarks).bytes);
    if (recordUndo) undo = std::make_unique<UndoCommands>(main);
    main.Form_Load({});
    // As a user leaves it: a category open and one of its bookmarks shown.
    main.Cat_Click(1);
    main.bookmark_Click(1);
  }
  fs::path Data() const { return dir.path() / "Bookmarks.bkm"; }
};

void OpenFile(benchmark::State& state) {
  Window window(Size(state));
  const std::string path = window.Data().string();
  for (auto _ : state) window.commands.OpenFile(path);
  if (!window.dialogs.messages.empty()) state.SkipWithError("File > Open told of a failure");
}

// Another program replaces the file by a rename with one bookmark more or
// less each time; the time is the window's, from the watcher's call.
void ChangedElsewhere(benchmark::State& state) {
  Window window(Size(state));
  const std::string plain = GenerateCollection(Size(state)).bytes;
  const std::string more = plain + "Elsewhere>>From afar>http://far.example/>>>1/1/99>>>>\r\n";
  bool longer = false;
  for (auto _ : state) {
    state.PauseTiming();
    longer = !longer;
    if (!WriteFileAtomically(window.Data(), longer ? more : plain).ok) return state.SkipWithError("write failed");
    state.ResumeTiming();
    window.watcher.changed();
  }
  if (!window.dialogs.messages.empty() || window.main.browser.Slot(1).caption.empty())
    state.SkipWithError("the change was not shown");
}

void Add(benchmark::State& state, bool recordUndo) {
  Window window(Size(state), recordUndo);
  frmAddBookmark& form = window.main.AddBookmarkForm();
  form.EnsureLoaded();
  int n = 0;
  for (auto _ : state) {
    form.cmbCategory.caption = window.main.browser.Slot(1).caption;
    form.txtName.caption = "Added " + std::to_string(++n);
    form.txtAddress.caption = "http://added.example/" + std::to_string(n);
    if (!form.btnAdd_Click()) return state.SkipWithError("the add failed");
  }
}

void AddPlain(benchmark::State& state) { Add(state, false); }
void AddRecorded(benchmark::State& state) { Add(state, true); }

// The change elsewhere is held to its goal at 100,000 bookmarks, where the
// reads dominate; below, the folder listing and the category's walk are
// most of a fraction of a millisecond.
constexpr RatioCase kCases[] = {
    {"OpenFile", OpenFile, "floor: File > Open of the file", false, "", true},
    {"ChangedElsewhere", ChangedElsewhere, "a change made elsewhere shown (category open, bookmark shown)", false,
     "OpenFile", true},
    {"AddPlain", AddPlain, "floor: an add without the undo history", false, "AddPlain"},
    {"AddRecorded", AddRecorded, "an add recorded for undo", true, "AddPlain"},
};

}  // namespace
}  // namespace linkshelf::bench

int main(int argc, char** argv) {
  using namespace linkshelf::bench;
  return RunCases(argc, argv, kCases, kSizes, kGoal, "its floor");
}
