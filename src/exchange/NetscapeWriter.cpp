#include "exchange/NetscapeWriter.h"

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "exchange/HtmlEntities.h"
#include "store/Text.h"

namespace linkshelf {

namespace {

constexpr std::string_view kHeader =
    "<HTML>\r\n"
    "<HEAD>\r\n"
    "<TITLE>Bookmarks</TITLE>\r\n"
    "<!-- This is an automatically generated file.  It will be read and overwritten.  Do Not Edit! -->\r\n"
    "</HEAD>\r\n"
    "\r\n"
    "<BODY>\r\n"
    "\r\n"
    "<H1>Bookmarks</H1>\r\n"
    "\r\n"
    "<DL>\r\n"
    "\r\n";

constexpr std::string_view kFooter =
    "</DL>\r\n"
    "</BODY>\r\n"
    "</HTML>\r\n";

}  // namespace

std::string WriteNetscapeBookmarks(std::span<const std::string> categories, std::span<const ExportRecord> records) {
  // Folder of each distinct category name, by its folded spelling.
  std::unordered_map<std::string, std::size_t> folderOf;
  std::vector<std::string_view> folderNames;
  for (const std::string& category : categories) {
    if (category.empty()) continue;
    if (folderOf.emplace(LowerAscii(category), folderNames.size()).second) folderNames.push_back(category);
  }
  std::vector<std::vector<std::size_t>> members(folderNames.size());
  std::size_t bytes = kHeader.size() + kFooter.size();
  std::string folded;
  for (std::size_t i = 0; i < records.size(); ++i) {
    folded.assign(records[i].category);
    for (char& c : folded) c = FoldAscii(c);
    const auto it = folderOf.find(folded);
    if (it == folderOf.end()) continue;
    members[it->second].push_back(i);
    bytes += records[i].name.size() + records[i].address.size() + 32;
  }

  std::string out;
  out.reserve(bytes + folderNames.size() * 40);
  out.append(kHeader);
  for (std::size_t f = 0; f < folderNames.size(); ++f) {
    out.append("<H3 FOLDED>");
    AppendEscapedHtmlText(out, folderNames[f]);
    out.append("</H3>\r\n");
    out.append("<DL>\r\n");
    for (const std::size_t i : members[f]) {
      out.append("<DT><A HREF=\"");
      AppendEscapedHtmlAddress(out, records[i].address);
      out.append("\">");
      AppendEscapedHtmlText(out, records[i].name);
      out.append("</A></DT>\r\n");
    }
    out.append("</DL>\r\n");
  }
  out.append(kFooter);
  return out;
}

}  // namespace linkshelf
