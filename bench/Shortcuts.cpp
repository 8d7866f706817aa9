// Importing a dropped Favorites tree and exporting to one, at 1,000 and
// 10,000 shortcuts, each against its floor: for the import, reading every
// shortcut file of the tree by a path known in advance; for the export,
// creating every shortcut file with its content in a new folder tree. The
// tree is generated in a fresh temporary folder when the run starts.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "exchange/FavoritesCommands.h"
#include "exchange/FavoritesExport.h"
#include "exchange/FavoritesTree.h"
#include "exchange/InternetShortcut.h"
#include "fakes/FakePorts.h"
#include "store/FileIO.h"
#include "store/Registry.h"

namespace linkshelf::bench {
namespace {
namespace fs = std::filesystem;

constexpr double kGoal = 3.0;
constexpr std::int64_t kSizes[] = {1000, 10000};
constexpr std::size_t kPerFolder = 50;  // about as many as a real Favorites folder holds

struct Tree {
  fakes::TempDir dir;
  fs::path root;                // the dropped Favorites folder
  std::vector<fs::path> files;  // every shortcut in it
  std::vector<FavoriteLink> links;
  std::uintmax_t bytes = 0;
};

std::vector<FavoriteLink> Links(std::size_t count) {
  static const char* const kTopics[] = {"News", "Recipes", "Linux", "Travel", "Banking", "Music", "Weather", "Maps"};
  std::vector<FavoriteLink> links;
  links.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t folder = i / kPerFolder;
    const std::string topic = kTopics[folder % 8];
    links.push_back({topic + " " + std::to_string(folder), topic + " page about item " + std::to_string(i),
                     "https://www.site" + std::to_string(i % 997) + ".example/" + topic +
                         "/article?id=" + std::to_string(i) + "&ref=favorites"});
  }
  return links;
}

// One tree per size, made on first use and kept for the run.
const Tree& TreeOf(std::size_t count) {
  static std::map<std::size_t, std::unique_ptr<Tree>> trees;
  auto& tree = trees[count];
  if (tree) return *tree;
  tree = std::make_unique<Tree>();
  tree->root = tree->dir.path() / "Favorites";
  tree->links = Links(count);
  const ExportReport report = ExportFavorites(tree->root, tree->links);
  if (!report.ok()) std::cerr << "the tree could not be made\n";
  for (const auto& entry : fs::recursive_directory_iterator(tree->root))
    if (entry.is_regular_file()) {
      tree->files.push_back(entry.path());
      tree->bytes += entry.file_size();
    }
  return *tree;
}

std::size_t Size(const benchmark::State& state) { return static_cast<std::size_t>(state.range(0)); }

void Finish(benchmark::State& state, const Tree& tree) {
  state.counters["file_bytes"] = static_cast<double>(tree.bytes);
}

// The floors' reads: each shortcut file opened, read with one call (the
// generated files are smaller than the buffer; callers check the total)
// and closed, by the path list made in advance. The bytes read in all.
std::size_t ReadEveryFile(const Tree& tree) {
  static std::string buffer(4096, '\0');
  std::size_t total = 0;
  for (const fs::path& file : tree.files) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) break;
    total += std::fread(buffer.data(), 1, buffer.size(), f);
    std::fclose(f);
  }
  return total;
}

void FloorRead(benchmark::State& state) {
  const Tree& tree = TreeOf(Size(state));
  for (auto _ : state) {
    const std::size_t total = ReadEveryFile(tree);
    benchmark::DoNotOptimize(total);
    if (total != tree.bytes) {
      state.SkipWithError("the files could not be read");
      break;
    }
  }
  Finish(state, tree);
}

void Import(benchmark::State& state) {
  const Tree& tree = TreeOf(Size(state));
  for (auto _ : state) {
    const FavoritesScan scan = ScanDroppedPaths({tree.root});
    benchmark::DoNotOptimize(scan.shortcuts.data());
    if (scan.shortcuts.size() != tree.links.size() || !scan.refused.empty()) {
      state.SkipWithError("the tree did not import whole");
      break;
    }
  }
  Finish(state, tree);
}

void PartReadShortcut(benchmark::State& state) {
  const Tree& tree = TreeOf(Size(state));
  std::vector<std::string> contents;
  for (const FavoriteLink& link : tree.links) contents.push_back(*WriteInternetShortcut(link.address));
  for (auto _ : state)
    for (const std::string& content : contents) benchmark::DoNotOptimize(ReadInternetShortcut(content).address.data());
  Finish(state, tree);
}

// The export and its floor both start from an empty target, emptied untimed
// before each run: writing over files that are there already makes the file
// system flush each replaced file (ext4's replace heuristics), a cost that
// swings with the disk and would make floor and export incomparable.
bool Empty(benchmark::State& state, const fs::path& target) {
  state.PauseTiming();
  std::error_code ec;
  fs::remove_all(target, ec);
  const bool made = fs::create_directory(target, ec);
  state.ResumeTiming();
  if (!made) state.SkipWithError("the target could not be emptied");
  return made;
}

