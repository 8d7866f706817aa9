#include "store/Deleting.h"

#include "store/FormatData.h"
#include "store/Text.h"

namespace linkshelf {

namespace {

DeleteOutcome Remove(const DataFile& file, const std::string& joined, const std::optional<TextSpan>& span) {
  if (!span) return DeleteOutcome::NotFound;
  std::string rest = joined.substr(0, span->begin);
  rest += std::string_view(joined).substr(span->end);
  rest += kCrLf;
  if (!file.Rewrite(rest)) return DeleteOutcome::WriteFailed;
  // The removal itself is written; a failed normalisation only leaves the
  // file unnormalised, which every reader accepts, so it is still Deleted.
  FormatData(file);
  return DeleteOutcome::Deleted;
}

}  // namespace

DeleteOutcome DelBookmark(const DataFile& file, const std::string& category, const std::string& name,
                          const std::string& address, const std::string& description) {
  const std::string joined = file.Joined();
  return Remove(file, joined, FindRecord(joined, RecordKey(category, name, address, description)));
}

DeleteOutcome DeleteCategoryLine(const DataFile& file, const std::string& category) {
  const std::string joined = file.Joined();
  return Remove(file, joined, FindCategoryLine(joined, category));
}

}  // namespace linkshelf
