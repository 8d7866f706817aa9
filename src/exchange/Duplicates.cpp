#include "exchange/Duplicates.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <system_error>
#include <thread>
#include <utility>

#include "store/AddressKey.h"
#include "store/FormatData.h"
#include "store/Text.h"

namespace linkshelf {

namespace {

// The address of a record's line, as ParseRecordView reads it (the field
// after the first ">>" and the name's ">"), without the other fields; false
// for a line that is no record or has no address.
bool AddressOfLine(std::string_view line, std::string_view& address) {
  const char* const begin = line.data();
  const char* const end = begin + line.size();
  const auto next = [end](const char* from) {
    return from < end ? static_cast<const char*>(std::memchr(from, '>', static_cast<std::size_t>(end - from)))
                      : nullptr;
  };
  const char* mark = next(begin);
  while (mark != nullptr && (mark + 1 == end || mark[1] != '>')) mark = next(mark + 1);
  if (mark == nullptr) return false;
  const char* const nameEnd = next(mark + 2);
  if (nameEnd == nullptr || nameEnd + 1 >= end) return false;
  const char* const addressEnd = next(nameEnd + 1);
  address = std::string_view(nameEnd + 1, static_cast<std::size_t>((addressEnd ? addressEnd : end) - (nameEnd + 1)));
  return !address.empty();
}

// A record with an address: its line and the address within it.
struct Keyed {
  std::string_view line;
  std::string_view address;
  std::uint64_t hash;
};

// The records of a stretch of the file that begins at a line's start.
void KeyLines(std::string_view text, std::vector<Keyed>& keyed) {
  keyed.reserve(text.size() / 96);
  ForEachLine(text, [&](std::string_view line) {
    std::string_view address;
    if (AddressOfLine(line, address)) keyed.push_back({line, address, 0});
  });
  for (Keyed& k : keyed) k.hash = AddressHash(k.address);
}

// Where the line after `at` begins: past its CR and the LF after it, as
// ForEachLine reads lines.
std::size_t NextLineStart(std::string_view text, std::size_t at) {
  const std::size_t cr = text.find('\r', at);
  if (cr == npos) return text.size();
  return cr + 1 < text.size() && text[cr + 1] == '\n' ? cr + 2 : cr + 1;
}

}  // namespace

std::vector<DuplicateGroup> FindDuplicateGroups(std::string_view fileText) {
  // Every record's address found and hashed, a large file in a few
  // stretches at once, each beginning at a line's start.
  constexpr std::size_t kStretch = 2u << 20;
  const std::size_t stretches = std::clamp<std::size_t>(
      fileText.size() / kStretch, 1, std::max(1u, std::min(4u, std::thread::hardware_concurrency())));
  std::vector<std::vector<Keyed>> parts(stretches);
  {
    std::vector<std::size_t> starts{0};
    for (std::size_t t = 1; t < stretches; ++t)
      starts.push_back(std::max(starts.back(), NextLineStart(fileText, fileText.size() / stretches * t)));
    starts.push_back(fileText.size());
    const auto key = [&](std::size_t t) { KeyLines(fileText.substr(starts[t], starts[t + 1] - starts[t]), parts[t]); };
    std::vector<std::jthread> workers;
    for (std::size_t t = 1; t < stretches; ++t) {
      try {
        workers.emplace_back(key, t);
      } catch (const std::system_error&) {
        key(t);  // no thread to be had: this one does it
      }
    }
    key(0);
  }
  std::size_t count = 0;
  for (const auto& part : parts) count += part.size();

  // One slot per address (by AddressHash, the addresses compared where two
  // hashes meet), with the first record that holds it; each record notes
  // its slot, and whether its address is held more than once.
  std::vector<const Keyed*> records;
  records.reserve(count);
  for (const auto& part : parts)
    for (const Keyed& k : part) records.push_back(&k);
  std::size_t size = 64;
  while (size < 2 * count) size *= 2;
  const std::size_t mask = size - 1;
  struct Slot {
    std::uint64_t hash = 0;  // 0: empty
    std::uint32_t first = 0;
    std::uint32_t group = ~0u;
  };
  std::vector<Slot> slots(size);
  std::vector<std::uint32_t> slotOf(count);
  std::vector<unsigned char> held(count);
  const auto hashOf = [&](std::size_t k) { return records[k]->hash == 0 ? 1 : records[k]->hash; };
  constexpr std::size_t kAhead = 8;
  for (std::size_t k = 0; k < count; ++k) {
    if (k + kAhead < count) __builtin_prefetch(&slots[hashOf(k + kAhead) & mask]);
    const std::uint64_t hash = hashOf(k);
    std::size_t i = hash & mask;
    for (; slots[i].hash != 0; i = (i + 1) & mask)
      if (slots[i].hash == hash && SameAddress(records[slots[i].first]->address, records[k]->address)) break;
    if (slots[i].hash == 0) {
      slots[i].hash = hash;
      slots[i].first = static_cast<std::uint32_t>(k);
    } else {
      held[k] = held[slots[i].first] = 1;
    }
    slotOf[k] = static_cast<std::uint32_t>(i);
  }

  // The groups in the order of each one's first record; only the records
  // held more than once are looked at again.
  std::vector<DuplicateGroup> groups;
  for (std::size_t k = 0; k < count; ++k) {
    if (!held[k]) continue;
    const std::string_view line = records[k]->line;
    Slot& slot = slots[slotOf[k]];
    if (slot.group == ~0u) {
      slot.group = static_cast<std::uint32_t>(groups.size());
      groups.emplace_back();
    }
    DuplicateGroup& group = groups[slot.group];
    // Identical lines hold the same address, so they are all in this group.
    std::size_t occurrence = 0;
    for (const DuplicateEntry& earlier : group.entries) occurrence += earlier.line == line ? 1 : 0;
    group.entries.push_back({ToRecord(*ParseRecordView(line)), std::string(line), occurrence});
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