// The files the export writes, each created new with its content in one
// write, in the folders the export makes.
void FloorWrite(benchmark::State& state) {
  const Tree& tree = TreeOf(Size(state));
  fakes::TempDir dir;
  const fs::path target = dir.path() / "Favorites";
  std::vector<fs::path> folders;
  std::vector<fs::path> paths;
  std::vector<std::string> contents;
  for (const FavoriteLink& link : tree.links) {
    const fs::path folder = target / SafeFileName(link.category);
    if (folders.empty() || folders.back() != folder) folders.push_back(folder);
    paths.push_back(folder / SafeFileName(link.name, ".url"));
    contents.push_back(*WriteInternetShortcut(link.address));
  }
  for (auto _ : state) {
    if (!Empty(state, target)) return;
    for (const fs::path& folder : folders)
      if (::mkdir(folder.c_str(), 0700) != 0) return state.SkipWithError("a folder could not be made");
    for (std::size_t i = 0; i < paths.size(); ++i) {
      const int fd = ::open(paths[i].c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      const bool written =
          fd >= 0 && ::write(fd, contents[i].data(), contents[i].size()) == static_cast<ssize_t>(contents[i].size());
      if (fd < 0 || ::close(fd) != 0 || !written) return state.SkipWithError("a file could not be written");
    }
  }
  Finish(state, tree);
}

void Export(benchmark::State& state) {
  const Tree& tree = TreeOf(Size(state));
  fakes::TempDir dir;
  const fs::path target = dir.path() / "Favorites";
  for (auto _ : state) {
    if (!Empty(state, target)) return;
    const ExportReport report = ExportFavorites(target, tree.links);
    if (!report.ok() || report.written != tree.links.size()) {
      state.SkipWithError("the export did not write every bookmark");
      break;
    }
  }
  Finish(state, tree);
}

// A data file for the whole drop: in-memory settings naming a file in a
// folder of its own, which each iteration empties first.
struct DropTarget {
  fakes::TempDir dir;
  fakes::MemorySettings settings;
  Registry registry{settings};
  fakes::RecordingDialogs dialogs;
  DataFile file{dialogs};
  DropTarget() {
    settings.Set("Settings", "Directory", dir.path().string());
    settings.Set("Settings", "BookmarkFile", "\\Bookmarks.bkm");
    file.SetPath(Path());
  }
  fs::path Path() const { return dir.path() / "Bookmarks.bkm"; }
  bool Reset() const { return WriteFileAtomically(Path(), "-Links-\r\n").ok; }
};

// What a drop costs at least: reading every shortcut file, and one atomic
// write of the data file the drop leaves.
void FloorReadWrite(benchmark::State& state) {
  const Tree& tree = TreeOf(Size(state));
  DropTarget target;
  if (!target.Reset() || ImportDrop(target.file, DroppedItems{{tree.root}, {}, {}}, "Favorites", "1/1/26").imported() !=
                             tree.links.size()) {
    state.SkipWithError("the drop did not import whole");
    return;
  }
  const ReadResult result = ReadWholeFile(target.Path());
  for (auto _ : state) {
    const std::size_t total = ReadEveryFile(tree);
    if (total != tree.bytes || !WriteFileAtomically(target.Path(), result.bytes).ok) {
      state.SkipWithError("the files could not be read or written");
      break;
    }
  }
  Finish(state, tree);
  state.counters["data_bytes"] = static_cast<double>(result.bytes.size());
}

// The whole drop on the import window: the walk, the batch writer's one
// read and one write of the data file.
void DropImport(benchmark::State& state) {
  const Tree& tree = TreeOf(Size(state));
  DropTarget target;
  const DroppedItems drop{{tree.root}, {}, {}};
  for (auto _ : state) {
    state.PauseTiming();
    const bool reset = target.Reset();
    state.ResumeTiming();
    const ImportReport report = ImportDrop(target.file, drop, "Favorites", "1/1/26");
    if (!reset || report.imported() != tree.links.size() || !report.earlier.empty()) {
      state.SkipWithError("the drop did not import whole");
      break;
    }
  }
  Finish(state, tree);
}

struct Case {
  const char* name;
  void (*run)(benchmark::State&);
  const char* label;
  bool part;
};

const Case kImportCases[] = {
    {"FloorRead", FloorRead, "floor: read every shortcut file", false},
    {"Import", Import, "import of the dropped tree (ScanDroppedPaths)", false},
    {"PartReadShortcut", PartReadShortcut, "part: ReadInternetShortcut of every file's bytes (in memory)", true},
};
const Case kDropCases[] = {
    {"FloorReadWrite", FloorReadWrite, "floor: read every shortcut file, one atomic write of the data file", false},
    {"DropImport", DropImport, "drop on the import window (walk, batch writer, one write)", false},
};
const Case kExportCases[] = {
    {"FloorWrite", FloorWrite, "floor: create every shortcut file and its folder, one write each", false},
    {"Export", Export, "export (ExportFavorites)", false},
};

template <std::size_t N>
int RunGroup(const Case (&cases)[N], std::string& tables) {
  std::vector<RatioReporter::Label> labels;
  std::string filter;
  for (const Case& c : cases) {
    labels.push_back({c.name, c.label, !c.part});
    filter += (filter.empty() ? "^(" : "|") + std::string(c.name);
  }
  filter += ")/";
  RatioReporter reporter(cases[0].name, labels);
  benchmark::RunSpecifiedBenchmarks(&reporter, filter);
  std::ostringstream table;
  const int misses = reporter.PrintTable(table, kGoal);
  tables += table.str();
  return misses;
}

}  // namespace
}  // namespace linkshelf::bench

int main(int argc, char** argv) {
  using namespace linkshelf::bench;
  const auto registerAll = [](const auto& cases) {
    for (const Case& c : cases) {
      auto* registered = benchmark::RegisterBenchmark(c.name, c.run);
      for (auto size : kSizes) registered->Arg(size);
      registered->UseRealTime()->Unit(benchmark::kMillisecond);
    }
  };
  registerAll(kImportCases);
  registerAll(kDropCases);
  registerAll(kExportCases);
  if (!InitializeInterleaved(argc, argv)) return 1;
  std::string tables;
  const int misses = RunGroup(kImportCases, tables) + RunGroup(kDropCases, tables) + RunGroup(kExportCases, tables);
  PrintVerdict(tables, misses, kGoal, "the floor");
  benchmark::Shutdown();
  return 0;
}
