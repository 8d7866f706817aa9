/*
 * Creates the benchmarks' folders on demand and finds the large HTML input in the environment's
 * folder, then in the work folder, and only then runs the Python generator.
 */
#include "WorkFolders.h"

#include <unistd.h>

#include <cstdlib>

namespace linkshelf::bench {

namespace fs = std::filesystem;

fs::path KeptFolder(const std::string& name) {
  auto path = fs::temp_directory_path() / name;
  // Succeeds without change when the folder already exists, so later runs find the earlier files.
  fs::create_directories(path);
  return path;
}

fs::path RunFolder(const fs::path& work) {
  auto path = work / ("run-" + std::to_string(::getpid()));
  fs::create_directories(path);
  return path;
}

fs::path BrowserExport(const fs::path& work, std::size_t bookmarks) {
  const std::string name = "big-" + std::to_string(bookmarks) + ".html";
  if (const char* given = std::getenv("LINKSHELF_BIG_HTML"))
    if (fs::exists(fs::path(given) / name)) return fs::path(given) / name;
  const auto path = work / name;
  if (fs::exists(path)) return path;
  // Our own paths only: the generator's folder from the build, the size a number.
  const std::string command = "python3 '" LINKSHELF_BENCH_SOURCE "/make_samples.py' '" + work.string() + "' --big " +
                              std::to_string(bookmarks) + " > /dev/null";
  // A zero exit status is not enough: the file must also exist under the expected name.
  if (std::system(command.c_str()) != 0 || !fs::exists(path)) return {};
  return path;
}

}  // namespace linkshelf::bench
