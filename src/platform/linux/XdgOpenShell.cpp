/*
 * Opens an address by running xdg-open as a child process and turning its outcome into an
 * ActionResult. The call blocks until that child ends. Failing to start, failing to be waited for
 * and a non-zero end each get their own message.
 */
#include "platform/linux/XdgOpenShell.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <vector>

extern char** environ;

namespace linkshelf {

namespace {
// `why` comes without a final full stop, since one is added here.
ActionResult NotOpened(const std::string& address, const std::string& why) {
  return ActionResult::Fail("Linkshelf could not open " + address + ": " + why + ".");
}
}  // namespace

ActionResult XdgOpenShell::Open(const std::string& address) {
  // xdg-open takes no "--": an address that starts with "-" would be read
  // as one of its options (--help, --manual).
  if (address.empty() || address.front() == '-')
    return NotOpened(address, "the address \"" + address + "\" cannot be handed to xdg-open");
  std::string program = "xdg-open";
  // The argument list must end with a null pointer.
  std::vector<char*> argv = {program.data(), const_cast<char*>(address.c_str()), nullptr};
  pid_t pid = 0;
  // posix_spawnp returns the error number itself instead of setting errno.
  if (const int failed = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ))
    return NotOpened(address, "xdg-open could not be started: " + std::string(std::strerror(failed)));
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    // A signal can interrupt the wait while the child still runs; then it waits again.
    if (errno != EINTR)
      return NotOpened(address, "xdg-open could not be waited for: " + std::string(std::strerror(errno)));
  }
  // A child killed by a signal has no exit status, so the shell's convention is used: signal 9 is
  // told as 137.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return NotOpened(address, "xdg-open found no program to open it (exit status " +
                                  std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)) +
                                  ")");
  return ActionResult::Ok();
}

}  // namespace linkshelf
