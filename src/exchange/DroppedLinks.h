#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// What a drag from another program carries, read from the bytes of its data
// formats: the file manager sends "text/uri-list" with file: addresses, a web
// browser "text/x-moz-url" (UTF-16, address and title on alternate lines)
// and "text/uri-list" with the page's address.
namespace linkshelf {

// A web address dropped as a link, with the title the browser gave it (the
// address itself when it gave none).
struct DroppedLink {
  std::string address;
  std::string title;
  bool operator==(const DroppedLink&) const = default;
};

struct DroppedItems {
  std::vector<std::filesystem::path> files;  // local paths, in the order delivered
  std::vector<DroppedLink> links;            // http: and https: addresses
  std::vector<std::string> ignored;          // entries that are neither, as they stood
  bool empty() const { return files.empty() && links.empty(); }
};

// "text/uri-list" (RFC 2483): one address a line, CR LF or LF, "#" lines
// are comments. file: addresses of this machine (no host, or "localhost")
// become paths with their %XX escapes decoded; http: and https: addresses
// become links named by themselves. Anything else, a file: address of
// another host, or an address holding a control character once decoded,
// is ignored.
DroppedItems ParseUriList(std::string_view text);

// "text/x-moz-url": UTF-16 LE (a byte-order mark of either order is
// honoured), address and title on alternate lines. Only http: and https:
// addresses count; a title is flattened to one line and an empty one is
// replaced by the address.
std::vector<DroppedLink> ParseMozUrl(std::string_view utf16Bytes);

// "_NETSCAPE_URL", which browsers offer beside the other two on X11: the
// same pairs as "text/x-moz-url", in UTF-8 (other bytes read as
// Windows-1252). Qt's X11 drop support hands "text/x-moz-url" out only as
// "text/uri-list", without the title, so this is where a title comes from
// there.
std::vector<DroppedLink> ParseNetscapeUrl(std::string_view bytes);

// The drop as a whole: the titled links of "text/x-moz-url" or else
// "_NETSCAPE_URL" when either gives any, else the uri-list's links; the
// uri-list's files either way.
DroppedItems ParseDrop(std::string_view uriList, std::string_view mozUrlUtf16, std::string_view netscapeUrl = {});

}  // namespace linkshelf
