#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "ports/ActionResult.h"

// Whole-file reads and atomic whole-file rewrites. Every writer of the data
// file and of the settings file goes through WriteFileAtomically, so a crash
// or a full disk leaves either the old content or the new, never a mix.
namespace linkshelf {

// A write's ActionResult, and whether the new content did reach the file
// although the write as a whole failed (the folder could not be synced
// afterwards).
struct FileResult : ActionResult {
  bool replaced = false;
  FileResult() = default;
  FileResult(bool done, std::string why, bool alsoReplaced = false)
      : ActionResult{done, std::move(why)}, replaced(alsoReplaced) {}
};

enum class ReadStatus { Ok, Missing, Failed };

struct ReadResult {
  ReadStatus status = ReadStatus::Ok;
  std::string bytes;
  std::string error;  // the reason when status is Failed
};

// The largest file ReadWholeFile and ReadFileInPieces take in, and so the
// largest data file the window, Find, printing and the command line open
// and any of them writes. Set from what a file costs in memory, measured as
// the peak resident memory of a fresh process against the file's size at
// 100,000, 400,000 and 1,000,000 bookmarks (14, 56 and 141 MB): opening it
// in the window, opening a category, printing it and the command line's
// list take 1.05 to 1.45 times the file, Find 0.04 to 0.45 (it reads in
// pieces), and the operations that change it (an add, an edit, a delete:
// the bytes read and the text rewritten from them) 2.1 to 2.5 times. The
// budget is 1 GiB for the costliest of them on a file at the limit, which
// allows 1 GiB / 2.5 = 410 MiB; the limit is that rounded down to a power of
// two, which leaves room for the program's own 40 MB and its undo steps.
// It holds about 1.8 million bookmarks, and a mistaken or hostile file
// still cannot exhaust memory.
inline constexpr std::uintmax_t kMaxReadBytes = 256u * 1024u * 1024u;
inline constexpr const char* kMaxReadText = "256 MiB";

// The limit in force: kMaxReadBytes, unless a test has set a smaller one
// (ReadLimitForTests) to reach it with small files. Its text ("256 MiB") is
// what the refusals say.
std::uintmax_t ReadLimit();
std::string ReadLimitText();

// Sets the limit in force for as long as it lives. For tests only: a file
// just below and just above the limit, without files of hundreds of MB.
class ReadLimitForTests {
 public:
  explicit ReadLimitForTests(std::uintmax_t bytes);
  ~ReadLimitForTests();
  ReadLimitForTests(const ReadLimitForTests&) = delete;
  ReadLimitForTests& operator=(const ReadLimitForTests&) = delete;

 private:
  std::uintmax_t before_;
};

// Reads a regular file whole. Anything else (a FIFO, a device, a socket, a
// folder) is refused with a reason rather than opened for reading, so a FIFO
// never blocks the program and /dev/zero never fills its memory; so is a file
// larger than the ReadLimit(). Missing only when nothing is there at all.
ReadResult ReadWholeFile(const std::filesystem::path& path);
// A file's bytes in a buffer the read fills without clearing it first, for
// a reader that keeps views into them rather than copies.
struct FileBytes {
  std::unique_ptr<char[]> data;
  std::size_t size = 0;
  std::string_view View() const { return {data.get(), size}; }
};
// ReadWholeFile into such a buffer, with the same refusals; the result's
// `bytes` stay empty.
ReadResult ReadWholeFile(const std::filesystem::path& path, FileBytes& into);
// A file opened as ReadWholeFile opens it, with the same refusals, and read
// at offsets into one buffer of the size it had then, so that several
// threads may each read their part of it at once (and look at each piece
// while it is still in cache). Each part is read by one thread only.
class FileInParts {
 public:
  FileInParts() = default;
  ~FileInParts();
  FileInParts(const FileInParts&) = delete;
  FileInParts& operator=(const FileInParts&) = delete;

  ReadResult Open(const std::filesystem::path& path);
  std::size_t Size() const { return size_; }
  const char* Data() const { return data_.get(); }
  // Reads the bytes [from, to) of the file; false if it failed or ended
  // sooner (Finish then reads it again).
  bool Read(std::size_t from, std::size_t to);
  // Once every part has been read: the bytes into `into`, as ReadWholeFile
  // would have read them. Unless a part failed or the file no longer ends
  // where it did, they are those the parts read (`reread` false); else the
  // file is read again from the start, and the parts' bytes are void.
  ReadResult Finish(const std::filesystem::path& path, FileBytes& into, bool& reread);

