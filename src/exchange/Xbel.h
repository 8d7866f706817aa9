#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/NetscapeReader.h"
#include "store/Record.h"

// XBEL 1.0, the bookmark exchange format of the Linux desktop (KDE's
// bookmark editor and Konqueror keep their bookmarks in it). Read and written
// with libxml2: a C library the core may link (Qt's XML classes would need the
// Qt side), it both parses and writes, refuses network access, caps nesting
// depth and entity expansion, and xmllint, which checks the written files
// against the DTD, is the same project's.
namespace linkshelf {

struct XbelImport {
  // Category, name, address, description, last visit and addition date; in
  // document order. The dates are the `visited` and `added` attributes' days
  // as YYYY-MM-DD, empty when missing or not an ISO 8601 date.
  std::vector<Record> bookmarks;
  // Bookmarks without an address, separators and aliases.
  std::vector<SkippedBookmark> skipped;
  // Why the document could not be read ("not well-formed XML: ... (line
  // 3)"), empty when it could. A document that is not XML, or not XBEL,
  // gives no bookmarks at all: half of a damaged file is not imported.
  std::string error;
};

inline constexpr std::string_view kSkippedSeparator = "a separator, which a category cannot hold";
inline constexpr std::string_view kSkippedAlias = "an alias: the bookmark it names is imported where it stands";
inline constexpr std::string_view kNotXbel = "the file is not an XBEL document (its root element is not <xbel>)";

// Reads an XBEL document. Folders map to categories by the innermost folder
// with a title, as the HTML import maps them; bookmarks outside every folder
// take the document's <title>, else kDefaultRootCategory. A bookmark without
// a title takes its address as its name. Names and descriptions have control
// characters dropped and white space runs made one blank; addresses have tabs
// and line breaks removed and blanks at both ends trimmed. What KDE and
// others keep in <info><metadata> is passed over.
XbelImport ReadXbel(std::string_view bytes);

// Writes the records as an XBEL 1.0 document (UTF-8, with the DOCTYPE of
// the XBEL 1.0 DTD): one <folder> per category of `categories` (data-file
// order, each once, ASCII letter case ignored), each holding its records in
// data-file order with their title, description, and `added`/`visited` when
// those are ISO dates. Records of no listed category are not written. Bytes
// XML cannot hold (C0 controls, invalid UTF-8) are left out.
std::string WriteXbel(std::span<const std::string> categories, std::span<const RecordView> records);

}  // namespace linkshelf
