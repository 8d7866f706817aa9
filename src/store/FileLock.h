#pragma once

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

class FileLock {
 public:
  // Waits until the lock of `target` is held. A lock that cannot be had at
  // all (the folder is not writable and has no lock file, the file system
  // has no locks) leaves Held() false and the caller goes on unlocked: the
  // lock only orders writers, and a folder that takes no lock file takes no
  // rewrite either, which then says why.
  explicit FileLock(const std::filesystem::path& target);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // A lock this process already holds on the same lock file counts as
  // held: flock would make a second descriptor wait for the first for ever.
  bool Held() const { return fd_ >= 0 || nested_; }

 private:
  int fd_ = -1;
  bool nested_ = false;
  std::filesystem::path lockFile_;
};

}  // namespace linkshelf
