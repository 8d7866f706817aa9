#pragma once

#include <span>
#include <string>
#include <string_view>

// Writes a collection as an HTML bookmark file in the shape browsers write
// theirs (Firefox, Chromium): one folder per category, in the order of the
// data file's category lines, each holding the names and addresses of its
// bookmarks in data-file order. Descriptions and dates are not exported.
namespace linkshelf {

// One bookmark as the export needs it; views the caller keeps alive for the call.
struct ExportRecord {
  std::string_view category;
  std::string_view name;
  std::string_view address;
};

// `categories`: the category names of the data file's category lines, in
// file order. A record belongs to the category whose name equals its own
// regardless of ASCII letter case; records of no listed category are not
// written. Each category is written whole, whatever it holds (commas too),
// and once: a second category line of the same name would only repeat the
// same bookmarks. A category line with an empty name has nothing to export.
// Text is escaped for HTML (& < > " as entities; " in an address as %22) so
// any name reads back as it was. Lines end with CR LF. Linear in the input.
std::string WriteNetscapeBookmarks(std::span<const std::string> categories, std::span<const ExportRecord> records);

// The same export of a data file's text: its category lines as
// CategoryOfLine finds them, its records as ParseRecordHead reads them, the
// lines as ForEachLine gives them. Equal to splitting the text so and
// handing the parts to WriteNetscapeBookmarks, but each record's texts are
// sized for escaping while its line is still in the cache, so the text is
// walked once less.
std::string WriteNetscapeBookmarksOfDataFile(std::string_view bytes);

// The same, the text cut into about `pieces` pieces at line ends however
// small, swept on the shared pool's threads: what a large file takes.
std::string WriteNetscapeBookmarksOfDataFileInPieces(std::string_view bytes, std::size_t pieces);

}  // namespace linkshelf