 private:
  int fd_ = -1;
  std::size_t size_ = 0;
  std::unique_ptr<char[]> data_;
  std::atomic<bool> broken_{false};
};
// The same file, with the same refusals, handed to `consume` in pieces of
// `piece` bytes as they are read (the last one shorter), instead of into one
// buffer of the file's size: a reader that looks at each piece once does so
// while it is still in the processor's cache. `consume` returns false to
// read no further. The result holds no bytes; a failure part-way comes after
// the pieces read so far.
ReadResult ReadFileInPieces(const std::filesystem::path& path, std::size_t piece,
                            const std::function<bool(std::string_view piece)>& consume);

// A reader of a file's lines in pieces that several threads read and hand
// over at once (ReadLinesInParallel).
class LinePieces {
 public:
  virtual ~LinePieces() = default;
  // Before any piece: how many there will be, numbered from 0 in file order.
  // A later call voids every piece handed over before it.
  virtual void Begin(std::size_t count) = 0;
  // One piece: whole lines, each with its line end (a CR, or a CR and the LF
  // after it), except that the file's last line may lack one. The pieces in
  // the order of their numbers are the file's bytes. Called on any thread of
  // WorkPool::Shared(), for several pieces at the same time; an empty piece
  // is not handed over.
  virtual void Piece(std::size_t index, std::string_view lines) = 0;
};

// The file at `path`, with the refusals of ReadWholeFile, read by the
// threads of WorkPool::Shared() at once, each reading pieces of about
// `piece` bytes (0: a size chosen for the file) into a buffer it keeps. A
// piece ends where a line ends after its share of the file, so a line is
// never split between two. A file that another program rewrites in place
// meanwhile may come in pieces of both contents; this program replaces the
// file by renaming, which an open file never sees.
ReadResult ReadLinesInParallel(const std::filesystem::path& path, LinePieces& reader, std::size_t piece = 0);

// Sets the size of the pieces ReadLinesInParallel reads when it is left to
// choose, for as long as it lives. For tests only: pieces of a few bytes
// bring every kind of cut into a small file.
class LinePieceSizeForTests {
 public:
  explicit LinePieceSizeForTests(std::size_t bytes);
  ~LinePieceSizeForTests();
  LinePieceSizeForTests(const LinePieceSizeForTests&) = delete;
  LinePieceSizeForTests& operator=(const LinePieceSizeForTests&) = delete;

 private:
  std::size_t before_;
};

// ReadFileInPieces with the pieces read into buffers the caller keeps: the
// same refusals at the open, and the same limit on what is read in all.
class PieceReader {
 public:
  PieceReader() = default;
  ~PieceReader();
  PieceReader(const PieceReader&) = delete;
  PieceReader& operator=(const PieceReader&) = delete;

  ReadResult Open(const std::filesystem::path& path);
  // The file's size when it was opened.
  std::size_t SizeAtOpen() const { return size_; }
  // Reads up to `room` bytes into `into`, fewer only at the file's end, and
  // sets `filled` to how many came.
  ReadResult Fill(char* into, std::size_t room, std::size_t& filled);
  // The same from `offset` on, leaving the place Fill reads from as it is;
  // safe on several threads at once. Refused once it would take the read
  // past the limit.
  ReadResult FillAt(char* into, std::size_t room, std::uintmax_t offset, std::size_t& filled) const;

 private:
  int fd_ = -1;
  std::size_t size_ = 0;
  std::uintmax_t total_ = 0;
};

// Writes a private temporary file beside the target (unnamed where the file
// system allows), gives it the target's mode before the first byte, syncs
// it, renames it over the target and syncs the folder. A symbolic link is
// followed, so the link stays and its target gets the new content. A target
// that is not a regular file is never written over. Temporaries that an
// interrupted earlier write of the same target left behind are removed first.
FileResult WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Unnamed: an O_TMPFILE file, named only for the rename, where the file
// system allows one, else a named one. Named: always a named one, as on file
// systems without O_TMPFILE (kept callable so that path stays tested).
// `modeCeiling`: permission bits the new content never gets beyond (see
// ModeCeiling), whatever the target or the umask would allow.
enum class TemporaryKind { Unnamed, Named };
FileResult WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, TemporaryKind kind,
                               unsigned modeCeiling = 07777);

// The permission bits of `like`: a file made from its content (an export of
// the data file, a printed listing of it) is never more open than it. All
// bits when `like` cannot be looked at.
unsigned ModeCeiling(const std::filesystem::path& like);

// The replacement of a file by a writer that can only be given a path (a
// PDF engine that opens the file itself): a named temporary beside the
// target, private and locked, that Commit gives the target's mode (within
// `modeCeiling`), syncs and renames over the target, as WriteFileAtomically
// does. Removed unless committed, so a failure leaves the old file as it was.
class PendingReplacement {
 public:
  explicit PendingReplacement(const std::filesystem::path& target, unsigned modeCeiling = 07777);
  ~PendingReplacement();
  PendingReplacement(const PendingReplacement&) = delete;
  PendingReplacement& operator=(const PendingReplacement&) = delete;

  // Why no temporary could be made; the target is not written then.
  const FileResult& Status() const { return status_; }
  // Where the writer writes.
  const std::filesystem::path& Path() const;
  FileResult Commit();

 private:
  struct State;
  std::unique_ptr<State> state_;
  FileResult status_;
};

// Whether `name` is what a write of a file called `target` names its
// temporary: "." target ".tmp-" and ten lower-case letters or digits.
bool IsTemporaryName(std::string_view name, std::string_view target);

// Removes what interrupted writes of `target` left in its folder; returns how
// many were removed. Only regular files of the recognisable name go, and
// only those no running writer holds (LockTemporary).
int RemoveStaleTemporaries(const std::filesystem::path& target);

// A writer marks its temporary as its own while `fd` stays open (an flock,
// which the kernel drops with a killed writer's descriptors).
bool LockTemporary(int fd);
// Removes the regular file `name` in the open folder `folder` unless a
// running writer holds it; true when it went.
bool RemoveUnlockedTemporary(int folder, const char* name);

// A write beyond the file size limit (ulimit -f) fails with EFBIG, reported
// like any other write error, instead of SIGXFSZ ending the program. For
// main, before the first write.
void ReportFileSizeLimitAsAnError();

}  // namespace linkshelf
