#include "store/FileIO.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <system_error>

#include "store/WorkPool.h"

namespace linkshelf {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kRoomToGrow = 4096;
constexpr std::string_view kTempMark = ".tmp-";
constexpr std::size_t kTempRandomLength = 10;

// errno read at once, before any other call can overwrite it.
std::string Reason(int error) { return std::strerror(error); }

// Closes on every path out; a failed close that matters is checked by hand.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a directory";
  if (S_ISFIFO(mode)) return "it is not a regular file but a FIFO (named pipe)";
  if (S_ISCHR(mode)) return "it is not a regular file but a character device";
  if (S_ISBLK(mode)) return "it is not a regular file but a block device";
  if (S_ISSOCK(mode)) return "it is not a regular file but a socket";
  return "it is not a regular file";
}

std::atomic<std::uintmax_t> readLimit{kMaxReadBytes};
std::atomic<std::size_t> linePieceForTests{0};  // 0: chosen for the file

std::string TooLarge() { return "it is larger than " + ReadLimitText() + ", the most Linkshelf reads from one file"; }

ReadResult Failed(std::string reason) { return {ReadStatus::Failed, {}, std::move(reason)}; }

// Opens a file for reading as ReadWholeFile takes it; on failure `fd` stays
// closed and the result says why.
ReadResult OpenForReading(const fs::path& path, Fd& fd, std::size_t& size) {
  // Non-blocking, so that a FIFO does not wait for a writer here: its type
  // is checked on the open descriptor (no race with a swap) and it is refused.
  fd.reset(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) return {ReadStatus::Missing, {}, {}};
    // A socket cannot be opened at all; say what it is rather than ENXIO.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return Failed(KindOf(info.st_mode));
    // A file that cannot even be looked at (a folder on the way without
    // access, say) may well exist: it must not be taken for a missing one,
    // which callers would create afresh.
    return Failed(Reason(error));
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return Failed(Reason(errno));
  if (!S_ISREG(info.st_mode)) return Failed(KindOf(info.st_mode));
  if (static_cast<std::uintmax_t>(info.st_size) > ReadLimit()) return Failed(TooLarge());
  size = static_cast<std::size_t>(info.st_size);
  return {};
}

ssize_t ReadSome(int fd, char* into, std::size_t room) {
  for (;;) {
    const ssize_t got = ::read(fd, into, room);
    if (got >= 0 || errno != EINTR) return got;
  }
}

}  // namespace

std::uintmax_t ReadLimit() { return readLimit.load(std::memory_order_relaxed); }

std::string ReadLimitText() {
  const std::uintmax_t limit = ReadLimit();
  if (limit == kMaxReadBytes) return kMaxReadText;
  if (limit % (1u << 20) == 0) return std::to_string(limit >> 20) + " MiB";
  if (limit % (1u << 10) == 0) return std::to_string(limit >> 10) + " KiB";
  return std::to_string(limit) + " bytes";
}

ReadLimitForTests::ReadLimitForTests(std::uintmax_t bytes) : before_(readLimit.exchange(bytes)) {}
ReadLimitForTests::~ReadLimitForTests() { readLimit.store(before_); }

