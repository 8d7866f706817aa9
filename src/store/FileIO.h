#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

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
};

enum class ReadStatus { Ok, Missing, Failed };

struct ReadResult {
  ReadStatus status = ReadStatus::Ok;
  std::string bytes;
  std::string error;  // the reason when status is Failed
};

// The largest file ReadWholeFile takes in: far beyond any real collection of
// bookmarks, small enough that a mistaken or hostile file cannot exhaust memory.
inline constexpr std::uintmax_t kMaxReadBytes = 64u * 1024u * 1024u;
inline constexpr const char* kMaxReadText = "64 MiB";

// Reads a regular file whole. Anything else (a FIFO, a device, a socket, a
// folder) is refused with a reason rather than opened for reading, so a FIFO
// never blocks the program and /dev/zero never fills its memory; so is a file
// larger than kMaxReadBytes. Missing only when nothing is there at all.
ReadResult ReadWholeFile(const std::filesystem::path& path);
// The same file, with the same refusals, handed to `consume` in pieces of
// `piece` bytes as they are read (the last one shorter), instead of into one
// buffer of the file's size: a reader that looks at each piece once does so
// while it is still in the processor's cache. `consume` returns false to
// read no further. The result holds no bytes; a failure part-way comes after
// the pieces read so far.
ReadResult ReadFileInPieces(const std::filesystem::path& path, std::size_t piece,
                            const std::function<bool(std::string_view piece)>& consume);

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
