/*
 * Checks when two spellings count as one address, and that hashing agrees with that comparison. A
 * single table feeds both: each pair goes through SameAddress, then the first address is hashed as
 * written and again after AddressKey. Pairs that are the same must also share a hash, which a hash
 * lookup relies on.
 */
#include "store/AddressKey.h"

#include <gtest/gtest.h>

namespace linkshelf {
namespace {

TEST(AddressKey, SameAddressAfterTheStandardNormalisation) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // A port is dropped only when it is its own scheme's default: 80 goes from http but stays on
  // https. %7E becomes ~, while %2f only has its hex digits raised to %2F, since decoding it would
  // add a path separator. %zz is no valid escape, so its letter case still counts. Scheme and host
  // ignore case; user name, path and query do not.
  const Case cases[] = {
      {"http://example.com/", "http://example.com/", true},
      {"HTTP://Example.COM/", "http://example.com/", true},
      {"http://example.com", "http://example.com/", true},
      {"http://example.com:80/", "http://example.com/", true},
      {"https://example.com:443/a", "https://example.com/a", true},
      {"ftp://example.com:21/", "ftp://example.com/", true},
      {"http://example.com:8080/", "http://example.com/", false},
      {"https://example.com:80/", "https://example.com/", false},
      {"http://example.com/%7Euser", "http://example.com/~user", true},
      {"http://example.com/%41%62", "http://example.com/Ab", true},
      {"http://example.com/a%2fb", "http://example.com/a%2Fb", true},
      {"http://example.com/a%2Fb", "http://example.com/a/b", false},
      {"http://example.com/Path", "http://example.com/path", false},
      {"http://example.com/?q=A", "http://example.com/?q=a", false},
      {"http://example.com?q=1", "http://example.com/?q=1", true},
      {"http://example.com/#top", "http://example.com/", false},
      {"http://User@Example.com/", "http://User@example.com/", true},
      {"http://User@example.com/", "http://user@example.com/", false},
      {"http://[::1]:80/", "http://[::1]/", true},
      {"http://[::1]/", "http://[::2]/", false},
      {"http://example.com/", "https://example.com/", false},
      {"MAILTO:Someone@Example.com", "mailto:Someone@Example.com", true},
      {"javascript:alert(1)", "javascript:alert(1)", true},
      {"not a url", "not a url", true},
      {"not a url", "Not a url", false},
      {"http://example.com/100%", "http://example.com/100%", true},
      {"http://example.com/%zz", "http://example.com/%ZZ", false},
      {"http://example.com/A%7e/Long/Path/Of/Many/Words?q=%41", "http://example.com/A~/Long/Path/Of/Many/Words?q=A",
       true},
      {"http://example.com/Long/Path/Of/Many/Words", "http://example.com/long/path/of/many/words", false},
      {"http://h\xC3\xA9.example/", "http://H\xC3\xA9.example/", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameAddress(c.a, c.b), c.same) << c.a << " vs " << c.b;
    // The hash is the normal form's, whether the address is already in it
    // (the quick path) or not.
    EXPECT_EQ(AddressHash(c.a), AddressHash(AddressKey(c.a))) << c.a;
    // Different addresses may share a hash by chance, so unequal pairs promise nothing about
    // theirs and stop here.
    if (!c.same) continue;
    EXPECT_EQ(AddressHash(c.a), AddressHash(c.b)) << c.a << " vs " << c.b;
  }
}

}  // namespace
}  // namespace linkshelf
