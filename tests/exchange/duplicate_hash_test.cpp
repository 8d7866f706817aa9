#include "exchange/DuplicateHash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "store/AddressKey.h"

namespace linkshelf {
namespace {

// The search's hash must be the hash of the address's normal form whichever
// way it is taken: from the address itself (one already in normal form, or
// but for the "/" of an empty path) or from AddressKey.
void ExpectHashOfKey(const std::string& address) {
  const std::uint64_t expected = KeyTextHash(AddressKey(address));
  // Read only up to the address's end...
  EXPECT_EQ(DuplicateHash(address), expected) << address;
  EXPECT_EQ(DuplicateHashNarrow(address), expected) << address;
  // ...and with more of the text after it that may be read, as in a file.
  const std::string line = address + ">Description of it, long enough to fill a block>>>>";
  const std::string_view within = std::string_view(line).substr(0, address.size());
  EXPECT_EQ(DuplicateHash(within, line.data() + line.size()), expected) << address;
  EXPECT_EQ(DuplicateHashNarrow(within, line.data() + line.size()), expected) << address;
}

TEST(DuplicateHash, IsTheHashOfTheAddressKey) {
  const char* const cases[] = {
      "http://example.com/", "HTTP://Example.COM/", "http://example.com", "http://example.com:80/",
      "https://example.com:443/a", "ftp://example.com:21/", "http://example.com:8080/", "http://example.com/%7Euser",
      "http://example.com/%41%62", "http://example.com/a%2fb", "http://example.com/a%2Fb", "http://example.com/Path",
      "http://example.com/?q=A", "http://example.com?q=1", "http://example.com#top", "http://example.com/#top",
      "http://User@Example.com/", "http://user@example.com/", "http://[::1]:80/", "MAILTO:Someone@Example.com",
      "mailto:someone@example.com", "javascript:alert(1)", "not a url", "", ":", "http:", "http:/", "http://",
      "https://", "http:///path", "http://example.com/100%", "http://example.com/%", "http://example.com/%4",
      "http://example.com/%zz", "http://example.com/%4a", "http://example.com/%4A", "http://example.com/%C3%A9",
      "http://example.com/%c3%a9", "http://h\xC3\xA9.example/", "http://H\xC3\xA9.example/", "http://a_b.example/",
      "http://a~b.example", "http://a b/", "http://ex%41mple.com/", "http://example.com:/", "https://a.b-c.d/e",
      // Around the sixteen-byte steps: the host's end and the address's.
      "http://abcdefgh", "http://abcdefghi", "https://abcdefgh", "http://abcdefghijklmnopqrstuvwx",
      "http://abcdefghijklmnopqrstuvwxy", "http://abcdefgh/", "http://abcdefghijklmnopqrstuvw/",
      "http://a.b/%7Ea/then/a/longer/path", "http://a.b/%7ea/then/a/longer/path", "http://a.b/%2F/then/a/longer/path",
      "http://a.example/abcdefghijklmnopqrstuvwxyz%41", "http://a.example/abcdefghijklmnopqrstuv%4", "h",
      "http://a.example/\r"};
  for (const char* address : cases) ExpectHashOfKey(address);
  ExpectHashOfKey(std::string("http://a.exam\0ple/x", 19));
  // Around the 64-byte blocks: a host that fills the first, an address of
  // exactly one block whose "/" starts the second, and longer ones.
  for (const std::size_t host : {48u, 56u, 57u, 58u, 64u, 120u}) {
    ExpectHashOfKey("http://" + std::string(host, 'h'));
    ExpectHashOfKey("http://" + std::string(host, 'h') + "/Path%7e");
    ExpectHashOfKey("https://h/" + std::string(host, 'p') + "%41");
  }
}

TEST(DuplicateHash, IsTheHashOfTheAddressKeyForRandomAddresses) {
  std::mt19937 random(20240518);
  const auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
  const std::vector<std::string> schemes = {"http://", "https://", "HTTP://", "Https://", "ftp://",
                                            "http:",   "mailto:",  "",        "http:/",   "x-y+z.w://"};
  const std::vector<std::string> hostPieces = {
      "a",   "b",    "z",     "0", "9", "-", ".", "www.", "example", "A", "Z", "_", "~", "%41", "%7e", "\xC3\xA9", ":",
      ":80", ":443", ":8080", "@", "[", "]", "!", "$",    "&",       "'", "(", "*", "+", ",",   ";",   "=",        " "};
  // Hosts already in normal form, most stored addresses' kind, of every length.
  const std::vector<std::string> normalHostPieces = {"a", "b", "z", "0", "9", "-", ".", "www.", "example", "\xC3\xA9"};
  const std::vector<std::string> pathPieces = {"/",   "/a",   "/Path", "b", "%41", "%4a", "%4A", "%2f",
                                               "%2F", "%C3",  "%c3",   "%", "%4",  "%zz", "?",   "?q=A",
                                               "#",   "#Top", "~",     "-", "_",   "."};
  for (int n = 0; n < 20000; ++n) {
    std::string address = pick(schemes);
    const auto& host = n % 2 == 0 ? normalHostPieces : hostPieces;
    for (int i = static_cast<int>(random() % 12); i > 0; --i) address += pick(host);
    for (int i = static_cast<int>(random() % 16); i > 0; --i) address += pick(pathPieces);
    ExpectHashOfKey(address);
    if (::testing::Test::HasFailure()) break;
  }
}

// Keys that a hash of padded words could mix up: ones that differ only by
// trailing zero bytes, or in which 64-byte chunks or words change places,
// each of several lengths around the chunks.
TEST(DuplicateHash, TellsApartKeysOfPaddedAndReorderedChunks) {
  std::vector<std::string> keys = {"", std::string(1, '\0'), std::string(2, '\0'), "a", std::string("a\0", 2), "/"};
  const std::string a(64, 'a'), b = "http://b.example/" + std::string(47, 'b');
  for (const std::string& tail : {std::string(), std::string("x"), std::string(63, 'y')}) {
    keys.push_back(a + b + tail);
    keys.push_back(b + a + tail);
    keys.push_back(a + tail);
    keys.push_back(a + tail + std::string(1, '\0'));
  }
  keys.push_back("http://a.example/12345678abcdefgh");
  keys.push_back("http://a.example/abcdefgh12345678");
  std::mt19937 random(5);
  for (int n = 0; n < 20000; ++n) {
    std::string key = "https://";
    for (std::size_t i = random() % 100; i > 0; --i) key += static_cast<char>('a' + random() % 26);
    keys.push_back(key);
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  std::map<std::uint64_t, std::string> seen;
  for (const std::string& key : keys) {
    const auto [at, added] = seen.emplace(KeyTextHash(key), key);
    EXPECT_TRUE(added) << "\"" << key << "\" and \"" << at->second << "\"";
  }
}

}  // namespace
}  // namespace linkshelf
