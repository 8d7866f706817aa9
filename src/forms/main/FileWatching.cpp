/*
 * Keeps the window in step with a bookmark file that other programs may change. The watcher
 * reports that something in the folder changed, and FolderChanged compares the file's existence,
 * size and time with known_ to decide whether a reload is due. The program's own writes refresh
 * known_ through the written callback, so they cause no reload. Each report that ends with a
 * readable file also leads to a search for conflict copies beside it.
 */
#include "forms/main/FileWatching.h"

#include <system_error>

#include "store/Text.h"

namespace linkshelf {

bool IsConflictCopyOf(const std::string& name, const std::filesystem::path& file) {
  const std::string stem = file.stem().string();
  const std::string extension = file.extension().string();
  // The name must be longer than stem and extension together, so middle has at least one character
  // and front() is valid. For "Bookmarks.bkm", the name "Bookmarks_conflict-1.bkm" leaves
  // "_conflict-1".
  if (name.size() <= stem.size() + extension.size() || name.compare(0, stem.size(), stem) != 0 ||
      name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
    return false;
  const std::string middle = name.substr(stem.size(), name.size() - stem.size() - extension.size());
  const char lead = middle.front();
  if (lead != '.' && lead != ' ' && lead != '_' && lead != '-') return false;
  std::string folded = middle;
  for (char& c : folded)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return folded.find("conflict") != std::string::npos;
}

FileWatching::FileWatching(FeatureHost& main, FileWatcher& watcher, FileCommands& files)
    : main_(main), watcher_(watcher), files_(files) {
  // What the program writes itself is no news.
  main_.File().written = [this](const std::filesystem::path&) {
    known_ = Look();
    // FolderChanged compares this count before and after committing typing to learn whether the
    // commit wrote the file.
    ++ownWrites_;
  };
  main_.OnFileChanged([this] { FileInUse(); });
  FileInUse();
}

// The callback captures this, so it must not outlive the object.
FileWatching::~FileWatching() {
  main_.File().written = nullptr;
  watcher_.Watch(std::nullopt, {});
}

FileWatching::Seen FileWatching::Look() const {
  Seen seen;
  const auto path = main_.File().Path();
  if (!path) return seen;
  // With an error code, a file that vanishes between these calls yields error values instead of an
  // exception.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(*path, ec)) return seen;
  seen.exists = true;
  seen.size = std::filesystem::file_size(*path, ec);
  seen.time = std::filesystem::last_write_time(*path, ec);
  return seen;
}

void FileWatching::FileInUse() {
  const auto path = main_.File().Path();
  if (path != watched_) {
    watched_ = path;
    toldUnreadable_ = false;
    watcher_.Watch(path, [this] { FolderChanged(); });
  }
  // The window has just shown the file as it is.
  known_ = Look();
}

void FileWatching::FolderChanged() {
  // A message or question of this call lets events through.
  if (busy_) return;
  busy_ = true;
  struct Done {
    bool& busy;
    ~Done() { busy = false; }
  } done{busy_};
  // FileInUse also refreshes known_, so a switch to another file is not taken for a change in its
  // content.
  if (main_.File().Path() != watched_) FileInUse();
  const auto path = main_.File().Path();
  if (!path) return;
  const Seen now = Look();
  if (known_ && now == *known_) {
    OfferConflictCopies();
    return;
  }
  // Recorded before the read, so a write that lands during the read still differs from known_ at
  // the next report.
  known_ = now;
  main_.File().NewAction();
  const ReadResult read = main_.File().Read();
  if (read.status != ReadStatus::Ok) {
    if (!toldUnreadable_) {
      toldUnreadable_ = true;
      const std::string why = read.status == ReadStatus::Missing ? "it has been deleted or moved" : read.error;
      main_.Ports().dialogs.MsgBox("Linkshelf can no longer read the bookmark file " + path->string() + ": " + why +
                                       ". The window keeps showing the bookmarks as it last read them.",
                                   "Linkshelf", MsgIcon::Exclamation);
    }
    return;
  }
  toldUnreadable_ = false;
  // Typing not yet written goes into the file as it is now.
  const std::uint64_t writes = ownWrites_;
  // The commit may write the file, which makes the text in read out of date.
  main_.CommitPendingEdit();
  // The text just read saves reading the file again, unless the typing changed it.
  if (writes == ownWrites_)
    main_.ShowFileAfresh(read.bytes);
  else
    main_.ShowFileAfresh(std::nullopt);
  OfferConflictCopies();
}

void FileWatching::OfferConflictCopies() {
  const auto path = main_.File().Path();
  if (!path) return;
  std::error_code ec;
  std::filesystem::directory_iterator it(path->parent_path(), ec);
  std::vector<std::filesystem::path> found;
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::filesystem::path copy = it->path();
    if (offered_.count(copy) || !IsConflictCopyOf(copy.filename().string(), *path)) continue;
    found.push_back(copy);
  }
  // The folder scan ends before the first question, because a merge can write into the same
  // folder. A copy counts as offered whatever the answer.
  for (const auto& copy : found) {
    offered_.insert(copy);
    const bool merge =
        main_.Ports().dialogs.Ask("A sync tool has left a conflicting copy of the bookmark file beside it:\n" +
                                      copy.string() + "\nIt may hold bookmarks that " + path->filename().string() +
                                      " does not. Merge its bookmarks into the bookmark file now?",
                                  "Linkshelf");
    if (merge) files_.MergeFile(copy.string());
  }
}

}  // namespace linkshelf
