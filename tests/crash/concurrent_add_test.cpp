#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "fakes/FakePorts.h"
#include "fakes/ToolRunner.h"
#include "store/FileIO.h"
#include "store/FileLock.h"
#include "store/Readers.h"
#include "store/Record.h"
#include "store/Text.h"

extern char** environ;

namespace linkshelf {
namespace {

namespace fs = std::filesystem;

constexpr int kWaitMs = 120000;  // a writer that takes longer than this is stuck

// One run of the adder, its standard output on a pipe.
struct Adder {
  pid_t pid = -1;
  int out = -1;  // read end of its standard output

  Adder(const fs::path& file, const std::string& label, const std::string& count) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    const std::string path = file.string();
    std::vector<char*> argv{const_cast<char*>(LINKSHELF_CONCURRENT_ADDER), const_cast<char*>(path.c_str()),
                            const_cast<char*>(label.c_str()), const_cast<char*>(count.c_str()), nullptr};
    if (posix_spawn(&pid, LINKSHELF_CONCURRENT_ADDER, &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    out = pipeFds[0];
  }
  ~Adder() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    if (out >= 0) ::close(out);
  }
  Adder(const Adder&) = delete;
  Adder& operator=(const Adder&) = delete;

  // The byte it writes once it holds the lock; false on time-out or exit.
  bool WaitForSignal() const {
    pollfd p{out, POLLIN, 0};
    char byte = 0;
    return ::poll(&p, 1, kWaitMs) == 1 && ::read(out, &byte, 1) == 1;
  }
  // Its exit code; -1 when it was killed or did not end in time.
  int Wait() {
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return -1;
    pollfd p{fd, POLLIN, 0};
    const bool ended = ::poll(&p, 1, kWaitMs) == 1;
    ::close(fd);
    if (!ended) return -1;
    int status = 0;
    const bool reaped = ::waitpid(pid, &status, 0) == pid;
    pid = -1;
    return reaped && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  void Kill() {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
  }
};

// The bookmarks' names and how often each is in the file, and how many
// category lines "Shared" has.
struct Tally {
  std::map<std::string, int> names;
  int categoryLines = 0;
};

Tally Count(const fs::path& file) {
  Tally tally;
  const ReadResult read = ReadWholeFile(file);
  ForEachLine(read.bytes, [&](std::string_view line) {
    if (const auto category = CategoryOfLine(line)) {
      tally.categoryLines += *category == "Shared";
    } else if (const auto record = ParseRecordView(line)) {
      ++tally.names[std::string(record->name)];
    }
  });
  return tally;
}

// The adds' folder: in memory where the system has one, since what is
// tested is the order of the writers, and 2,000 syncs to a disk would only
// make the test slow.
std::string FastTemporaryFolder() {
  std::error_code ec;
  return fs::is_directory("/dev/shm", ec) ? "/dev/shm" : fs::temp_directory_path().string();
}

void ExpectEveryAddOnce(const Tally& tally, const std::vector<std::string>& labels, int each) {
  EXPECT_EQ(tally.categoryLines, 1) << "one category line, made by whichever copy came first";
  EXPECT_EQ(tally.names.size(), labels.size() * static_cast<std::size_t>(each));
  for (const auto& label : labels)
    for (int i = 0; i < each; ++i) {
      const auto found = tally.names.find(label + "-" + std::to_string(i));
      ASSERT_NE(found, tally.names.end()) << label << "-" << i << " was lost";
      EXPECT_EQ(found->second, 1) << label << "-" << i;
    }
}

// Two copies of the program adding at the same moment: each add reads the
// file under the lock, so neither writes over the other's.
TEST(ConcurrentAdds, TwoCopiesAddingAThousandEachLeaveTwoThousand) {
  const fakes::ScopedEnv tmp("TMPDIR", FastTemporaryFolder());
  fakes::TempDir dir;
  const fs::path file = dir.path() / "Bookmarks.bkm";
  ASSERT_TRUE(WriteFileAtomically(file, "-Links-\r\n"));
  Adder a(file, "a", "1000");
  Adder b(file, "b", "1000");
  ASSERT_GT(a.pid, 0);
  ASSERT_GT(b.pid, 0);
  EXPECT_EQ(a.Wait(), 0);
  EXPECT_EQ(b.Wait(), 0);
  ExpectEveryAddOnce(Count(file), {"a", "b"}, 1000);
}

// A copy killed while it holds the lock, between its read and its rename:
// the lock goes with it, the others go on, and its change never lands.
TEST(ConcurrentAdds, ACopyKilledHoldingTheLockBlocksNobody) {
  const fakes::ScopedEnv tmp("TMPDIR", FastTemporaryFolder());
  fakes::TempDir dir;
  const fs::path file = dir.path() / "Bookmarks.bkm";
  ASSERT_TRUE(WriteFileAtomically(file, "-Links-\r\n"));
  Adder holder(file, "held", "hold");
  ASSERT_GT(holder.pid, 0);
  ASSERT_TRUE(holder.WaitForSignal()) << "the holder never took the lock";
  {
    // A holder that never lets go ends a wait, with nothing written.
    const FileLock waiting(file, std::chrono::milliseconds(100));
    EXPECT_TRUE(waiting.TimedOut());
    EXPECT_FALSE(waiting.Held());
  }
  Adder a(file, "a", "1000");
  Adder b(file, "b", "1000");
  holder.Kill();
  EXPECT_EQ(a.Wait(), 0);
  EXPECT_EQ(b.Wait(), 0);
  const Tally tally = Count(file);
  EXPECT_EQ(tally.names.count("never written"), 0u);
  ExpectEveryAddOnce(tally, {"a", "b"}, 1000);
}

}  // namespace
}  // namespace linkshelf
