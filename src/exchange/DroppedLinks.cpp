/*
 * Turns the raw bytes of a drop into local files and web links. ParseUriList sorts its lines one
 * by one into files, links and ignored entries. The two formats that carry titles are first
 * brought to UTF-8, each in its own way, and then share ParseLinkPairs, which leaves out pairs
 * without a web address. ParseDrop puts the results together, preferring links with titles. No
 * state is kept between calls, and an entry that cannot be used does not stop the rest.
 */
#include "exchange/DroppedLinks.h"

#include <cstdint>

#include "exchange/InternetShortcut.h"
#include "store/TextEncoding.h"

namespace linkshelf {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Only `s` is lowered, and only its ASCII letters, so `prefix` must be given in lower case.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

bool IsWebAddress(std::string_view address) {
  return (StartsWithNoCase(address, "http://") || StartsWithNoCase(address, "https://")) && address.size() > 8 &&
         !HasControlCharacter(address);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// %XX escapes decoded; a "%" not followed by two hex digits stays as it is.
std::string PercentDecode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Both digits must lie inside the text: "%2" at the end stays as it is. Decoded text is not
    // decoded again, so "%2541" gives "%41".
    if (s[i] == '%' && i + 2 < s.size()) {
      const int hi = HexValue(s[i + 1]);
      const int lo = HexValue(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

// The local path of a file: address, or empty when it names none of this
// machine's files.
std::string LocalPath(std::string_view address) {
  std::string_view rest = address.substr(5);  // after "file:"
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const std::size_t slash = rest.find('/');
    // A host with no path after it names no file.
    if (slash == std::string_view::npos) return {};
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && !(host.size() == 9 && StartsWithNoCase(host, "localhost"))) return {};
    rest.remove_prefix(slash);
  }
  if (!rest.starts_with('/')) return {};
  // Neither a query nor a fragment belongs to a path.
  rest = rest.substr(0, rest.find_first_of("?#"));
  // Decoded only after the cut at "?" or "#", so that an escaped %23 or %3F remains part of the
  // file's name. The checks come after decoding because an escape such as %00 or %0A shows its
  // control character only then.
  std::string path = PercentDecode(rest);
  if (path.find('\0') != std::string::npos || HasControlCharacter(path)) return {};
  return path;
}

// UTF-16 to UTF-8; lone surrogates and an odd last byte become U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes) {
  // Little-endian unless a byte-order mark says otherwise; the mark itself is removed so that it
  // does not become part of the first address.
  bool bigEndian = false;
  if (bytes.size() >= 2) {
    const auto b0 = static_cast<unsigned char>(bytes[0]), b1 = static_cast<unsigned char>(bytes[1]);
    if (b0 == 0xFF && b1 == 0xFE) {
      bytes.remove_prefix(2);
    } else if (b0 == 0xFE && b1 == 0xFF) {
      bigEndian = true;
      bytes.remove_prefix(2);
    }
  }
  return DecodeUtf16ToUtf8(bytes, bigEndian);
}

}  // namespace

DroppedItems ParseUriList(std::string_view text) {
  DroppedItems items;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = Trim(text.substr(start, end - start));
    // After the last line this is text.size() + 1, which ends the loop; an empty text gives one
    // empty line, which is skipped.
    start = end + 1;
    if (line.empty() || line.front() == '#') continue;
    if (StartsWithNoCase(line, "file:")) {
      std::string path = LocalPath(line);
      if (path.empty()) {
        items.ignored.emplace_back(line);
      } else {
        items.files.emplace_back(std::move(path));
      }
    } else if (std::string address = BytesToUtf8(line); IsWebAddress(address)) {
      // The list is meant to be ASCII; stray bytes are read as the shortcut
      // names are, and checked for controls as read.
      items.links.push_back({address, address});
    } else {
      items.ignored.emplace_back(line);
    }
  }
  return items;
}

namespace {

// Lines are split without dropping empty ones: an empty title must keep its place, or every later
// address would be read as a title.
std::vector<DroppedLink> ParseLinkPairs(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    start = end + 1;
  }
  std::vector<DroppedLink> links;
  for (std::size_t i = 0; i < lines.size(); i += 2) {
    // A NUL ends the text some programs send.
    std::string address(Trim(lines[i].substr(0, lines[i].find('\0'))));
    // The step of two passes over the title as well, so the pairs after a refused address stay
    // aligned.
    if (!IsWebAddress(address)) continue;
    // An address on the last line has no title line, and then stands for its own title, as it does
    // for a blank one.
    std::string title = i + 1 < lines.size() ? lines[i + 1].substr(0, lines[i + 1].find('\0')) : std::string();
    title = std::string(Trim(BlankControls(title)));
    if (title.empty()) title = address;
    links.push_back({std::move(address), std::move(title)});
  }
  return links;
}

}  // namespace

std::vector<DroppedLink> ParseMozUrl(std::string_view utf16Bytes) { return ParseLinkPairs(Utf16ToUtf8(utf16Bytes)); }

std::vector<DroppedLink> ParseNetscapeUrl(std::string_view bytes) { return ParseLinkPairs(BytesToUtf8(bytes)); }

DroppedItems ParseDrop(std::string_view uriList, std::string_view mozUrlUtf16, std::string_view netscapeUrl) {
  DroppedItems items = ParseUriList(uriList);
  std::vector<DroppedLink> titled = ParseMozUrl(mozUrlUtf16);
  if (titled.empty()) titled = ParseNetscapeUrl(netscapeUrl);
  // The titled links replace those of the uri-list instead of joining them, so a page offered in
  // both formats is not added twice. Files and ignored entries stay as the uri-list gave them.
  if (!titled.empty()) items.links = std::move(titled);
  return items;
}

}  // namespace linkshelf
