/*
 * Does plain sequential reads and synced writes through raw system calls, and times an operation
 * in a fresh copy of the program. The parent spawns /proc/self/exe with a pipe as the child's
 * standard output; the child prints a time with PrintSeconds, and the parent reads it to the end,
 * reaps the child and parses the number. Failures come back as -1, false or nullopt.
 */
#include "PhysicalLimit.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

extern char** environ;

namespace linkshelf::bench {

// The static buffer is shared by all calls, so only one thread may read at a time.
std::int64_t ReadSequentially(const std::filesystem::path& path) {
  constexpr std::size_t kBlock = 1 << 20;
  static const std::unique_ptr<char[]> buffer(new char[kBlock]);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  std::int64_t total = 0;
  for (;;) {
    const ssize_t got = ::read(fd, buffer.get(), kBlock);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ::close(fd);
      return got < 0 ? -1 : total;
    }
    total += got;
  }
}

bool WriteAndSync(const std::filesystem::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = true;
  while (ok && !bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as a failure, since retrying it could loop forever. A short
    // write is normal: 4 of 10 bytes written leaves a view of 6 for the next turn.
    ok = put > 0;
    if (ok) bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  ok = ok && ::fsync(fd) == 0;
  // The close stands first in the condition so that the descriptor is released even after a failed
  // write or sync.
  return ::close(fd) == 0 && ok;
}

std::optional<double> SecondsInFreshProcess(const std::vector<std::string>& arguments, std::string& error) {
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
    error = "no pipe";
    return std::nullopt;
  }
  std::vector<std::string> argv{"/proc/self/exe"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> args;
  // The pointers lead into the strings of argv, which must stay unchanged until the spawn.
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  std::string output;
  char chunk[256];
  // The read returns 0 only once every write end is closed, hence the parent's own close above.
  // Draining the pipe before waitpid keeps a child with much output from blocking on a full pipe.
  for (ssize_t got; spawned == 0 && (got = ::read(pipeEnds[0], chunk, sizeof chunk)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    output.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(pipeEnds[0]);
  // A status of -1 does not decode as a normal exit, so a failed waitpid also ends in the error
  // below.
  int status = -1;
  if (spawned == 0) ::waitpid(pid, &status, 0);
  if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = "the fresh process failed: " + (arguments.empty() ? std::string() : arguments.back());
    return std::nullopt;
  }
  char* end = nullptr;
  const double seconds = std::strtod(output.c_str(), &end);
  if (end == output.c_str() || seconds <= 0) {
    error = "the fresh process reported no time";
    return std::nullopt;
  }
  return seconds;
}

void PrintSeconds(double seconds) { std::printf("%.9f\n", seconds); }

// The clock's epoch is arbitrary: only the difference of two readings in the same process means
// anything.
double SecondsNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace linkshelf::bench
