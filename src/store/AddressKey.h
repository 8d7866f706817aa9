#pragma once

#include <bit>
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

// The steps of AddressHash over the normal form's bytes, for a reader that
// hashes an address already in normal form its own way and must give the
// same hash: the eight-byte words go in turn to two lanes (even and odd),
// each a multiply and a rotation, joined and mixed at the end with the
// length.
namespace address_hash {
inline constexpr std::uint64_t kEvenSeed = 0x243F6A8885A308D3ull;
inline constexpr std::uint64_t kOddSeed = 0x13198A2E03707344ull;
constexpr std::uint64_t Step(std::uint64_t lane, std::uint64_t word) {
  return std::rotl((lane ^ word) * 0x9E3779B97F4A7C15ull, 29);
}
constexpr std::uint64_t Join(std::uint64_t even, std::uint64_t odd, std::uint64_t length) {
  std::uint64_t x = even ^ std::rotl(odd, 31) ^ length;
  x ^= x >> 33;
  x *= 0xFF51AFD7ED558CCDull;
  x ^= x >> 33;
  x *= 0xC4CEB9FE1A85EC53ull;
  x ^= x >> 33;
  return x;
}
}  // namespace address_hash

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
