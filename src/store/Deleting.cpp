#include "store/Deleting.h"

#include "store/FormatData.h"
#include "store/Text.h"

namespace linkshelf {

namespace {

// The rest of the joined text goes straight into its normal form: one read
// and one atomic write, and the file never holds the unnormalised rest.
DeleteOutcome Remove(const DataFile& file, std::string& joined, const std::optional<TextSpan>& span) {
  if (!span) return DeleteOutcome::NotFound;
  joined.erase(span->begin, span->end - span->begin);
  ToNormalForm(joined, file.Encoding());
  return file.Rewrite(joined) ? DeleteOutcome::Deleted : DeleteOutcome::WriteFailed;
}

}  // namespace

DeleteOutcome DelBookmark(const DataFile& file, const std::string& category, const std::string& name,
                          const std::string& address, const std::string& description) {
  auto joined = file.ReadForAction("Nothing was deleted.");
  if (!joined) return DeleteOutcome::ReadFailed;
  JoinLinesInPlace(*joined);
  const auto span = FindRecord(*joined, RecordKey(Record{category, name, address, description, {}, {}}));
  return Remove(file, *joined, span);
}

DeleteOutcome DeleteCategoryLine(const DataFile& file, const std::string& category) {
  auto joined = file.ReadForAction("Nothing was deleted.");
  if (!joined) return DeleteOutcome::ReadFailed;
  JoinLinesInPlace(*joined);
  const auto span = FindCategoryLine(*joined, category);
  return Remove(file, *joined, span);
}

}  // namespace linkshelf
