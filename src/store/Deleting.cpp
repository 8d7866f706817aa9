#include "store/Deleting.h"

#include "store/FormatData.h"
#include "store/Text.h"

namespace linkshelf {

namespace {

// The rest of the joined text goes straight into its normal form: one read
// and one atomic write under the file's lock, and the file never holds the
// unnormalised rest.
template <typename Find>
DeleteOutcome Remove(const DataFile& file, const Find& find) {
  const UpdateStatus status = file.UpdateForAction("Nothing was deleted.", [&](std::string& text) {
    JoinLinesInPlace(text);
    const std::optional<TextSpan> span = find(text);
    if (!span) return false;
    text.erase(span->begin, span->end - span->begin);
    ToNormalForm(text, file.Encoding());
    return true;
  });
  switch (status) {
    case UpdateStatus::Written: return DeleteOutcome::Deleted;
    case UpdateStatus::ReadFailed: return DeleteOutcome::ReadFailed;
    case UpdateStatus::WriteFailed: return DeleteOutcome::WriteFailed;
    case UpdateStatus::Unchanged: break;
  }
  return DeleteOutcome::NotFound;
}

}  // namespace

DeleteOutcome DelBookmark(const DataFile& file, const std::string& category, const std::string& name,
                          const std::string& address, const std::string& description) {
  const std::string key = RecordKey(Record{category, name, address, description, {}, {}});
  return Remove(file, [&](const std::string& joined) { return FindRecord(joined, key); });
}

DeleteOutcome DeleteCategoryLine(const DataFile& file, const std::string& category) {
  return Remove(file, [&](const std::string& joined) { return FindCategoryLine(joined, category); });
}

}  // namespace linkshelf
