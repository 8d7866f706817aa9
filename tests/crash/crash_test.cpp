#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "crash/CrashSteps.h"
#include "exchange/FavoritesExport.h"
#include "store/FileIO.h"

namespace linkshelf {
namespace {

namespace fs = std::filesystem;

std::string Content(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The last step the writer logged as finished; -1 for none.
long long LastLogged(const fs::path& log) {
  std::ifstream in(log);
  long long last = -1;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) last = std::stoll(line);
  return last;
}

std::vector<std::string> Temporaries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    if (IsTemporaryName(entry.path().filename().string(), "Bookmarks.bkm"))
      names.push_back(entry.path().filename().string());
  return names;
}

// Kills the writer at random moments, hundreds of times. After every kill
// the data file is byte for byte the content before the step that was
// running or the content after it, as a replay of the steps in a second
// folder shows; temporary files never pile up.
TEST(CrashTest, EveryKillLeavesTheOldOrTheNewContent) {
  fakes::TempDir live;
  fakes::TempDir shadow;
  const fs::path log = live.path() / "steps.log";
  const fs::path data = live.path() / "data";
  const fs::path replay = shadow.path() / "data";
  fs::create_directories(data);
  fs::create_directories(replay);

  std::mt19937 rng(20260101u);
  std::uniform_int_distribution<int> pause(0, 6000);  // microseconds after it started
  long long done = -1;                                // the last step the shadow folder has applied
  int kills = 0, caughtMidStep = 0, leftBehind = 0;
  for (int round = 0; round < 300; ++round) {
    int started[2];
    ASSERT_EQ(::pipe(started), 0);
    const std::string first = std::to_string(done + 1);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::dup2(started[1], STDOUT_FILENO);
      ::close(started[0]);
      ::close(started[1]);
      ::execl(LINKSHELF_CRASH_WRITER, LINKSHELF_CRASH_WRITER, data.c_str(), log.c_str(), first.c_str(), nullptr);
      ::_exit(127);
    }
    ::close(started[1]);
    char ready = 0;
    const bool running = ::read(started[0], &ready, 1) == 1;
    ::close(started[0]);
    if (running) std::this_thread::sleep_for(std::chrono::microseconds(pause(rng)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(running && WIFSIGNALED(status)) << "the writer stopped by itself with status " << status;
    ++kills;

    // Bring the shadow up to the last finished step.
    const long long logged = LastLogged(log);
    for (; done < logged; ++done) crash::RunStep(replay, static_cast<std::uint64_t>(done + 1));
    const std::string before = Content(replay / "Bookmarks.bkm");
    const std::string found = Content(data / "Bookmarks.bkm");
    if (found != before) {
      // The step after it had replaced the file but was killed before it logged.
      crash::RunStep(replay, static_cast<std::uint64_t>(done + 1));
      const std::string after = Content(replay / "Bookmarks.bkm");
      ASSERT_EQ(found, after) << "after kill " << kills << ", step " << done + 1
                              << ": the file is neither the old nor the new content";
      ++done;
      std::ofstream(log, std::ios::app) << done << "\n";
      ++caughtMidStep;
    }
    // A kill in the two calls between naming the temporary and the rename
    // can leave it; the next write removes it first, so they never pile up.
    const auto left = Temporaries(data);
    ASSERT_LE(left.size(), 1u) << "after kill " << kills << ": temporaries accumulate";
    leftBehind += static_cast<int>(left.size());
  }
  // One write that runs to its end leaves none at all.
  ASSERT_TRUE(crash::RunStep(data, 1));
  EXPECT_EQ(Temporaries(data), std::vector<std::string>{});
  EXPECT_EQ(Temporaries(replay), std::vector<std::string>{});
  RecordProperty("kills", kills);
  RecordProperty("steps", static_cast<int>(done + 1));
  RecordProperty("killedAfterTheRename", caughtMidStep);
  RecordProperty("killsThatLeftATemporary", leftBehind);
  std::printf("%d kills, %lld steps, %d killed after the rename, %d left a temporary for the next write\n", kills,
              done + 1, caughtMidStep, leftBehind);
  EXPECT_GT(done, 10) << "the writer hardly got anything done";
  EXPECT_GT(caughtMidStep, 0) << "no kill fell inside a write";
}

// The export's temporaries in every folder below `dir`.
int ExportTemporaries(const fs::path& dir) {
  int count = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".linkshelf-") && name.ends_with(".tmp")) ++count;
  }
  return count;
}

// The Favorites export killed at random moments: what a killed export left
// goes with the next export that reaches its folder, so there is never more
// than one per category folder, and an export that runs to its end leaves none.
TEST(CrashTest, KilledFavoritesExportsLeaveNoTemporariesBehind) {
  fakes::TempDir live;
  const fs::path favorites = live.path() / "Favorites";
  const auto links = crash::FavoriteLinks();
  ASSERT_TRUE(ExportFavorites(favorites, links).ok());
  std::mt19937 rng(20260102u);
  std::uniform_int_distribution<int> pause(0, 3000);
  int most = 0, leftTotal = 0;
  for (int kill = 0; kill < 80; ++kill) {
    int started[2];
    ASSERT_EQ(::pipe(started), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::dup2(started[1], STDOUT_FILENO);
      ::close(started[0]);
      ::close(started[1]);
      ::execl(LINKSHELF_CRASH_WRITER, LINKSHELF_CRASH_WRITER, "favorites", favorites.c_str(), nullptr);
      ::_exit(127);
    }
    ::close(started[1]);
    char ready = 0;
    const bool running = ::read(started[0], &ready, 1) == 1;
    ::close(started[0]);
    if (running) std::this_thread::sleep_for(std::chrono::microseconds(pause(rng)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(running && WIFSIGNALED(status)) << "the exporter stopped by itself with status " << status;
    const int left = ExportTemporaries(favorites);
    most = std::max(most, left);
    leftTotal += left;
    ASSERT_LE(left, 3) << "after kill " << kill + 1 << ": temporaries accumulate";
  }
  ASSERT_TRUE(ExportFavorites(favorites, links).ok());
  EXPECT_EQ(ExportTemporaries(favorites), 0);
  std::printf("80 kills of the Favorites export; at most %d temporaries at once, %d seen in all\n", most, leftTotal);
}

}  // namespace
}  // namespace linkshelf
