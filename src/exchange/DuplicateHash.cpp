#include "exchange/DuplicateHash.h"

#include <bit>
#include <cstring>
#include <string>

#include "store/AddressKey.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace linkshelf {

namespace {

// Two lanes, the even words of the bytes in one and the odd in the other,
// so that two multiplies are under way at once; the last words are padded
// with zeros, and the length is mixed in at the end.
constexpr std::uint64_t kEven = 0x243F6A8885A308D3ull;
constexpr std::uint64_t kOdd = 0x13198A2E03707344ull;

inline std::uint64_t Step(std::uint64_t hash, std::uint64_t word) {
  return std::rotl((hash ^ word) * 0x9E3779B97F4A7C15ull, 29);
}

inline std::uint64_t Join(std::uint64_t even, std::uint64_t odd, std::uint64_t length) {
  std::uint64_t x = even ^ std::rotl(odd, 31) ^ length;
  x ^= x >> 33;
  x *= 0xFF51AFD7ED558CCDull;
  x ^= x >> 33;
  x *= 0xC4CEB9FE1A85EC53ull;
  x ^= x >> 33;
  return x;
}

#if defined(__SSE2__)

// The first `n` (below 16) bytes kept, the rest cleared.
alignas(16) constexpr unsigned char kKeep[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
// A "/" at byte `n` (below 16).
alignas(16) constexpr unsigned char kSlash[32] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '/'};

inline __m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }

// The sixteen bytes at `p`, those at or past `end` as zeros; nothing at or
// past `readable` (at or past `end`) is read.
inline __m128i Bytes(const char* p, const char* end, const char* readable) {
  if (readable - p >= 16) {
    const __m128i bytes = Load(p);
    return end - p >= 16 ? bytes : _mm_and_si128(bytes, Load(kKeep + 16 - (end - p)));
  }
  alignas(16) char copy[16] = {};
  std::memcpy(copy, p, static_cast<std::size_t>(end - p));
  return Load(copy);
}

// A bit for each byte that may stand in a host already in normal form:
// lower-case letters, digits, "-", "." and the bytes of UTF-8 sequences.
// (The other characters a host may hold are rare enough to take the long
// way.)
inline unsigned HostBytes(__m128i v) {
  const auto within = [v](char low, char high) {
    return _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(low - 1))),
                         _mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(high + 1))));
  };
  const __m128i ascii = _mm_or_si128(_mm_or_si128(within('a', 'z'), within('0', '9')), within('-', '.'));
  return static_cast<unsigned>(_mm_movemask_epi8(ascii) | _mm_movemask_epi8(v));
}

// Whether the normal form changes the "%" at `at` of a path: an escape of an
// unreserved character (decoded) or with a lower-case hex digit (raised).
// A "%" that starts no escape stays as it is.
bool ChangedEscape(const char* p, std::size_t size, std::size_t at) {
  if (at + 2 >= size) return false;
  const int high = HexDigitValue(p[at + 1]);
  const int low = HexDigitValue(p[at + 2]);
  if (high < 0 || low < 0) return false;
  return (p[at + 1] >= 'a' && p[at + 1] <= 'f') || (p[at + 2] >= 'a' && p[at + 2] <= 'f') ||
         IsUnreservedInAddress(static_cast<char>(high * 16 + low));
}

// Any "%" in `mask` (a bit a byte from `from`) that the normal form changes.
bool AnyChangedEscape(const char* p, std::size_t size, std::size_t from, unsigned mask) {
  for (; mask != 0; mask &= mask - 1)
    if (ChangedEscape(p, size, from + static_cast<std::size_t>(std::countr_zero(mask)))) return true;
  return false;
}

// The hash of an address that is its own normal form ("http://" or
// "https://", a host in normal form, then a path or nothing, whose escapes
// stay as they are), or is but for the "/" of an empty path: false for any
// other.
bool HashOfNormal(std::string_view address, const char* readable, std::uint64_t& hash) {
  const char* const p = address.data();
  const std::size_t size = address.size();
  const char* const end = p + size;
  std::size_t host = 0;
  if (size >= 8 && std::memcmp(p, "https://", 8) == 0) {
    host = 8;
  } else if (size >= 7 && std::memcmp(p, "http://", 7) == 0) {
    host = 7;
  } else {
    return false;
  }
  // The host runs to the first byte that cannot stand in it (the zeros past
  // the end cannot); that must be the path's "/", or the end.
  std::size_t path = host;
  for (;; path += 16) {
    if (path >= size) {
      path = size;
      break;
    }
    const unsigned other = ~HostBytes(Bytes(p + path, end, readable)) & 0xFFFFu;
    if (other != 0) {
      path += static_cast<std::size_t>(std::countr_zero(other));
      break;
    }
  }
  if (path > size) path = size;
  const bool slash = path == size;
  if (!slash && p[path] != '/') return false;

  const __m128i percent = _mm_set1_epi8('%');
  std::uint64_t even = kEven, odd = kOdd;
  std::size_t i = 0;
  for (; i + 16 <= size; i += 16) {
    const __m128i v = Load(p + i);
    if (const auto escapes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, percent)));
        escapes != 0 && AnyChangedEscape(p, size, i, escapes))
      return false;
    even = Step(even, static_cast<std::uint64_t>(_mm_cvtsi128_si64(v)));
    odd = Step(odd, static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v))));
  }
  const std::size_t left = size - i;
  __m128i v = Bytes(p + i, end, readable);
  if (const auto escapes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, percent)));
      escapes != 0 && AnyChangedEscape(p, size, i, escapes))
    return false;
  if (slash) v = _mm_or_si128(v, Load(kSlash + 16 - left));
  const std::size_t last = left + (slash ? 1 : 0);
  if (last > 0) even = Step(even, static_cast<std::uint64_t>(_mm_cvtsi128_si64(v)));
  if (last > 8) odd = Step(odd, static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v))));
  hash = Join(even, odd, size + (slash ? 1 : 0));
  return true;
}

#endif

}  // namespace

std::uint64_t KeyTextHash(std::string_view key) {
  const char* const p = key.data();
  const std::size_t size = key.size();
  std::uint64_t even = kEven, odd = kOdd;
  std::size_t i = 0;
  for (; i + 16 <= size; i += 16) {
    std::uint64_t w[2];
    std::memcpy(w, p + i, 16);
    even = Step(even, w[0]);
    odd = Step(odd, w[1]);
  }
  if (const std::size_t left = size - i; left > 0) {
    std::uint64_t w[2] = {0, 0};
    std::memcpy(w, p + i, left);
    even = Step(even, w[0]);
    if (left > 8) odd = Step(odd, w[1]);
  }
  return Join(even, odd, size);
}

std::uint64_t DuplicateHash(std::string_view address, const char* readable) {
#if defined(__SSE2__)
  const char* const end = address.data() + address.size();
  std::uint64_t hash = 0;
  if (HashOfNormal(address, readable != nullptr && readable > end ? readable : end, hash)) return hash;
#else
  (void)readable;
#endif
  return KeyTextHash(AddressKey(address));
}

}  // namespace linkshelf
