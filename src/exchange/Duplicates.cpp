#include "exchange/Duplicates.h"

#include <map>
#include <unordered_map>
#include <utility>

#include "store/AddressKey.h"
#include "store/FormatData.h"
#include "store/Text.h"

namespace linkshelf {

std::vector<DuplicateGroup> FindDuplicateGroups(std::string_view fileText) {
  // First every record's key alone: most addresses are held once, and those
  // cost no copy of their record.
  struct Keyed {
    std::string key;
    std::string_view line;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(fileText.size() / 96);
  ForEachLine(fileText, [&](std::string_view line) {
    const auto view = ParseRecordView(line);
    if (view && !view->address.empty()) keyed.push_back({AddressKey(view->address), line});
  });
  struct Seen {
    std::size_t count = 0;
    std::size_t group = static_cast<std::size_t>(-1);
  };
  std::unordered_map<std::string_view, Seen> seen;
  seen.reserve(keyed.size());
  for (const Keyed& k : keyed) ++seen[k.key].count;

  std::vector<DuplicateGroup> groups;
  for (const Keyed& k : keyed) {
    Seen& info = seen[k.key];
    if (info.count < 2) continue;
    if (info.group == static_cast<std::size_t>(-1)) {
      info.group = groups.size();
      groups.push_back({});
    }
    DuplicateGroup& group = groups[info.group];
    // Identical lines hold the same address, so they are all in this group.
    std::size_t occurrence = 0;
    for (const DuplicateEntry& earlier : group.entries) occurrence += earlier.line == k.line ? 1 : 0;
    group.entries.push_back({ToRecord(*ParseRecordView(k.line)), std::string(k.line), occurrence});
    if (group.entries.size() == 1) group.address = group.entries.front().record.address;
  }
  return groups;
}

std::string WithoutEntries(std::string_view fileText, const std::vector<DuplicateEntry>& entries, std::size_t& removed,
                           FileEncoding encoding) {
  // The lines to drop, each with its occurrence among identical lines.
  std::map<std::string, std::vector<bool>, std::less<>> drop;
  for (const DuplicateEntry& entry : entries) {
    std::vector<bool>& which = drop[entry.line];
    if (which.size() <= entry.occurrence) which.resize(entry.occurrence + 1);
    which[entry.occurrence] = true;
  }
  std::map<std::string_view, std::size_t> sameLines;
  std::string joined;
  joined.reserve(fileText.size());
  removed = 0;
  ForEachLine(fileText, [&](std::string_view line) {
    if (const auto found = drop.find(line); found != drop.end()) {
      const std::size_t occurrence = sameLines[line]++;
      if (occurrence < found->second.size() && found->second[occurrence]) {
        ++removed;
        return;
      }
    }
    joined.append(line);
  });
  ToNormalForm(joined, encoding);
  return joined;
}

}  // namespace linkshelf
