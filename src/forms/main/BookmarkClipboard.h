#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "forms/FormControls.h"
#include "ports/Dialogs.h"
#include "store/DataFile.h"
#include "store/Record.h"

// The main window's private bookmark clipboard, kept in the hidden label
// lblBookmarkClipBoard: its caption shows the bookmark as a record line, its
// Tag is "1" while it holds a cut whose source record is still in the file,
// "0" for a copy (or a cut already pasted), empty before the first Copy.
// The bookmark's fields are kept as they were copied, so a field holding a
// ">" cannot shift the others when the bookmark is pasted.
namespace linkshelf {

enum class PasteOutcome {
  Pasted,    // added to the target; a cut's source removed if it was still there
  Refused,   // the add rules refused it (the user saw why); nothing changed
  NotAdded,  // incomplete, or the file could not be read or written (the user was told); nothing removed
  Empty,     // nothing has been copied yet
};

class BookmarkClipboard final {
 public:
  explicit BookmarkClipboard(Control& label) : label_(label) {}

  void Copy(const Record& bookmark);
  // A copy that also marks the source for removal at the next paste.
  // `sourceFile` is the data file the bookmark was cut from: a paste after
  // another file has been opened removes nothing from that one.
  void Cut(const Record& bookmark, std::optional<std::filesystem::path> sourceFile);
  bool HasBookmark() const { return !label_.tag.empty(); }
  bool HoldsCut() const { return label_.tag == "1"; }
  const Record& Bookmark() const { return bookmark_; }

  // Adds the bookmark to `category` through the batch writer (a batch of
  // one), without its last-visit date. For a cut, then removes the source
  // record, but only when the file still held it before the paste: a
  // source edited or deleted meanwhile removes nothing, not even the record
  // just pasted into the same category. A refused or failed add keeps the
  // source and the cut mark.
  PasteOutcome Paste(const DataFile& file, Dialogs& dialogs, const std::string& category);

 private:
  Control& label_;
  Record bookmark_;
  std::optional<std::filesystem::path> sourceFile_;
};

}  // namespace linkshelf
