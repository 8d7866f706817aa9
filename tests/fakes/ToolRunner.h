#pragma once

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

// Runs a desktop tool the way the tests need it: an argument list (no
// shell), the test process's environment, stdout and stderr captured.
namespace linkshelf::fakes {

struct ToolOutput {
  int exitCode = -1;   // -1 when the tool could not be started or was killed
  std::string output;  // stdout and stderr together
};

inline ToolOutput RunTool(const std::vector<std::string>& argv) {
  char name[] = "/tmp/linkshelf-tool-XXXXXX";
  const int fd = ::mkstemp(name);
  if (fd < 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fd, 1);
  posix_spawn_file_actions_adddup2(&actions, fd, 2);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  ToolOutput out;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
    int status = 0;
    if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) out.exitCode = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  ::close(fd);
  std::ifstream in(name, std::ios::binary);
  out.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::filesystem::remove(name);
  return out;
}

// What a stand-in program wrote into a FIFO, read until it closed it;
// nullopt when no program wrote within the time-out. `fd` is the FIFO opened
// for reading (without blocking) before the program started: poll reports
// nothing on it until a writer comes, and the end once the writer has gone.
inline std::optional<std::string> ReadFifo(int fd, int timeoutMs) {
  std::string text;
  bool written = false;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) break;
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EAGAIN) continue;
    if (n <= 0) break;
    written = true;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return written ? std::optional(text) : std::nullopt;
}

// Sets an environment variable for the test's lifetime and restores it after.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) old_ = old, had_ = true;
    ::setenv(name_.c_str(), value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had_)
      ::setenv(name_.c_str(), old_.c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::string old_;
  bool had_ = false;
};

}  // namespace linkshelf::fakes
