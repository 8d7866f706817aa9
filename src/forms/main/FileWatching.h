#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "forms/main/FeatureHost.h"
#include "forms/main/FileCommands.h"
#include "ports/FileWatcher.h"

// The data file changed by another program (a text editor, a sync tool,
// another copy): the window follows within a second. The column is built
// afresh with the open category and the shown bookmark kept where they
// still exist, and typing not yet written goes into the new content (or,
// when its bookmark is gone, the user is told and nothing else changes). A
// file that is gone or cannot be read is told once, until it can be read
// again. A sync tool's conflict copy beside the file is offered once for
// Merge.
namespace linkshelf {

class FileWatching final {
 public:
  FileWatching(FeatureHost& main, FileWatcher& watcher, FileCommands& files);
  FileWatching(const FileWatching&) = delete;
  FileWatching& operator=(const FileWatching&) = delete;
  ~FileWatching();

  // The watcher's call: something changed in the file's folder.
  void FolderChanged();

 private:
  // What tells one content of the file from the next without reading it.
  struct Seen {
    bool exists = false;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type time{};
    bool operator==(const Seen&) const = default;
  };
  Seen Look() const;
  void FileInUse();
  void OfferConflictCopies();
  FeatureHost& main_;
  FileWatcher& watcher_;
  FileCommands& files_;
  std::optional<std::filesystem::path> watched_;
  // The file as this program last wrote or read it.
  std::optional<Seen> known_;
  bool toldUnreadable_ = false;
  std::set<std::filesystem::path> offered_;
  bool busy_ = false;
  std::uint64_t ownWrites_ = 0;
};

// Whether `name` is a sync tool's conflict copy of the file `file`
// ("Bookmarks.sync-conflict-20240101-101010-ABCDEFG.bkm",
// "Bookmarks (Ann's conflicted copy 2024-01-01).bkm", "Bookmarks_conflict-1.bkm").
bool IsConflictCopyOf(const std::string& name, const std::filesystem::path& file);

}  // namespace linkshelf
