#include "store/Mending.h"

#include <deque>
#include <unordered_map>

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

void FoldInto(std::string& out, std::string_view text) {
  out.assign(text);
  for (char& c : out) c = FoldAscii(c);
}

// What the change makes of the record `line` holds: appended to `out`, or
// nothing for a delete. False, and `out` as it was, when the new address
// cannot be stored.
bool Apply(const RecordChange& change, std::size_t index, std::string_view line, std::string& out, MendResult& result) {
  if (!change.newAddress) {
    ++result.done;
    return true;
  }
  auto stored = ParseRecordLine(line);
  if (!stored) {
    result.changedMeanwhile.push_back(index);
    return false;
  }
  stored->address = StorableAddress(*change.newAddress);
  if (const auto refusal = RecordRefusal(*stored)) {
    result.refused.emplace_back(index, *refusal);
    return false;
  }
  AppendRecordLine(out, *stored);
  ++result.done;
  return true;
}

}  // namespace

MendResult ApplyChanges(std::string& text, FileEncoding encoding, const std::vector<RecordChange>& changes) {
  MendResult result;
  // The changes by their folded key, each key's in order: the first change
  // of a key takes the first record of it, as FindRecord would find them
  // one after the other. One pass over the lines, however many changes.
  std::unordered_map<std::string, std::deque<std::size_t>> pending;
  std::string key;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    FoldInto(key, RecordKey(changes[i].record));
    pending[key].push_back(i);
  }
  std::vector<bool> handled(changes.size(), false);
  std::string joined;
  joined.reserve(text.size());
  ForEachLine(text, [&](std::string_view line) {
    if (const auto view = ParseRecordView(line)) {
      const auto keyEnd = static_cast<std::size_t>(view->description.data() + view->description.size() - line.data());
      if (RecordEndAfterKey(line, keyEnd) == line.size()) {
        FoldInto(key, line.substr(0, keyEnd));
        const auto it = pending.find(key);
        if (it != pending.end() && !it->second.empty()) {
          const std::size_t i = it->second.front();
          it->second.pop_front();
          handled[i] = true;
          if (Apply(changes[i], i, line, joined, result)) return;
        }
      }
    }
    joined += line;
  });
  // A record the lines did not hold whole (a hand-edited file, a record
  // broken over two lines) is looked for in the joined text.
  for (std::size_t i = 0; i < changes.size(); ++i) {
    if (handled[i]) continue;
    const auto span = FindRecord(joined, RecordKey(changes[i].record));
    if (!span) {
      result.changedMeanwhile.push_back(i);
      continue;
    }
    std::string line = joined.substr(span->begin, span->end - span->begin);
    std::string replacement;
    if (Apply(changes[i], i, line, replacement, result))
      joined.replace(span->begin, span->end - span->begin, replacement);
  }
  text = std::move(joined);
  if (result.done > 0) ToNormalForm(text, encoding);
  return result;
}

MendResult ApplyToFile(const DataFile& file, const std::vector<RecordChange>& changes) {
  MendResult result;
  std::string written;
  // Under the file's lock, on the file as it is now: a record changed
  // meanwhile is found no more and left alone.
  const UpdateStatus status = file.UpdateForAction("Nothing was changed.", [&](std::string& text) {
    result = ApplyChanges(text, file.Encoding(), changes);
    if (result.done == 0) return false;
    written = text;
    return true;
  });
  if (status == UpdateStatus::ReadFailed || status == UpdateStatus::WriteFailed) {
    MendResult failed;
    failed.failed = true;
    return failed;
  }
  if (status == UpdateStatus::Written) {
    result.written = true;
    result.text = std::move(written);
  }
  return result;
}

}  // namespace linkshelf
