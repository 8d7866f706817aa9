// Works on the data file in a folder until it is killed: `crash_writer DIR
// LOG FIRST` runs the steps FIRST, FIRST+1, ... and appends each finished
// step's number to LOG. One byte on standard output says it has started, so
// that the kills fall into its work and not into its start-up.
// `crash_writer favorites DIR` does the same for the Favorites export.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "crash/CrashSteps.h"
#include "exchange/FavoritesExport.h"

namespace {
// Exports the same bookmarks into the Favorites folder `dir` over and over,
// until it is killed.
int ExportFavoritesForever(const std::filesystem::path& dir) {
  const auto links = linkshelf::crash::FavoriteLinks();
  if (::write(STDOUT_FILENO, "r", 1) != 1) return 5;
  for (;;) linkshelf::ExportFavorites(dir, links);
}
}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "favorites") return ExportFavoritesForever(argv[2]);
  if (argc != 4) return 2;
  const std::filesystem::path dir = argv[1];
  const int log = ::open(argv[2], O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (log < 0) return 3;
  if (::write(STDOUT_FILENO, "r", 1) != 1) return 5;
  for (std::uint64_t step = std::strtoull(argv[3], nullptr, 10);; ++step) {
    linkshelf::crash::RunStep(dir, step);
    const std::string line = std::to_string(step) + "\n";
    if (::write(log, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 4;
  }
}
