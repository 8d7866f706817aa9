#include "store/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <string>
#include <system_error>
#include <thread>

namespace linkshelf {
namespace fs = std::filesystem;

namespace {
// The lock files this process holds, and how often (the program has one
// thread).
std::map<std::string, int>& HeldHere() {
  static std::map<std::string, int> held;
  return held;
}
}  // namespace

fs::path LockFileOf(const fs::path& target) {
  std::error_code ec;
  // A link to a file not yet there is followed too (weakly_canonical stops
  // at a dangling link), as far as the kernel would follow it.
  fs::path followed = target;
  for (int hops = 0; hops < 40 && fs::is_symlink(followed, ec); ++hops) {
    const fs::path to = fs::read_symlink(followed, ec);
    if (ec) break;
    followed = to.is_absolute() ? to : followed.parent_path() / to;
  }
  fs::path resolved = fs::weakly_canonical(followed, ec);
  // Only a link to a data file (or to where one will be) is followed: the
  // rewrite refuses anything else, and a link to /dev/null must not put a
  // lock file into /dev.
  if (ec || resolved.empty()) {
    resolved = target;
  } else if (const auto type = fs::status(resolved, ec).type();
             !ec && type != fs::file_type::regular && type != fs::file_type::not_found) {
    resolved = target;
  }
  return resolved.parent_path() / ("." + resolved.filename().string() + ".lock");
}

FileLock::FileLock(const fs::path& target, std::chrono::milliseconds patience) : lockFile_(LockFileOf(target)) {
  const fs::path& lockFile = lockFile_;
  if (auto held = HeldHere().find(lockFile.string()); held != HeldHere().end()) {
    ++held->second;
    nested_ = true;
    return;
  }
  // Read-only is enough for flock, so a lock file made by another user who
  // shares the folder can still be locked. Never through a link, never
  // blocking on a FIFO planted in its place.
  int fd = -1;
  do {
    fd = ::open(lockFile.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return;
  // Polled rather than waited for in the kernel, so that a holder that never
  // lets go ends in a message instead of a window frozen for good. The
  // pauses start short: a holder's write takes milliseconds.
  const auto deadline = std::chrono::steady_clock::now() + patience;
  std::chrono::microseconds pause{200};
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
      timedOut_ = errno == EWOULDBLOCK;
      ::close(fd);
      return;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(20));
  }
  fd_ = fd;
  HeldHere()[lockFile.string()] = 1;
}

FileLock::~FileLock() {
  // Closing the only descriptor releases the lock. The lock file stays:
  // removing it would let a waiter lock a file that a newcomer no longer
  // finds, and two writers would each hold "the" lock.
  if (fd_ < 0 && !nested_) return;
  if (auto held = HeldHere().find(lockFile_.string()); held != HeldHere().end() && --held->second == 0)
    HeldHere().erase(held);
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace linkshelf
