#include "exchange/Duplicates.h"

#include <map>
#include <unordered_map>
#include <utility>

#include "store/AddressKey.h"
#include "store/FormatData.h"
#include "store/Text.h"

namespace linkshelf {

namespace {

struct Seen {
  std::size_t firstIndex;  // where the group will stand among the groups
  std::vector<DuplicateEntry> entries;
};

}  // namespace

std::vector<DuplicateGroup> FindDuplicateGroups(std::string_view fileText) {
  std::unordered_map<std::string, Seen> byKey;
  std::unordered_map<std::string_view, std::size_t> sameLines;
  std::size_t order = 0;
  ForEachLine(fileText, [&](std::string_view line) {
    const auto view = ParseRecordView(line);
    if (!view || view->address.empty()) return;
    const std::size_t occurrence = sameLines[line]++;
    auto [it, inserted] = byKey.try_emplace(AddressKey(view->address), Seen{order, {}});
    if (inserted) ++order;
    it->second.entries.push_back({ToRecord(*view), std::string(line), occurrence});
  });
  std::map<std::size_t, DuplicateGroup> ordered;
  for (auto& [key, seen] : byKey) {
    if (seen.entries.size() < 2) continue;
    std::string address = seen.entries.front().record.address;
    ordered.emplace(seen.firstIndex, DuplicateGroup{std::move(address), std::move(seen.entries)});
  }
  std::vector<DuplicateGroup> groups;
  groups.reserve(ordered.size());
  for (auto& [index, group] : ordered) groups.push_back(std::move(group));
  return groups;
}

std::string WithoutEntries(std::string_view fileText, const std::vector<DuplicateEntry>& entries,
                           std::size_t& removed, FileEncoding encoding) {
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
