#pragma once

#include <chrono>
#include <filesystem>

// The advisory lock that every read-change-write of a data file holds from
// its read to its rename, so two copies of the program (or two machines on a
// network folder) never write over each other's change. The lock is flock(2)
// on a lock file beside the data file, not on the data file itself: the
// atomic rewrite renames a new file over the old one, so a lock on the data
// file's inode would guard a file that is no longer there. The kernel drops
// the lock when its holder dies, however it dies.
namespace linkshelf {

// ".NAME.lock" in the folder of the file that `target` finally names (a
// symbolic link is followed, as the rewrite follows it), so every path to
// one file shares one lock.
std::filesystem::path LockFileOf(const std::filesystem::path& target);

// A holder keeps the lock for one read, change and rename: well under a
// second even for a huge file. One that keeps it longer than this is stuck
// (a stopped process, a hung network folder), and waiting on would freeze
// the window for good.
inline constexpr std::chrono::milliseconds kLockPatience{20000};

class FileLock {
 public:
  // Waits until the lock of `target` is held, for `patience` at most
  // (TimedOut() then). A lock that cannot be had at all (the folder is not
  // writable and has no lock file, the file system has no locks) leaves
  // Held() false and the caller goes on unlocked: the lock only orders
  // writers, and a folder that takes no lock file takes no rewrite either,
  // which then says why.
  explicit FileLock(const std::filesystem::path& target, std::chrono::milliseconds patience = kLockPatience);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // A lock this process already holds on the same lock file counts as
  // held: flock would make a second descriptor wait for the first for ever.
  bool Held() const { return fd_ >= 0 || nested_; }
  // Another holder kept the lock past the patience: nothing may be written.
  bool TimedOut() const { return timedOut_; }
  const std::filesystem::path& LockFile() const { return lockFile_; }

 private:
  int fd_ = -1;
  bool nested_ = false;
  bool timedOut_ = false;
  std::filesystem::path lockFile_;
};

}  // namespace linkshelf
