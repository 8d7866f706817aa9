/*
 * Checks how dropped data, given as raw bytes, is turned into local file paths, web links and a
 * list of ignored entries. The tests for the URI list and for Mozilla's address and title pairs
 * run tables of inputs through one parser each, and the last test passes several formats to
 * ParseDrop together to pin down which one wins. The UTF-16 helpers build the Mozilla input byte
 * by byte, so the result does not depend on the byte order of the machine running the tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/DroppedLinks.h"

namespace linkshelf {
namespace {

namespace fs = std::filesystem;

// Writes each code unit low byte first. A character beyond the first plane is already two units in
// the input, so U+1F680 (D83D DE80) becomes the bytes 3D D8 80 DE. Lone surrogates and NULs pass
// through unchanged, which the malformed cases rely on.
std::string Utf16Le(const std::u16string& text, bool bom = false) {
  std::string bytes = bom ? std::string("\xFF\xFE", 2) : std::string();
  for (char16_t u : text) {
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  return bytes;
}

// The mark is not optional here: unmarked input is expected to be read as little-endian, so only
// FE FF tells the parser to swap.
std::string Utf16Be(const std::u16string& text) {
  std::string bytes("\xFE\xFF", 2);
  for (char16_t u : text) {
    bytes += static_cast<char>(u >> 8);
    bytes += static_cast<char>(u & 0xFF);
  }
  return bytes;
}

TEST(ParseUriList, TellsLocalFilesFromWebAddressesAndLeavesTheRestOut) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<fs::path> files;
    std::vector<DroppedLink> links;
    // Counts entries that were refused; comments and blank lines do not add to it.
    std::size_t ignored;
  };
  // Escapes are decoded before a path is judged: %20 becomes a space, but %0A and %00 cause the
  // whole entry to be ignored. An escape without two hex digits, such as %zz, is kept as written.
  const std::vector<Case> cases = {
      {"file manager, CR LF",
       "file:///home/me/Favorites/News/Daily.url\r\nfile:///home/me/Fav%20Two\r\n",
       {"/home/me/Favorites/News/Daily.url", "/home/me/Fav Two"},
       {},
       0},
      {"localhost and UTF-8 escapes",
       "file://localhost/tmp/M%C3%BCller%20Caf%C3%A9.url\n",
       {"/tmp/M\xC3\xBCller Caf\xC3\xA9.url"},
       {},
       0},
      {"comments and blank lines", "# from the file manager\r\n\r\nfile:///a\r\n", {"/a"}, {}, 0},
      {"web address named by itself",
       "https://example.org/page?q=1\r\n",
       {},
       {{"https://example.org/page?q=1", "https://example.org/page?q=1"}},
       0},
      {"scheme in capitals",
       "HTTP://EXAMPLE.ORG/\r\nFILE:///b\r\n",
       {"/b"},
       {{"HTTP://EXAMPLE.ORG/", "HTTP://EXAMPLE.ORG/"}},
       0},
      {"another host's file", "file://server/share/x.url\r\n", {}, {}, 1},
      {"an escaped line break or NUL in a path", "file:///a%0Ab\r\nfile:///a%00b\r\n", {}, {}, 2},
      {"other schemes", "ftp://x/\r\njavascript:alert(1)\r\nmailto:a@b\r\n", {}, {}, 3},
      {"a bare scheme is no address", "http://\r\n", {}, {}, 1},
      {"a broken escape stays", "file:///a%2/b%zz\r\n", {"/a%2/b%zz"}, {}, 0},
      {"no final line end", "file:///last", {"/last"}, {}, 0},
  };
  for (const Case& c : cases) {
    // All rows share the same checks, so the label is what identifies the failing row.
    SCOPED_TRACE(c.what);
    const DroppedItems items = ParseUriList(c.text);
    // Vector equality also fixes the order of the entries.
    EXPECT_EQ(items.files, c.files);
    EXPECT_EQ(items.links, c.links);
    EXPECT_EQ(items.ignored.size(), c.ignored);
  }
}

TEST(ParseMozUrl, ReadsAddressAndTitlePairs) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<DroppedLink> links;
  };
  // A control character is treated differently by position: in a title it becomes a space, in an
  // address it drops the link. A missing or blank title falls back to the address.
  const std::vector<Case> cases = {
      {"one link", Utf16Le(u"https://example.org/\nExample Domain"), {{"https://example.org/", "Example Domain"}}},
      {"with a byte-order mark", Utf16Le(u"http://a/\nA", true), {{"http://a/", "A"}}},
      {"big-endian with its mark", Utf16Be(u"http://a/\nA"), {{"http://a/", "A"}}},
      {"two links, CR LF", Utf16Le(u"http://a/\r\nA\r\nhttp://b/\r\nB"), {{"http://a/", "A"}, {"http://b/", "B"}}},
      {"no title", Utf16Le(u"http://a/"), {{"http://a/", "http://a/"}}},
      {"blank title", Utf16Le(u"http://a/\n  "), {{"http://a/", "http://a/"}}},
      {"ends in NUL", Utf16Le(std::u16string(u"http://a/\nA") + u'\0'), {{"http://a/", "A"}}},
      {"a title beyond the first plane",
       Utf16Le(u"http://a/\nParty \U0001F680"),
       {{"http://a/", "Party \xF0\x9F\x9A\x80"}}},
      {"a tab in the title", Utf16Le(u"http://a/\nA\tB"), {{"http://a/", "A B"}}},
      {"a C1 control in the title", Utf16Le(u"http://a/\nA\u0090B"), {{"http://a/", "A B"}}},
      {"a C1 control in the address", Utf16Le(u"http://a/\u0085\nA"), {}},
      {"a lone surrogate",
       Utf16Le(std::u16string(u"http://a/\nA") + char16_t(0xD800)),
       {{"http://a/", "A\xEF\xBF\xBD"}}},
      {"not a web address", Utf16Le(u"javascript:alert(1)\nx\nfile:///etc/passwd\ny"), {}},
      {"an odd byte", std::string("h", 1), {}},
      {"nothing", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ParseMozUrl(c.bytes), c.links);
  }
}

TEST(ParseDrop, TitlesFromTheMozillaFormatWinOverTheBareAddress) {
  // The address arrives in both formats yet must yield one link, not two.
  const DroppedItems both = ParseDrop("https://example.org/\r\n", Utf16Le(u"https://example.org/\nExample"));
  EXPECT_EQ(both.links, (std::vector<DroppedLink>{{"https://example.org/", "Example"}}));
  const DroppedItems uriOnly = ParseDrop("https://example.org/\r\nfile:///x.url\r\n", {});
  EXPECT_EQ(uriOnly.links, (std::vector<DroppedLink>{{"https://example.org/", "https://example.org/"}}));
  EXPECT_EQ(uriOnly.files, std::vector<fs::path>{"/x.url"});
  EXPECT_TRUE(ParseDrop({}, {}).empty());

  // On X11 the title may come only in the Netscape format, UTF-8 or not.
  const DroppedItems netscape = ParseDrop("https://example.org/\r\n", {}, "https://example.org/\nCaf\xE9 menu");
  // E9 followed by a space is not valid UTF-8, so it is read as Windows-1252, giving é, or C3 A9
  // in UTF-8.
  EXPECT_EQ(netscape.links, (std::vector<DroppedLink>{{"https://example.org/", "Caf\xC3\xA9 menu"}}));
  // A byte Windows-1252 leaves undefined is a control character once read.
  EXPECT_EQ(ParseDrop({}, {}, "https://example.org/\nCaf\xE9\x81menu").links,
            (std::vector<DroppedLink>{{"https://example.org/", "Caf\xC3\xA9 menu"}}));
  EXPECT_TRUE(ParseDrop("https://example.org/\x81\xE9\r\n", {}).links.empty());
  // With both titled formats present, the Mozilla one is used alone and the Netscape link is not
  // added.
  EXPECT_EQ(ParseDrop({}, Utf16Le(u"http://m/\nM"), "http://n/\nN").links,
            (std::vector<DroppedLink>{{"http://m/", "M"}}));
}

}  // namespace
}  // namespace linkshelf
