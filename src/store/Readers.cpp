#include "store/Readers.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "store/DataFile.h"
#include "store/FileIO.h"
#include "store/Text.h"

namespace linkshelf {

namespace {

bool EndsWithAt(std::string_view text, std::size_t end, std::string_view marker) {
  return end >= marker.size() && IEquals(text.substr(end - marker.size(), marker.size()), marker);
}

// Where the joined text can begin a line of the format: lines are joined
// without breaks, so the previous line's last marker is all that is left.
bool StartsLine(std::string_view joined, std::size_t at) {
  return at == 0 || EndsWithAt(joined, at, kTerminator) || EndsWithAt(joined, at, kCategoryMark) ||
         EndsWithAt(joined, at, kDivider);
}

}  // namespace

std::optional<TextSpan> FindRecord(std::string_view joined, std::string_view key) {
  if (key.empty()) return std::nullopt;
  for (std::size_t at = IFind(joined, key); at != npos; at = IFind(joined, key, at + 1)) {
    if (!StartsLine(joined, at)) continue;
    const std::size_t end = RecordEndAfterKey(joined, at + key.size());
    if (end != npos) return TextSpan{at, end};
  }
  return std::nullopt;
}

std::optional<TextSpan> FindCategoryLine(std::string_view joined, std::string_view category) {
  if (category.empty()) return std::nullopt;
  const std::string line = std::string(category) + std::string(kCategoryMark);
  for (std::size_t at = IFind(joined, line); at != npos; at = IFind(joined, line, at + 1)) {
    if (StartsLine(joined, at)) return TextSpan{at, at + line.size()};
  }
  return std::nullopt;
}

std::optional<std::string_view> CategoryOfLine(std::string_view line) {
  const std::size_t mark = line.find(kCategoryMark);
  if (mark == npos) return std::nullopt;
  return line.substr(0, mark);
}

std::vector<std::string> CategoryLineNames(std::string_view bytes) {
  std::vector<std::string> names;
  ForEachLine(bytes, [&](std::string_view line) {
    if (auto name = CategoryOfLine(line)) names.emplace_back(*name);
  });
  return names;
}

namespace {

// The names met so far, each kept as where it starts in the text and 32
// bits of its hash: eight bytes a name instead of a node and a copy, in a
// table sized for the most category lines the text can hold, so it never
// needs to grow, and at most two thirds full (it grows should the estimate
// fall short). A name ends at its line's first "?>>", so a stored name
// equals `name` exactly when the text there holds `name` followed by "?>>".
class SeenNames {
 public:
  SeenNames(std::string_view text, std::size_t most)
      : text_(text), slots_(std::max<std::size_t>(16, most + most / 2 + 2), 0) {}

  static std::uint32_t Hash(std::string_view name) {
    return static_cast<std::uint32_t>(std::hash<std::string_view>{}(name) >> 32);
  }
  // The slot a hash starts at, read ahead of Insert: the table is far larger
  // than the processor's caches, and a name's first look at it is a miss.
  void Prefetch(std::uint32_t hash) const { __builtin_prefetch(&slots_[Home(hash)]); }

  // False when the name was met before.
  bool Insert(std::string_view name, std::uint32_t hash) {
    if (3 * (count_ + 1) > 2 * slots_.size()) Grow();
    const std::uint64_t tag = std::uint64_t{hash} << 32;
    for (std::size_t i = Home(hash);; i = i + 1 == slots_.size() ? 0 : i + 1) {
      const std::uint64_t slot = slots_[i];
      if (slot == 0) {
        slots_[i] = tag | (static_cast<std::uint64_t>(name.data() - text_.data()) + 1);
        ++count_;
        return true;
      }
      if ((slot & kHashBits) != tag) continue;
      const std::string_view there = text_.substr((slot & ~kHashBits) - 1);
      if (there.size() >= name.size() + kCategoryMark.size() && there.substr(0, name.size()) == name &&
          there.substr(name.size(), kCategoryMark.size()) == kCategoryMark)
        return false;
    }
  }

