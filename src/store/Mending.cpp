#include "store/Mending.h"

#include "store/BatchWriter.h"
#include "store/FormatData.h"
#include "store/Readers.h"
#include "store/Text.h"

namespace linkshelf {

namespace {

// A ">" from a server's Location cannot stand in a field: it is stored as
// the batch writer stores one in an address.
std::string StorableAddress(std::string_view address) {
  std::string out;
  for (const char c : FlattenLineBreaks(address)) {
    if (c == '>')
      out += kGreaterThanInAddress;
    else
      out += c;
  }
  return out;
}

}  // namespace

MendResult ApplyChanges(std::string& joined, FileEncoding encoding, const std::vector<RecordChange>& changes) {
  MendResult result;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const RecordChange& change = changes[i];
    const auto span = FindRecord(joined, RecordKey(change.record));
    if (!span) {
      result.changedMeanwhile.push_back(i);
      continue;
    }
    if (!change.newAddress) {
      joined.erase(span->begin, span->end - span->begin);
      ++result.done;
      continue;
    }
    auto stored = ParseRecordLine(std::string_view(joined).substr(span->begin, span->end - span->begin));
    if (!stored) {
      result.changedMeanwhile.push_back(i);
      continue;
    }
    stored->address = StorableAddress(*change.newAddress);
    if (const auto refusal = RecordRefusal(*stored)) {
      result.refused.emplace_back(i, *refusal);
      continue;
    }
    std::string line = FormatRecordLine(*stored);
    joined.replace(span->begin, span->end - span->begin, line);
    ++result.done;
  }
  if (result.done > 0) ToNormalForm(joined, encoding);
  return result;
}

MendResult ApplyToFile(const DataFile& file, const std::vector<RecordChange>& changes) {
  auto text = file.ReadForAction("Nothing was changed.");
  if (!text) {
    MendResult failed;
    failed.failed = true;
    return failed;
  }
  JoinLinesInPlace(*text);
  MendResult result = ApplyChanges(*text, file.Encoding(), changes);
  if (result.done == 0) return result;
  if (!file.Rewrite(*text)) {
    MendResult failed;
    failed.failed = true;
    return failed;
  }
  result.written = true;
  result.text = std::move(*text);
  return result;
}

}  // namespace linkshelf
