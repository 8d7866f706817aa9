#include "exchange/Find.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "store/DataFile.h"
#include "store/Record.h"
#include "store/Text.h"

namespace linkshelf {

namespace {

// OR-ing 0x20 folds an ASCII letter to small; other bytes may then compare
// equal by accident, which only costs a closer look.
inline unsigned char Loose(unsigned char c) { return static_cast<unsigned char>(c | 0x20); }

// The first place at or after `from` where `needle` stands in `hay`, ASCII
// letters compared without regard to case. A search that finds nothing
// must look at every byte of a data file of many megabytes, so it tests
// sixteen places at a time for the needle's first and last byte and
// compares the whole needle only where both fit.
std::size_t FindIgnoringCase(std::string_view hay, std::string_view needle, std::size_t from) {
  const std::size_t n = needle.size();
  if (n == 0) return from <= hay.size() ? from : npos;
  if (hay.size() < n || from > hay.size() - n) return npos;
  const std::size_t last = hay.size() - n;  // the last place the needle can start
  const auto* data = reinterpret_cast<const unsigned char*>(hay.data());
  const unsigned char first = Loose(static_cast<unsigned char>(needle.front()));
  const unsigned char lastByte = Loose(static_cast<unsigned char>(needle.back()));
  auto fits = [&](std::size_t i) {
    return Loose(data[i]) == first && Loose(data[i + n - 1]) == lastByte && IEquals(hay.substr(i, n), needle);
  };
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i fold = _mm_set1_epi8(0x20);
  const __m128i wantFirst = _mm_set1_epi8(static_cast<char>(first));
  const __m128i wantLast = _mm_set1_epi8(static_cast<char>(lastByte));
  auto block = [&](std::size_t at) {
    const __m128i a = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at)), fold);
    const __m128i b = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + n - 1)), fold);
    return static_cast<std::uint64_t>(static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, wantFirst), _mm_cmpeq_epi8(b, wantLast)))));
  };
  // Four blocks a step: a step without a candidate, the common case, costs one branch.
  for (; i + 64 <= last + 1; i += 64) {
    std::uint64_t mask = block(i) | block(i + 16) << 16 | block(i + 32) << 32 | block(i + 48) << 48;
    while (mask) {
      const auto bit = static_cast<std::size_t>(__builtin_ctzll(mask));
      if (IEquals(hay.substr(i + bit, n), needle)) return i + bit;
      mask &= mask - 1;
    }
  }
#endif
  for (; i <= last; ++i)
    if (fits(i)) return i;
  return npos;
}

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace

FindEntry::FindEntry(std::string_view name, std::string_view address, std::string_view category,
                     std::string_view lastVisit, bool webSearch)
    : webSearch_(webSearch) {
  text_.reserve(name.size() + address.size() + category.size() + lastVisit.size());
  text_.append(name);
  nameEnd_ = static_cast<std::uint32_t>(text_.size());
  text_.append(address);
  addressEnd_ = static_cast<std::uint32_t>(text_.size());
  text_.append(category);
  categoryEnd_ = static_cast<std::uint32_t>(text_.size());
  text_.append(lastVisit);
}

EngineSettings ReadEngineSettings(Registry& registry) {
  EngineSettings settings;
  auto on = [&](const SettingKey& key) { return ReadSetting(registry, key) == "1"; };
  for (std::size_t i = 0; i < kSearchEngines.size(); ++i) settings.on[i] = on(kSearchEngines[i].switchKey);
  settings.userDefinedOn = on(kUDEngineKey);
  if (settings.userDefinedOn) {
    settings.userTemplate = ReadSetting(registry, kUEngineKey);
    settings.userName = ReadSetting(registry, kUEngineNameKey);
  }
  return settings;
}

std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (Unreserved(c)) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

std::string EngineQuery(const SearchEngine& engine, std::string_view text) {
  std::string address(engine.before);
  address += PercentEncode(text);
  address += engine.after;
  return address;
}

std::optional<std::string> UserDefinedQuery(std::string_view templ, std::string_view text) {
  const std::size_t at = IFind(templ, kSearchPlaceholder);
  if (at == npos) return std::nullopt;
  std::string address(templ.substr(0, at));
  address += PercentEncode(text);
  address += templ.substr(at + kSearchPlaceholder.size());
  return address;
}

BookmarkSearch::BookmarkSearch(std::string_view text) : text_(text) {}

void BookmarkSearch::Restart() {
  inRecords_ = false;
  found_.clear();
}

void BookmarkSearch::Feed(std::string_view lines) {
  // No line holds a CR, so a text with one matches nothing.
  if (text_.empty() || text_.find('\r') != npos) return;
  if (inRecords_) return SearchRecords(lines);
  std::size_t after = npos;
  ForEachLine(lines, [&](std::string_view line) {
    if (line != kDivider) return true;
    after = static_cast<std::size_t>(line.data() - lines.data()) + line.size();
    return false;
  });
  if (after == npos) return;
  inRecords_ = true;
  if (after < lines.size() && lines[after] == '\r') ++after;
  if (after < lines.size() && lines[after] == '\n') ++after;
  SearchRecords(lines.substr(after));
}

// `records` starts at the start of a line.
void BookmarkSearch::SearchRecords(std::string_view records) {
  std::size_t from = 0;
  while (from < records.size()) {
    const std::size_t hit = FindIgnoringCase(records, text_, from);
    if (hit == npos) break;
    // `from` is the start of a line or the CR that ends one, so the CR
    // before the hit is found quickly.
    const std::size_t cr = hit == 0 ? npos : records.rfind('\r', hit - 1);
    std::size_t start = cr == npos ? 0 : cr + 1;
    if (cr != npos && start < records.size() && records[start] == '\n') ++start;
    if (hit < start) {  // the hit began in a CR LF's LF, which ends a line and is no part of it
      from = start;
      continue;
    }
    std::size_t end = records.find('\r', hit);
    if (end == npos) end = records.size();
    const std::string_view line = records.substr(start, end - start);
    // A line that is not a record is listed whole, so that what was found
    // shows; it has no address to open.
    if (const auto record = ParseRecordView(line))
      found_.emplace_back(record->name, record->address, record->category, record->lastVisit);
    else
      found_.emplace_back("", "", line, "");
    from = end;
  }
}

void AppendWebSearches(std::vector<FindEntry>& entries, std::string_view text, const EngineSettings& engines) {
  if (text.empty()) return;
  for (std::size_t i = 0; i < kSearchEngines.size(); ++i) {
    if (!engines.on[i]) continue;
    entries.emplace_back(kSearchEngines[i].listText, EngineQuery(kSearchEngines[i], text), "", "", true);
  }
  if (engines.userDefinedOn) {
    if (auto address = UserDefinedQuery(engines.userTemplate, text))
      entries.emplace_back("Search " + engines.userName, *address, "", "", true);
  }
}

std::vector<FindEntry> FindBookmarks(std::string_view fileBytes, std::string_view text,
                                     const EngineSettings& engines) {
  BookmarkSearch search(text);
  search.Feed(fileBytes);
  std::vector<FindEntry> entries = std::move(search.Found());
  AppendWebSearches(entries, text, engines);
  return entries;
}

FileSearchResult FindBookmarksInFile(const DataFile& file, std::string_view text) {
  BookmarkSearch search(text);
  ReadResult read = file.ReadInPieces(search);
  FileSearchResult result{read.status, std::move(read.error), {}};
  if (read.status == ReadStatus::Ok) result.found = std::move(search.Found());
  return result;
}

}  // namespace linkshelf
