#include "platform/linux/XdgOpenShell.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <vector>

extern char** environ;

namespace linkshelf {

void XdgOpenShell::Open(const std::string& address) {
  error_.clear();
  // xdg-open takes no "--": an address that starts with "-" would be read
  // as one of its options (--help, --manual).
  if (address.empty() || address.front() == '-') {
    error_ = "the address \"" + address + "\" cannot be handed to xdg-open";
    return;
  }
  std::string program = "xdg-open";
  std::vector<char*> argv = {program.data(), const_cast<char*>(address.c_str()), nullptr};
  pid_t pid = 0;
  if (const int failed = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ)) {
    error_ = "xdg-open could not be started: " + std::string(std::strerror(failed));
    return;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      error_ = "xdg-open could not be waited for: " + std::string(std::strerror(errno));
      return;
    }
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    error_ = "xdg-open found no program to open it (exit status " +
             std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)) + ")";
}

}  // namespace linkshelf