 private:
  static constexpr std::uint64_t kHashBits = ~std::uint64_t{0} << 32;
  std::size_t Home(std::uint32_t hash) const {
    return static_cast<std::size_t>((std::uint64_t{hash} * slots_.size()) >> 32);
  }
  // Every name moves to its place in a table twice the size, found from the
  // hash it keeps.
  void Grow() {
    std::vector<std::uint64_t> old(slots_.size() * 2, 0);
    old.swap(slots_);
    for (const std::uint64_t slot : old) {
      if (slot == 0) continue;
      std::size_t i = Home(static_cast<std::uint32_t>(slot >> 32));
      while (slots_[i] != 0) i = i + 1 == slots_.size() ? 0 : i + 1;
      slots_[i] = slot;
    }
  }

  std::string_view text_;
  std::vector<std::uint64_t> slots_;  // 0: empty; else hash << 32 | (offset + 1)
  std::size_t count_ = 0;
};

// Calls visit(name) for every line above the divider that names a
// category, empty names left out; visit returns false to stop.
template <class Visit>
void ForEachCategoryLine(std::string_view bytes, Visit&& visit) {
  ForEachLine(bytes, [&](std::string_view line) {
    const auto name = CategoryOfLine(line);
    if (!name) return line != kDivider;
    return name->empty() || visit(*name);
  });
}

// How many lines stand above the divider (every line when there is none),
// and so the most category lines the column can show: the first line that
// is exactly the divider, found by a search for its text, and the line
// ends before it counted, instead of a walk of the lines.
std::size_t LinesAboveDivider(std::string_view bytes) {
  std::size_t end = bytes.size();
  for (std::size_t at = bytes.find(kDivider); at != npos; at = bytes.find(kDivider, at + 1)) {
    // Lines end at a CR, and an LF right after it belongs to that end.
    const bool startsLine =
        at == 0 || bytes[at - 1] == '\r' || (at >= 2 && bytes[at - 1] == '\n' && bytes[at - 2] == '\r');
    const std::size_t after = at + kDivider.size();
    if (startsLine && (after == bytes.size() || bytes[after] == '\r')) {
      end = at;
      break;
    }
  }
  return static_cast<std::size_t>(std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(end), '\r')) +
         1;
}

}  // namespace

void ForEachCategoryName(std::string_view bytes, const std::function<bool(std::string_view name)>& visit) {
  // The offsets are stored in 32 bits beside the hash; no file the reader
  // takes comes near that.
  static_assert(kMaxReadBytes < (std::uintmax_t{1} << 32) - 1);
  SeenNames seen(bytes, LinesAboveDivider(bytes));
  // The names go through in batches, each batch's slots read ahead first.
  constexpr std::size_t kBatch = 16;
  std::string_view names[kBatch];
  std::uint32_t hashes[kBatch];
  std::size_t waiting = 0;
  bool stopped = false;
  const auto flush = [&] {
    for (std::size_t i = 0; i < waiting && !stopped; ++i)
      if (seen.Insert(names[i], hashes[i])) stopped = !visit(names[i]);
    waiting = 0;
    return !stopped;
  };
  ForEachCategoryLine(bytes, [&](std::string_view name) {
    names[waiting] = name;
    hashes[waiting] = SeenNames::Hash(name);
    seen.Prefetch(hashes[waiting]);
    return ++waiting < kBatch || flush();
  });
  flush();
}

std::vector<std::string> CategoryNames(std::string_view bytes) {
  std::vector<std::string> names;
  ForEachCategoryName(bytes, [&](std::string_view name) {
    names.emplace_back(name);
    return true;
  });
  return names;
}

std::optional<Record> RecordOfCategory(std::string_view line, std::string_view caption) {
  if (!StartsRecordOf(line, caption)) return std::nullopt;
  return ParseRecordLine(line);
}

std::optional<std::string> RecordNameAt(std::string_view bytes, std::string_view caption, std::size_t index) {
  std::optional<std::string> found;
  std::size_t seen = 0;
  ForEachLine(bytes, [&](std::string_view line) {
    auto record = RecordOfCategory(line, caption);
    if (!record) return true;
    if (seen++ < index) return true;
    found.emplace(std::move(record->name));
    return false;
  });
  return found;
}

