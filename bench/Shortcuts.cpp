// Importing a dropped Favorites tree and exporting to one, at 1,000 and
// 10,000 shortcuts, each against its floor: for the import, reading every
// shortcut file of the tree by a path known in advance; for the export,
// writing every shortcut file plainly into folders that already exist. The
// tree is generated in a fresh temporary folder when the run starts.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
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

// The files the export writes, written plainly where they already stand.
void FloorWrite(benchmark::State& state) {
  const Tree& tree = TreeOf(Size(state));
  fakes::TempDir target;
  std::vector<fs::path> paths;
  std::vector<std::string> contents;
  for (const FavoriteLink& link : tree.links) {
    const fs::path folder = target.path() / SafeFileName(link.category);
    fs::create_directories(folder);
    paths.push_back(folder / SafeFileName(link.name, ".url"));
    contents.push_back(*WriteInternetShortcut(link.address));
  }
  for (auto _ : state) {
    for (std::size_t i = 0; i < paths.size(); ++i) {
      std::FILE* f = std::fopen(paths[i].c_str(), "wb");
      if (!f || std::fwrite(contents[i].data(), 1, contents[i].size(), f) != contents[i].size() ||
          std::fclose(f) != 0) {
        state.SkipWithError("a file could not be written");
        return;
      }
    }
  }
  Finish(state, tree);
}

void Export(benchmark::State& state) {
  const Tree& tree = TreeOf(Size(state));
  fakes::TempDir target;
  for (auto _ : state) {
    const ExportReport report = ExportFavorites(target.path(), tree.links);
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
    {"FloorWrite", FloorWrite, "floor: write every shortcut file plainly", false},
    {"Export", Export, "export (ExportFavorites)", false},
};

template <std::size_t N>
int RunGroup(const Case (&cases)[N]) {
  std::vector<RatioReporter::Label> labels;
  std::string filter;
  for (const Case& c : cases) {
    labels.push_back({c.name, c.label, !c.part});
    filter += (filter.empty() ? "^(" : "|") + std::string(c.name);
  }
  filter += ")/";
  RatioReporter reporter(cases[0].name, labels);
  benchmark::RunSpecifiedBenchmarks(&reporter, filter);
  return reporter.PrintTable(std::cout, kGoal);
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
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const int misses = RunGroup(kImportCases) + RunGroup(kDropCases) + RunGroup(kExportCases);
  std::cout << (misses ? std::to_string(misses) + " case(s) over " : std::string("Every case within ")) << kGoal
            << "x the floor at its size.\n";
  benchmark::Shutdown();
  return 0;
}
