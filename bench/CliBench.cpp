// The command line as a script runs it, a whole process each time:
// `linkshelf list` of a file against `cat` of the same file, and `linkshelf
// add` against the floor of a process that reads the file and rewrites it
// atomically (this program started again to do just that).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "DataGenerator.h"
#include "RatioReporter.h"
#include "store/FileIO.h"

extern char** environ;

namespace linkshelf::bench {
namespace {

namespace fs = std::filesystem;

constexpr double kGoal = 2.0;
constexpr std::int64_t kSizes[] = {1000, 100000};

fs::path WorkDir() {
  static const fs::path dir = [] {
    auto path = fs::temp_directory_path() / ("linkshelf-cli-bench-" + std::to_string(::getpid()));
    fs::create_directories(path);
    return path;
  }();
  return dir;
}

// A generated collection as a file of its own, made once per size.
fs::path Collection(std::int64_t bookmarks) {
  static std::map<std::int64_t, fs::path> made;
  if (auto it = made.find(bookmarks); it != made.end()) return it->second;
  const fs::path path = WorkDir() / ("collection-" + std::to_string(bookmarks) + ".bkm");
  if (!WriteFileAtomically(path, GenerateCollection(static_cast<std::size_t>(bookmarks)).bytes).ok) return {};
  return made.emplace(bookmarks, path).first->second;
}

// Runs a program to its end with its output thrown away; its exit status.
int Run(std::vector<std::string> argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = 0;
  int status = -1;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) ::waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Self() { return fs::read_symlink("/proc/self/exe").string(); }

void Repeat(benchmark::State& state, const std::vector<std::string>& argv, const fs::path& file) {
  if (file.empty()) return state.SkipWithError("cannot write the collection");
  for (auto _ : state)
    if (Run(argv) != 0) return state.SkipWithError(("failed: " + argv[0] + " " + argv[1]).c_str());
  state.counters["file_bytes"] = static_cast<double>(fs::file_size(file));
}

void CatFloor(benchmark::State& state) {
  const fs::path file = Collection(state.range(0));
  Repeat(state, {"/bin/cat", file.string()}, file);
}

void List(benchmark::State& state) {
  const fs::path file = Collection(state.range(0));
  Repeat(state, {LINKSHELF_PROGRAM, "--file", file.string(), "list"}, file);
}

void RewriteFloor(benchmark::State& state) {
  const fs::path file = Collection(state.range(0));
  Repeat(state, {Self(), "--rewrite", file.string()}, file);
}

void Add(benchmark::State& state) {
  const fs::path file = Collection(state.range(0));
  Repeat(state,
         {LINKSHELF_PROGRAM, "--file", file.string(), "add", "https://bench.example/", "--category", "Benchmarks"},
         file);
}

constexpr RatioCase kCases[] = {
    {"CatFloor", CatFloor, "cat of the file (process start and read): floor of list", true},
    {"List", List, "linkshelf list", false, "CatFloor"},
    {"RewriteFloor", RewriteFloor, "read and atomic rewrite in a new process: floor of add", true},
    {"Add", Add, "linkshelf add", false, "RewriteFloor"},
};

}  // namespace
}  // namespace linkshelf::bench

int main(int argc, char** argv) {
  // The floor of an add: this program started again to read the file and
  // write it back atomically, as an add does, and nothing else.
  if (argc == 3 && std::strcmp(argv[1], "--rewrite") == 0) {
    const linkshelf::ReadResult read = linkshelf::ReadWholeFile(argv[2]);
    if (read.status != linkshelf::ReadStatus::Ok) return 1;
    return linkshelf::WriteFileAtomically(argv[2], read.bytes).ok ? 0 : 1;
  }
  const int status = linkshelf::bench::RunCases(argc, argv, linkshelf::bench::kCases, linkshelf::bench::kSizes,
                                                linkshelf::bench::kGoal, "floor");
  std::error_code ec;
  std::filesystem::remove_all(linkshelf::bench::WorkDir(), ec);
  return status;
}
