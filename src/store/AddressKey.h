#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// When two stored addresses name the same page: they compare after the
// standard URL normalisation (RFC 3986, section 6.2.2), so that
// "HTTP://Example.COM:80" and "http://example.com/" are one address. The
// stored text itself is never changed by the comparison.
namespace linkshelf {

// The address in normal form: scheme and host in lower case, the scheme's
// default port dropped, an empty path written as "/", escapes of unreserved
// characters decoded and the hex digits of the others in upper case. Text
// that is not an absolute URL with an authority is only case-folded in its
// scheme.
std::string AddressKey(std::string_view address);

// A hash of AddressKey(address), without building it: addresses with one
// key have one hash (a set of many addresses compares keys only where two
// hashes meet).
std::uint64_t AddressHash(std::string_view address);

// Whether the two have one key: the same text has, two addresses that are
// each their own normal form have only if they are the same text, and only
// the others are put in normal form to be compared.
bool SameAddress(std::string_view a, std::string_view b);

// The characters of the normal form's rules, for the readers that hash
// addresses their own way and must agree with AddressKey.
// The value of a hex digit, -1 for any other character.
constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
// RFC 3986's unreserved characters, whose escapes the normal form decodes.
constexpr bool IsUnreservedInAddress(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace linkshelf