std::optional<Record> FindShownRecord(std::string_view bytes, std::string_view category, std::string_view name) {
  const std::string labelKey = RecordLabelKey(category, name);
  std::optional<Record> shown;
  ForEachLineStartingWith(bytes, labelKey, [&](std::string_view line) {
    auto record = ParseRecordLine(line.substr(category.size()));
    if (!record) return;
    // The category as the label knows it; the name as stored, equal to the
    // label's caption but for letter case.
    record->category = std::string(line.substr(0, category.size()));
    shown = std::move(record);
  });
  return shown;
}

namespace {

// The field of the category's record with this number, as `pick` takes it
// from the parsed line.
template <class Pick>
std::string FieldOfCategoryRecord(std::string_view bytes, std::string_view category, std::size_t index, Pick pick) {
  if (category.empty()) return {};
  std::string found;
  std::size_t seen = 0;
  ForEachLine(bytes, [&](std::string_view line) {
    if (!StartsRecordOf(line, category)) return true;
    if (seen++ < index) return true;
    if (const auto record = ParseRecordView(line)) found = std::string(pick(*record));
    return false;
  });
  return found;
}

// Calls visit(line) for each line that holds ">>" after the first line that
// is exactly the divider; visit returns false to stop.
template <class Visit>
void ForEachLineAfterDivider(std::string_view bytes, Visit&& visit) {
  bool afterDivider = false;
  ForEachLine(bytes, [&](std::string_view line) {
    if (!afterDivider) {
      afterDivider = line == kDivider;
      return true;
    }
    if (!HoldsCategoryEnd(line)) return true;
    return visit(line);
  });
}

}  // namespace

std::size_t GetNumLinks(std::string_view bytes) {
  std::size_t count = 0;
  ForEachLine(bytes, [&](std::string_view line) {
    if (HoldsCategoryEnd(line) && line.find(kCategoryMark) == npos) ++count;
  });
  return count;
}

std::size_t HowManyLinksInCat(std::string_view bytes, std::string_view category) {
  if (category.empty()) return 0;
  std::size_t count = 0;
  ForEachLine(bytes, [&](std::string_view line) { count += StartsRecordOf(line, category) ? 1 : 0; });
  return count;
}

std::string GetLinksNameFromCategory(std::string_view bytes, std::string_view category, std::size_t index) {
  return FieldOfCategoryRecord(bytes, category, index, [](const RecordView& r) { return r.name; });
}

std::string GetLinksAddressFromCategory(std::string_view bytes, std::string_view category, std::size_t index) {
  return FieldOfCategoryRecord(bytes, category, index, [](const RecordView& r) { return r.address; });
}

std::string GetLink(std::string_view bytes, std::size_t index) {
  std::string found;
  std::size_t seen = 0;
  ForEachLineAfterDivider(bytes, [&](std::string_view line) {
    if (seen++ < index) return true;
    found = std::string(line);
    return false;
  });
  return found;
}

std::vector<RecordView> RecordViewsAfterDivider(std::string_view bytes) {
  std::vector<RecordView> records;
  records.reserve(bytes.size() / 128);
  bool afterDivider = false;
  // ForEachLineAfterDivider's lines, with one scan of each record line.
  ForEachLine(bytes, [&](std::string_view line) {
    if (!afterDivider) {
      afterDivider = line == kDivider;
    } else if (const auto record = ParseRecordView(line)) {
      records.push_back(*record);
    } else if (HoldsCategoryEnd(line)) {
      records.emplace_back();
    }
  });
  return records;
}

std::vector<Record> RecordsAfterDivider(std::string_view bytes) {
  std::vector<Record> records;
  records.reserve(bytes.size() / 128);
  for (const RecordView& view : RecordViewsAfterDivider(bytes)) records.push_back(ToRecord(view));
  return records;
}

std::string ExplodeLink(std::string_view line, std::string_view key) {
  const auto record = ParseRecordView(line);
  if (!record) return {};
  if (key == "Category") return std::string(record->category);
  if (key == "Name") return std::string(record->name);
  if (key == "Address") return std::string(record->address);
  if (key == "Description") return std::string(record->description);
  if (key == "LstVisit") return std::string(record->lastVisit);
  if (key == "AddDate") return std::string(record->addDate);
  return {};
}

}  // namespace linkshelf