ReadResult ReadWholeFile(const fs::path& path) {
  Fd fd;
  std::size_t hint = 0;
  if (ReadResult opened = OpenForReading(path, fd, hint); opened.status != ReadStatus::Ok) return opened;

  ReadResult result;
  // A little room beyond the file: the operations that change it build the
  // new content where the old was read, and an added record or category
  // line then still fits. The size is only a hint; a file that grows
  // meanwhile is read on to its end, up to the limit.
  result.bytes.reserve(hint + kRoomToGrow);
  result.bytes.resize(hint);
  std::size_t filled = 0;
  while (filled < hint) {
    const ssize_t got = ReadSome(fd.get(), result.bytes.data() + filled, hint - filled);
    if (got < 0) return Failed(Reason(errno));
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  result.bytes.resize(filled);
  // Whatever the file gained since fstat comes in blocks, the reserved room
  // first, without copying what is already read.
  char block[1 << 16];
  for (;;) {
    const ssize_t got = ReadSome(fd.get(), block, sizeof block);
    if (got < 0) return Failed(Reason(errno));
    if (got == 0) break;
    result.bytes.append(block, static_cast<std::size_t>(got));
    filled += static_cast<std::size_t>(got);
    if (filled > ReadLimit()) return Failed(TooLarge());
  }
  return result;
}

ReadResult ReadWholeFile(const fs::path& path, FileBytes& into) {
  into = {};
  Fd fd;
  std::size_t hint = 0;
  if (ReadResult opened = OpenForReading(path, fd, hint); opened.status != ReadStatus::Ok) return opened;
  // One more byte than the file holds, so that a file that has not grown
  // since fstat is known to be whole after one read.
  std::size_t capacity = hint + 1;
  auto buffer = std::make_unique_for_overwrite<char[]>(capacity);
  std::size_t filled = 0;
  for (;;) {
    if (filled == capacity) {
      // It grew meanwhile: read on to its end, up to the limit.
      if (filled > ReadLimit()) return Failed(TooLarge());
      const std::size_t larger = capacity + std::max<std::size_t>(capacity / 2, 1u << 16);
      auto grown = std::make_unique_for_overwrite<char[]>(larger);
      std::memcpy(grown.get(), buffer.get(), filled);
      buffer = std::move(grown);
      capacity = larger;
    }
    const ssize_t got = ReadSome(fd.get(), buffer.get() + filled, capacity - filled);
    if (got < 0) return Failed(Reason(errno));
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  if (filled > ReadLimit()) return Failed(TooLarge());
  into.data = std::move(buffer);
  into.size = filled;
  return {};
}

FileInParts::~FileInParts() {
  if (fd_ >= 0) ::close(fd_);
}

ReadResult FileInParts::Open(const fs::path& path) {
  Fd fd;
  if (ReadResult opened = OpenForReading(path, fd, size_); opened.status != ReadStatus::Ok) return opened;
  data_ = std::make_unique_for_overwrite<char[]>(size_ + 1);
  fd_ = fd.release();
  return {};
}

bool FileInParts::Read(std::size_t from, std::size_t to) {
  while (from < to) {
    const ssize_t got = ::pread(fd_, data_.get() + from, to - from, static_cast<off_t>(from));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      broken_.store(true, std::memory_order_relaxed);
      return false;
    }
    from += static_cast<std::size_t>(got);
  }
  return true;
}

ReadResult FileInParts::Finish(const fs::path& path, FileBytes& into, bool& reread) {
  char past = 0;
  ssize_t got = 0;
  do {
    got = ::pread(fd_, &past, 1, static_cast<off_t>(size_));
  } while (got < 0 && errno == EINTR);
  reread = broken_.load(std::memory_order_relaxed) || got != 0;
  if (reread) return ReadWholeFile(path, into);
  into.data = std::move(data_);
  into.size = size_;
  return {};
}

ReadResult ReadFileInPieces(const fs::path& path, std::size_t piece,
                            const std::function<bool(std::string_view piece)>& consume) {
  Fd fd;
  std::size_t hint = 0;
  if (ReadResult opened = OpenForReading(path, fd, hint); opened.status != ReadStatus::Ok) return opened;
  // A small file comes in one piece no larger than itself; the buffer is
  // left uninitialised, as the read fills it.
  const std::size_t capacity = std::clamp<std::size_t>(hint + 1, 4096, piece);
  const auto buffer = std::make_unique_for_overwrite<char[]>(capacity);
  std::uintmax_t total = 0;
  for (;;) {
    std::size_t filled = 0;
    while (filled < capacity) {
      const ssize_t got = ReadSome(fd.get(), buffer.get() + filled, capacity - filled);
      if (got < 0) return Failed(Reason(errno));
      if (got == 0) break;
      filled += static_cast<std::size_t>(got);
    }
    total += filled;
    if (total > ReadLimit()) return Failed(TooLarge());
    if (filled > 0 && !consume(std::string_view(buffer.get(), filled))) return {};
    if (filled < capacity) return {};
  }
}

PieceReader::~PieceReader() {
  if (fd_ >= 0) ::close(fd_);
}

ReadResult PieceReader::Open(const fs::path& path) {
  Fd fd;
  ReadResult opened = OpenForReading(path, fd, size_);
  if (opened.status == ReadStatus::Ok) fd_ = fd.release();
  return opened;
}

ReadResult PieceReader::Fill(char* into, std::size_t room, std::size_t& filled) {
  filled = 0;
  while (filled < room) {
    const ssize_t got = ReadSome(fd_, into + filled, room - filled);
    if (got < 0) return Failed(Reason(errno));
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  total_ += filled;
  if (total_ > ReadLimit()) return Failed(TooLarge());
  return {};
}

ReadResult PieceReader::FillAt(char* into, std::size_t room, std::uintmax_t offset, std::size_t& filled) const {
  filled = 0;
  while (filled < room) {
    const ssize_t got = ::pread(fd_, into + filled, room - filled, static_cast<off_t>(offset + filled));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Failed(Reason(errno));
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  if (offset + filled > ReadLimit()) return Failed(TooLarge());
  return {};
}

namespace {

// Reads from `offset` until `room` bytes came or the file ended.
ssize_t ReadAt(int fd, char* into, std::size_t room, std::uintmax_t offset) {
  std::size_t filled = 0;
  while (filled < room) {
    const ssize_t got = ::pread(fd, into + filled, room - filled, static_cast<off_t>(offset + filled));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return got;
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(filled);
}

// The bytes of a file from `base` on, read as far as a question about them
// needs, into a buffer kept by the thread.
class Window {
 public:
  Window(int fd, std::uintmax_t base, std::string& buffer) : fd_(fd), base_(base), buffer_(buffer) {}
  std::uintmax_t End() const { return base_ + filled_; }
  bool AtEof() const { return eof_; }
  const std::string& Error() const { return error_; }
  std::string_view Bytes(std::uintmax_t from, std::uintmax_t to) const {
    return std::string_view(buffer_).substr(static_cast<std::size_t>(from - base_),
                                            static_cast<std::size_t>(to - from));
  }
  // At least `want` bytes more, unless the file ends first; false when none came.
  bool More(std::size_t want) {
    if (eof_ || !error_.empty()) return false;
    if (buffer_.size() < filled_ + want) buffer_.resize(std::max(filled_ + want, buffer_.size() * 2));
    const ssize_t got = ReadAt(fd_, buffer_.data() + filled_, want, base_ + filled_);
    if (got < 0) {
      error_ = Reason(errno);
      return false;
    }
    filled_ += static_cast<std::size_t>(got);
    if (static_cast<std::size_t>(got) < want) eof_ = true;
    return got > 0;
  }
  // The first place at or after `at` (at least base + 2, or 0) where a line
  // starts: after a CR, and after the LF that follows it if one does; the
  // file's end when no line starts there.
  std::uintmax_t LineStartFrom(std::uintmax_t at) {
    if (at == 0) return 0;
    // A CR more than two bytes before `at` ends a line before it.
    std::size_t look = static_cast<std::size_t>(at - std::min<std::uintmax_t>(at, 2) - base_);
    for (;;) {
      const char* cr =
          look < filled_ ? static_cast<const char*>(std::memchr(buffer_.data() + look, '\r', filled_ - look)) : nullptr;
      if (!cr) {
        look = std::max(look, filled_);
        if (!More(kLookAhead)) return End();
        continue;
      }
      const auto crAt = static_cast<std::size_t>(cr - buffer_.data());
      if (crAt + 1 == filled_) More(kLookAhead);  // is an LF next?
      std::size_t start = crAt + 1;
      if (start < filled_ && buffer_[start] == '\n') ++start;
      if (base_ + start >= at) return base_ + start;
      look = crAt + 1;
    }
  }

  static constexpr std::size_t kLookAhead = 4096;

 private:
  int fd_;
  std::uintmax_t base_;
  std::string& buffer_;
  std::size_t filled_ = 0;
  bool eof_ = false;
  std::string error_;
};

}  // namespace

LinePieceSizeForTests::LinePieceSizeForTests(std::size_t bytes) : before_(linePieceForTests.exchange(bytes)) {}
LinePieceSizeForTests::~LinePieceSizeForTests() { linePieceForTests.store(before_); }

ReadResult ReadLinesInParallel(const fs::path& path, LinePieces& reader, std::size_t piece) {
  Fd fd;
  std::size_t size = 0;
  if (ReadResult opened = OpenForReading(path, fd, size); opened.status != ReadStatus::Ok) return opened;
  WorkPool& pool = WorkPool::Shared();
  if (piece == 0) piece = linePieceForTests.load(std::memory_order_relaxed);
  if (piece == 0) {
    // A few pieces a thread, so that one slowed by other work is made up
    // for by the rest; each small enough to be searched while it is still in
    // the processor's cache, large enough that a thread's wake-up and a
    // read's call are paid seldom.
    constexpr std::size_t kSmallest = std::size_t{32} << 10;
    constexpr std::size_t kLargest = std::size_t{256} << 10;
    constexpr std::size_t kParallelFrom = std::size_t{512} << 10;
    piece = std::clamp<std::size_t>(size / (pool.Width() * 4) + 1, kSmallest, kLargest);
    // Below this a file is read and searched by one thread sooner than
    // another thread is woken.
    if (size < kParallelFrom) piece = size + 1;
  }
  // The last piece reads on to the end, where the file may have grown since.
  const std::size_t count = std::max<std::size_t>(1, (size + piece - 1) / piece);
  reader.Begin(count);
  std::mutex failureMutex;
  std::string failure;
  const auto fail = [&](std::string why) {
    const std::lock_guard lock(failureMutex);
    if (failure.empty()) failure = std::move(why);
  };
  pool.ForEach(count, [&](std::size_t index, std::string& buffer) {
    const std::uintmax_t begin = static_cast<std::uintmax_t>(index) * piece;
    const bool last = index + 1 == count;
    Window window(fd.get(), begin - std::min<std::uintmax_t>(begin, 2), buffer);
    window.More(piece + 2 + Window::kLookAhead);
    const std::uintmax_t start = window.LineStartFrom(begin);
    std::uintmax_t end = 0;
    if (last) {
      while (window.More(std::max<std::size_t>(piece, Window::kLookAhead))) {
        if (window.End() > ReadLimit()) break;
      }
      end = window.End();
    } else {
      end = window.LineStartFrom(begin + piece);
    }
    if (!window.Error().empty()) return fail(window.Error());
    if (end > ReadLimit()) return fail(TooLarge());
    if (end > start) reader.Piece(index, window.Bytes(start, end));
  });
  if (!failure.empty()) return Failed(failure);
  return {};
}

namespace {

std::string TempSuffix() {
  static std::mt19937_64 rng{std::random_device{}()};
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string s(kTempMark);
  for (std::size_t i = 0; i < kTempRandomLength; ++i) s += digits[rng() % 36];
  return s;
}

// The file a chain of symbolic links ends at, whether or not it exists yet:
// the rename must replace that file, never the link.
std::optional<fs::path> FollowLinks(fs::path path) {
  std::error_code ec;
  for (int hops = 0; hops < 40; ++hops) {
    if (!fs::is_symlink(fs::symlink_status(path, ec))) return path;
    fs::path next = fs::read_symlink(path, ec);
    if (ec) return std::nullopt;
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return std::nullopt;
}

// The mode a newly created file gets: what open(2) with 0666 would give
// under the process's umask, read without changing it.
mode_t NewFileMode() {
  mode_t mask = 022;
  if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
      unsigned value = 0;
      if (std::sscanf(line, "Umask: %o", &value) == 1) {
        mask = static_cast<mode_t>(value);
        break;
      }
    }
    std::fclose(status);
  }
  return 0666 & ~mask;
}

bool WriteAll(int fd, std::string_view bytes, int& error) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

FileResult Fail(std::string what, int error) { return {false, std::move(what) + Reason(error), false}; }

}  // namespace

bool IsTemporaryName(std::string_view name, std::string_view target) {
  if (name.size() != 1 + target.size() + kTempMark.size() + kTempRandomLength) return false;
  if (name[0] != '.' || name.substr(1, target.size()) != target ||
      name.substr(1 + target.size(), kTempMark.size()) != kTempMark)
    return false;
  for (const char c : name.substr(name.size() - kTempRandomLength))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return false;
  return true;
}

int RemoveStaleTemporaries(const fs::path& target) {
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const std::string name = target.filename().string();
  DIR* listing = ::opendir(dir.c_str());
  // A folder that cannot be listed leaves nothing to clean here; the write
  // that follows meets the same folder and reports what is wrong with it.
  if (!listing) return 0;
  int removed = 0;
  while (const dirent* entry = ::readdir(listing)) {
    if (!IsTemporaryName(entry->d_name, name)) continue;
    if (RemoveUnlockedTemporary(::dirfd(listing), entry->d_name)) ++removed;
  }
  ::closedir(listing);
  return removed;
}

bool LockTemporary(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

bool RemoveUnlockedTemporary(int folder, const char* name) {
  Fd fd(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return false;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // A writer that is still running holds the lock; the kernel let go of a
  // killed writer's with its last descriptor.
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return false;
  // The name must still be the file that was checked, not one put in its place.
  struct stat now {};
  if (::fstatat(folder, name, &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_ino != info.st_ino || now.st_dev != info.st_dev)
    return false;
  // Best effort: a leftover that cannot be removed only costs space, and
  // the write still goes to a fresh name.
  return ::unlinkat(folder, name, 0) == 0;
}

unsigned ModeCeiling(const fs::path& like) {
  struct stat info {};
  if (::stat(like.c_str(), &info) != 0) return 07777;
  return info.st_mode & 07777;
}

void ReportFileSizeLimitAsAnError() { ::signal(SIGXFSZ, SIG_IGN); }

namespace {

// The file a write replaces, after its links, and the mode its new content gets.
struct Target {
  fs::path path;
  fs::path dir;
  mode_t mode = 0;
  FileResult error;  // when !ok nothing may be written
};

Target ResolveTarget(const fs::path& requested, unsigned modeCeiling) {
  Target target;
  std::error_code ec;
  const auto followed = FollowLinks(requested);
  if (!followed) {
    target.error = {false, "its symbolic link cannot be followed", false};
    return target;
  }
  target.path = *followed;
  target.dir = target.path.has_parent_path() ? target.path.parent_path() : fs::path(".");
  struct stat info {};
  if (::lstat(target.path.c_str(), &info) == 0) {
    // Renaming over a FIFO, a device or a folder would destroy it; only a
    // regular file is ever replaced.
    if (!S_ISREG(info.st_mode)) target.error = {false, KindOf(info.st_mode), false};
    // Renaming would replace a file its owner made read-only; honour the mark.
    else if ((info.st_mode & S_IWUSR) == 0)
      target.error = {false, "the file is read-only", false};
    target.mode = info.st_mode & 07777;
  } else if (const int error = errno; error == ENOENT) {
    if (!fs::is_directory(target.dir, ec))
      target.error = {false, "the folder " + target.dir.string() + " does not exist", false};
    target.mode = NewFileMode();
  } else {
    target.error = Fail("", error);
  }
  target.mode &= static_cast<mode_t>(modeCeiling);
  return target;
}

// Renames the finished temporary over the target and syncs the folder;
// closes `fd` whatever happens, and removes the temporary when the rename fails.
FileResult RenameIntoPlace(Fd& fd, const fs::path& temp, const Target& target) {
  if (::rename(temp.c_str(), target.path.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    return Fail("", error);
  }
  if (::close(fd.release()) != 0) return {false, Reason(errno), true};
  // The rename reaches the disk only with its folder.
  Fd folder(::open(target.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0 || ::fsync(folder.get()) != 0) {
    const int error = errno;
    // Some file systems cannot sync a folder at all; nothing is at risk there.
    if (error != EINVAL && error != EROFS && error != EOPNOTSUPP)
      return {false, "the folder " + target.dir.string() + " could not be synced: " + Reason(error), true};
  }
  return {};
}

// A named temporary beside the target, made exclusively and private, and
// locked so that RemoveStaleTemporaries leaves it to its live writer.
FileResult MakeNamedTemporary(const Target& target, Fd& fd, fs::path& temp) {
  const std::string prefix = "." + target.path.filename().string();
  for (int attempt = 0; attempt < 100 && fd.get() < 0; ++attempt) {
    temp = target.dir / (prefix + TempSuffix());
    fd.reset(::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (const int error = errno; fd.get() < 0 && error != EEXIST)
      return Fail("a temporary file cannot be made in " + target.dir.string() + ": ", error);
  }
  if (fd.get() < 0) return {false, "no free temporary file name in " + target.dir.string(), false};
  LockTemporary(fd.get());
  return {};
}

}  // namespace

FileResult WriteFileAtomically(const fs::path& requested, std::string_view bytes) {
  return WriteFileAtomically(requested, bytes, TemporaryKind::Unnamed);
}

FileResult WriteFileAtomically(const fs::path& requested, std::string_view bytes, TemporaryKind kind,
                               unsigned modeCeiling) {
  const Target target = ResolveTarget(requested, modeCeiling);
  if (!target.error) return target.error;
  const fs::path& dir = target.dir;

  RemoveStaleTemporaries(target.path);

  // Unnamed where the file system allows: a write cut short by a crash then
  // leaves nothing behind. It gets a name just before the rename.
  bool unnamed = kind == TemporaryKind::Unnamed;
  Fd fd(unnamed ? ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600) : -1);
  if (unnamed && fd.get() < 0) {
    const int error = errno;
    if (error != EOPNOTSUPP && error != EISDIR && error != EINVAL && error != ENOENT)
      return Fail("a temporary file cannot be made in " + dir.string() + ": ", error);
    unnamed = false;
  }
  fs::path temp;
  if (unnamed) {
    // Held from before the file has a name, so it is never taken for a leftover.
    LockTemporary(fd.get());
  } else if (const FileResult made = MakeNamedTemporary(target, fd, temp); !made) {
    return made;
  }
  auto discard = [&] {
    if (!temp.empty()) ::unlink(temp.c_str());
  };

  // Private from creation; the target's own mode before any byte is in.
  if (::fchmod(fd.get(), target.mode) != 0) {
    const int error = errno;
    discard();
    return Fail("", error);
  }
  int error = 0;
  if (!WriteAll(fd.get(), bytes, error)) {
    discard();
    return Fail("", error);
  }
  if (::fsync(fd.get()) != 0) {
    error = errno;
    discard();
    return Fail("", error);
  }
  if (unnamed) {
    const std::string prefix = "." + target.path.filename().string();
    const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
    for (int attempt = 0; attempt < 100 && temp.empty(); ++attempt) {
      const fs::path name = dir / (prefix + TempSuffix());
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        temp = name;
      } else if (const int error = errno; error == ENOENT && temp.empty()) {
        // No /proc to name it through: the named kind does without.
        return WriteFileAtomically(requested, bytes, TemporaryKind::Named, modeCeiling);
      } else if (error != EEXIST) {
        return Fail("the temporary file cannot be named: ", error);
      }
    }
    if (temp.empty()) return {false, "no free temporary file name in " + dir.string(), false};
  }
  // An unnamed temporary has a name only from the link to the rename, two
  // calls apart: closing comes after, so that stretch stays as short as it can.
  return RenameIntoPlace(fd, temp, target);
}

struct PendingReplacement::State {
  Target target;
  Fd fd;
  fs::path temp;
  bool done = false;
};

PendingReplacement::PendingReplacement(const fs::path& target, unsigned modeCeiling)
    : state_(std::make_unique<State>()) {
  state_->target = ResolveTarget(target, modeCeiling);
  status_ = state_->target.error;
  if (!status_) return;
  RemoveStaleTemporaries(state_->target.path);
  status_ = MakeNamedTemporary(state_->target, state_->fd, state_->temp);
}

PendingReplacement::~PendingReplacement() {
  if (state_ && !state_->done && !state_->temp.empty()) ::unlink(state_->temp.c_str());
}

const fs::path& PendingReplacement::Path() const { return state_->temp; }

FileResult PendingReplacement::Commit() {
  if (!status_) return status_;
  State& s = *state_;
  if (s.done) return {false, "the file was already replaced", false};
  s.done = true;
  auto fail = [&](FileResult result) {
    ::unlink(s.temp.c_str());
    return result;
  };
  // The writer must have written into the file made for it, not put
  // another in its place.
  struct stat held {
  }, named{};
  if (::fstat(s.fd.get(), &held) != 0 || ::lstat(s.temp.c_str(), &named) != 0 || held.st_ino != named.st_ino ||
      held.st_dev != named.st_dev)
    return fail({false, "the temporary file " + s.temp.string() + " was replaced while it was written", false});
  if (::fchmod(s.fd.get(), s.target.mode) != 0) return fail(Fail("", errno));
  if (::fsync(s.fd.get()) != 0) return fail(Fail("", errno));
  return RenameIntoPlace(s.fd, s.temp, s.target);
}

}  // namespace linkshelf
