#include "exchange/NetscapeWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "exchange/HtmlEntities.h"
#include "store/Text.h"

namespace linkshelf {

namespace {

// Category names compared as the data file's readers compare them: ASCII
// letters without regard to case. No folded copy of each record's category.
struct FoldedHash {
  // Setting bit 5 of every byte lower-cases the letters; other bytes that it
  // makes alike only share a bucket, FoldedEqual still tells them apart.
  std::size_t operator()(std::string_view s) const {
    constexpr std::uint64_t kCase = 0x2020202020202020ULL;
    std::uint64_t h = s.size() * 0x9E3779B97F4A7C15ULL;
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
      std::uint64_t block;
      std::memcpy(&block, s.data() + i, 8);
      h = (h ^ (block | kCase)) * 0x100000001B3ULL;
      h ^= h >> 29;
    }
    for (; i < s.size(); ++i) h = (h ^ (static_cast<unsigned char>(s[i]) | 0x20u)) * 0x100000001B3ULL;
    return static_cast<std::size_t>(h ^ (h >> 32));
  }
};
struct FoldedEqual {
  bool operator()(std::string_view a, std::string_view b) const { return IEquals(a, b); }
};

constexpr std::size_t kLookAhead = 8;

// Only a hint: compilers without the builtin lose nothing but speed.
inline void PrefetchAddress(const void* at) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(at);
#else
  (void)at;
#endif
}
inline void Prefetch(const ExportRecord& record) {
  PrefetchAddress(record.address.data());
  PrefetchAddress(record.name.data());
}

// The frame browsers write around their own exports, so that every reader
// of the format (browsers, and the managers that only know the browsers'
// shape) finds the folders: a declared charset, "<DT><H3>" headings and
// "<DL><p>" lists, indented by four blanks a level.
constexpr std::string_view kHeader =
    "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"
    "<!-- This is an automatically generated file.\r\n"
    "     It will be read and overwritten.\r\n"
    "     DO NOT EDIT! -->\r\n"
    "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\r\n"
    "<TITLE>Bookmarks</TITLE>\r\n"
    "<H1>Bookmarks</H1>\r\n"
    "<DL><p>\r\n";

constexpr std::string_view kFooter = "</DL><p>\r\n";

}  // namespace

std::string WriteNetscapeBookmarks(std::span<const std::string> categories, std::span<const ExportRecord> records) {
  // Folder of each distinct category name.
  std::unordered_map<std::string_view, std::size_t, FoldedHash, FoldedEqual> folderOf;
  std::vector<std::string_view> folderNames;
  for (const std::string& category : categories) {
    if (category.empty()) continue;
    if (folderOf.emplace(category, folderNames.size()).second) folderNames.push_back(category);
  }
  std::vector<std::vector<std::size_t>> members(folderNames.size());
  std::size_t bytes = kHeader.size() + kFooter.size();
  for (std::size_t i = 0; i < records.size(); ++i) {
    const auto it = folderOf.find(records[i].category);
    if (it == folderOf.end()) continue;
    members[it->second].push_back(i);
    // The tags of a bookmark line are 29 bytes; the rest is room for escapes,
    // so the output is not copied to a bigger buffer half-way through.
    const std::size_t text = records[i].name.size() + records[i].address.size();
    bytes += text + text / 4 + 40;
  }

  std::string out;
  out.reserve(bytes + folderNames.size() * 64);
  out.append(kHeader);
  for (std::size_t f = 0; f < folderNames.size(); ++f) {
    out.append("    <DT><H3>");
    AppendEscapedHtmlText(out, folderNames[f]);
    out.append("</H3>\r\n");
    out.append("    <DL><p>\r\n");
    const std::vector<std::size_t>& list = members[f];
    for (std::size_t k = 0; k < list.size(); ++k) {
      // A category's records lie scattered over a large data file: ask for
      // the texts of one a few places ahead while this one is written.
      if (k + 2 * kLookAhead < list.size()) PrefetchAddress(&records[list[k + 2 * kLookAhead]]);
      if (k + kLookAhead < list.size()) Prefetch(records[list[k + kLookAhead]]);
      const std::size_t i = list[k];
      out.append("        <DT><A HREF=\"");
      AppendEscapedHtmlAddress(out, records[i].address);
      out.append("\">");
      AppendEscapedHtmlText(out, records[i].name);
      out.append("</A>\r\n");
    }
    out.append("    </DL><p>\r\n");
  }
  out.append(kFooter);
  return out;
}

}  // namespace linkshelf
