#include "forms/main/BookmarkClipboard.h"

#include "store/BatchWriter.h"
#include "store/Deleting.h"
#include "store/Readers.h"
#include "store/Text.h"

namespace linkshelf {

void BookmarkClipboard::Copy(const Record& bookmark) {
  bookmark_ = bookmark;
  label_.caption = FormatRecordLine(bookmark);
  label_.tag = "0";
}

void BookmarkClipboard::Cut(const Record& bookmark, std::optional<std::filesystem::path> sourceFile) {
  Copy(bookmark);
  sourceFile_ = std::move(sourceFile);
  label_.tag = "1";
}

PasteOutcome BookmarkClipboard::Paste(const DataFile& file, Dialogs& dialogs, const std::string& category) {
  if (!HasBookmark()) return PasteOutcome::Empty;
  Record pasted = bookmark_;
  pasted.category = category;
  pasted.lastVisit.clear();

  const bool cut = HoldsCut();
  const bool sourceThere =
      cut && sourceFile_ && file.Path() == sourceFile_ && FindRecord(file.Joined(), RecordKey(bookmark_)).has_value();

  // A cut pasted into its own category moves the bookmark to the end: its
  // address is there only because the source is, which the paste removes.
  const bool move = sourceThere && IEquals(bookmark_.category, category);
  const BatchResult result =
      AddBookmarks(file, {pasted}, BatchSource::Own, move ? DuplicateRule::Keep : DuplicateRule::Skip);
  ShowBatchSummary(dialogs, result, {"Linkshelf", "pasted into " + category, true});
  if (result.outcomes.front().status == AddStatus::Refused) return PasteOutcome::Refused;
  if (!result.Written()) return PasteOutcome::NotAdded;

  if (cut) {
    // The pasted record is at the end of the file, so the first match is a
    // record that was there before: the source.
    if (sourceThere) DelBookmark(file, bookmark_.category, bookmark_.name, bookmark_.address, bookmark_.description);
    label_.tag = "0";
  }
  return PasteOutcome::Pasted;
}

}  // namespace linkshelf
