#include "exchange/Find.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "store/DataFile.h"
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
  const unsigned char final = Loose(static_cast<unsigned char>(needle.back()));
  auto fits = [&](std::size_t i) {
    return Loose(data[i]) == first && Loose(data[i + n - 1]) == final && IEquals(hay.substr(i, n), needle);
  };
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i fold = _mm_set1_epi8(0x20);
  const __m128i wantFirst = _mm_set1_epi8(static_cast<char>(first));
  const __m128i wantFinal = _mm_set1_epi8(static_cast<char>(final));
  auto block = [&](std::size_t at) {
    const __m128i a = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at)), fold);
    const __m128i b = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at + n - 1)), fold);
    return static_cast<std::uint64_t>(static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, wantFirst), _mm_cmpeq_epi8(b, wantFinal)))));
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

// The bytes after the divider line, where the record lines stand; empty
// when there is no divider.
std::string_view RecordPart(std::string_view bytes) {
  std::size_t after = npos;
  ForEachLine(bytes, [&](std::string_view line) {
    if (line != kDivider) return true;
    after = static_cast<std::size_t>(line.data() - bytes.data()) + line.size();
    return false;
  });
  if (after == npos) return {};
  if (after < bytes.size() && bytes[after] == '\r') ++after;
  if (after < bytes.size() && bytes[after] == '\n') ++after;
  return bytes.substr(after);
}

// The field from `from` up to the separator; `from` moves past it, or to
// npos when the separator is missing, so every later field is empty.
std::string_view Field(std::string_view line, std::size_t& from, std::string_view separator) {
  if (from == npos || from > line.size()) return {};
  const std::size_t end = line.find(separator, from);
  const std::string_view field = line.substr(from, end == npos ? npos : end - from);
  from = end == npos ? npos : end + separator.size();
  return field;
}

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace

EngineSettings ReadEngineSettings(Registry& registry) {
  EngineSettings settings;
  auto on = [&](std::string_view key) {
    return registry.GetAppSetting(kAppName, kSearchSection, std::string(key)) == "1";
  };
  for (std::size_t i = 0; i < kSearchEngines.size(); ++i) settings.on[i] = on(kSearchEngines[i].switchKey);
  settings.userDefinedOn = on("UDEngine");
  if (settings.userDefinedOn) {
    settings.userTemplate = registry.GetAppSetting(kAppName, kSearchSection, "UEngine");
    settings.userName = registry.GetAppSetting(kAppName, kSearchSection, "UEngineName");
  }
  return settings;
}

RecordFields SplitRecordFields(std::string_view line) {
  RecordFields f;
  std::size_t at = 0;
  f.category = Field(line, at, ">>");
  f.name = Field(line, at, ">");
  f.address = Field(line, at, ">");
  f.description = Field(line, at, ">");
  f.lastVisit = Field(line, at, ">");
  f.addDate = Field(line, at, ">");
  return f;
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

std::vector<FindEntry> FindBookmarks(std::string_view fileBytes, std::string_view text,
                                     const EngineSettings& engines) {
  std::vector<FindEntry> entries;
  if (text.empty()) return entries;

  // No line holds a CR, so a text with one matches nothing.
  const std::string_view records = RecordPart(fileBytes);
  std::size_t from = text.find('\r') == npos ? 0 : records.size();
  while (from < records.size()) {
    const std::size_t hit = FindIgnoringCase(records, text, from);
    if (hit == npos) break;
    // `from` is always the start of a line, so the CR that ends the line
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
    const RecordFields f = SplitRecordFields(records.substr(start, end - start));
    entries.push_back({std::string(f.name), std::string(f.address), std::string(f.category),
                       std::string(f.lastVisit), false});
    from = end;
  }

  for (std::size_t i = 0; i < kSearchEngines.size(); ++i) {
    if (!engines.on[i]) continue;
    entries.push_back({std::string(kSearchEngines[i].listText), EngineQuery(kSearchEngines[i], text), {}, {}, true});
  }
  if (engines.userDefinedOn) {
    if (auto address = UserDefinedQuery(engines.userTemplate, text))
      entries.push_back({"Search " + engines.userName, std::move(*address), {}, {}, true});
  }
  return entries;
}

}  // namespace linkshelf
