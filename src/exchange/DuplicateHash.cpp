#include "exchange/DuplicateHash.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "store/AddressKey.h"
#include "store/ProcessorFeatures.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace linkshelf {

namespace {

// Eight lanes, one for each 8-byte word of a 64-byte chunk, each word mixed
// into its own lane by one multiply, so that none waits for another; the
// lanes are scrambled between chunks (so that the chunks' order counts) and
// summed at the end with the length. The last chunk is padded with zeros.
constexpr std::uint64_t kStart[8] = {0x243F6A8885A308D3ull, 0x13198A2E03707344ull, 0xA4093822299F31D0ull,
                                     0x082EFA98EC4E6C89ull, 0x452821E638D01377ull, 0xBE5466CF34E90C6Cull,
                                     0xC0AC29B7C97C50DDull, 0x3F84D5B5B5470917ull};
constexpr std::uint64_t kSecret[8] = {0x9216D5D98979FB1Bull, 0xD1310BA698DFB5ACull, 0x2FFD72DBD01ADFB7ull,
                                      0xB8E1AFED6A267E96ull, 0xBA7C9045F12C7F99ull, 0x24A19947B3916CF7ull,
                                      0x0801F2E2858EFC16ull, 0x636920D871574E69ull};
constexpr std::uint64_t kFinal[8] = {0xA458FEA3F4933D7Eull, 0x0D95748F728EB658ull, 0x718BCD5882154AEEull,
                                     0x7B54A41DC25A59B5ull, 0x9C30D5392AF26013ull, 0xC5D1B023286085F0ull,
                                     0xCA417918B8DB38EFull, 0x8E79DCB0603A180Eull};
constexpr std::uint64_t kScramble = 0x9E3779B97F4A7C15ull;
constexpr std::uint64_t kLength = 0xC2B2AE3D27D4EB4Full;

inline std::uint64_t Low32TimesHigh32(std::uint64_t x) { return (x & 0xFFFFFFFFull) * (x >> 32); }

inline std::uint64_t Avalanche(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xFF51AFD7ED558CCDull;
  x ^= x >> 33;
  x *= 0xC4CEB9FE1A85EC53ull;
  x ^= x >> 33;
  return x;
}

// The hash of the `size` bytes at `p`, followed by a "/" with `slash`.
std::uint64_t HashOf(const char* p, std::size_t size, bool slash) {
  const std::size_t length = size + (slash ? 1 : 0);
  std::uint64_t lanes[8];
  std::memcpy(lanes, kStart, sizeof lanes);
  for (std::size_t at = 0; at < length; at += 64) {
    if (at > 0)
      for (std::uint64_t& lane : lanes) lane = (lane ^ (lane >> 47)) * kScramble;
    unsigned char chunk[64] = {};
    const std::size_t here = at < size ? std::min<std::size_t>(64, size - at) : 0;
    if (here > 0) std::memcpy(chunk, p + at, here);
    if (slash && length - at <= 64) chunk[size - at] = '/';
    for (std::size_t j = 0; j < 8; ++j) {
      std::uint64_t word;
      std::memcpy(&word, chunk + 8 * j, 8);
      lanes[j] += Low32TimesHigh32(word ^ kSecret[j]) + word;
    }
  }
  std::uint64_t sum = length * kLength;
  for (std::size_t j = 0; j < 8; ++j) sum += Low32TimesHigh32(lanes[j] ^ kFinal[j]) + std::rotl(lanes[j], 23);
  return Avalanche(sum);
}

// Whether the normal form changes the "%" at `at` of a path: an escape of an
// unreserved character (decoded) or with a lower-case hex digit (raised).
// A "%" that starts no escape stays as it is.
[[maybe_unused]] bool ChangedEscape(const char* p, std::size_t size, std::size_t at) {
  if (at + 2 >= size) return false;
  const int high = HexDigitValue(p[at + 1]);
  const int low = HexDigitValue(p[at + 2]);
  if (high < 0 || low < 0) return false;
  return (p[at + 1] >= 'a' && p[at + 1] <= 'f') || (p[at + 2] >= 'a' && p[at + 2] <= 'f') ||
         IsUnreservedInAddress(static_cast<char>(high * 16 + low));
}

// Any "%" in `mask` (a bit a byte from `from`) that the normal form changes.
[[maybe_unused]] bool AnyChangedEscape(const char* p, std::size_t size, std::size_t from, std::uint64_t mask) {
  for (; mask != 0; mask &= mask - 1)
    if (ChangedEscape(p, size, from + static_cast<std::size_t>(std::countr_zero(mask)))) return true;
  return false;
}

// Where the host of an address in normal form begins: past "http://" or
// "https://"; 0 for any other.
inline std::size_t WebHostStart(const char* p, std::size_t size) {
  if (size >= 8 && std::memcmp(p, "https://", 8) == 0) return 8;
  if (size >= 7 && std::memcmp(p, "http://", 7) == 0) return 7;
  return 0;
}

#if defined(__x86_64__)

// Where the processor has them (this hash's lanes are one 64-byte
// register): a whole address of up to 64 bytes in one masked load, which
// reads nothing past its end.
#define LINKSHELF_AVX512 __attribute__((target("avx512f,avx512bw,avx512dq,bmi2")))

LINKSHELF_AVX512 inline __mmask64 FirstBytes(std::size_t n) {
  return n >= 64 ? ~__mmask64{0} : static_cast<__mmask64>(_bzhi_u64(~std::uint64_t{0}, static_cast<unsigned>(n)));
}

// As HashOfNormal below, 64 bytes at a time.
LINKSHELF_AVX512 bool HashOfNormal512(const char* p, std::size_t size, std::uint64_t& hash) {
  const std::size_t host = WebHostStart(p, size);
  if (host == 0) return false;
  const auto in = [](__m512i v, char low, char high) LINKSHELF_AVX512 {
    return _mm512_cmple_epu8_mask(_mm512_sub_epi8(v, _mm512_set1_epi8(low)), _mm512_set1_epi8(high - low));
  };
  const __m512i percent = _mm512_set1_epi8('%');
  bool inHost = true;
  __m512i first = _mm512_setzero_si512();
  for (std::size_t at = 0; at < size; at += 64) {
    const __mmask64 valid = FirstBytes(size - at);
    const __m512i v = _mm512_maskz_loadu_epi8(valid, p + at);
    if (at == 0) first = v;
    if (inHost) {
      // The host runs to the first byte that cannot stand in a host in
      // normal form (the rarer ones take the long way), which must be the
      // path's "/".
      const __mmask64 hostBytes = in(v, 'a', 'z') | in(v, '0', '9') | in(v, '-', '.') | _mm512_movepi8_mask(v);
      __mmask64 other = ~hostBytes & valid;
      if (at == 0) other &= ~FirstBytes(host);
      if (other != 0) {
        if (p[at + static_cast<std::size_t>(std::countr_zero(other))] != '/') return false;
        inHost = false;
      }
    }
    if (const __mmask64 escapes = _mm512_mask_cmpeq_epi8_mask(valid, v, percent);
        escapes != 0 && AnyChangedEscape(p, size, at, escapes))
      return false;
  }
  // The host ran to the end: the normal form adds the "/".
  const bool slash = inHost;
  const std::size_t length = size + (slash ? 1 : 0);
  const __m512i secret = _mm512_loadu_si512(kSecret);
  __m512i lanes = _mm512_loadu_si512(kStart);
  for (std::size_t at = 0; at < length; at += 64) {
    __m512i w;
    if (at == 0) {
      w = first;
    } else {
      lanes = _mm512_mullo_epi64(_mm512_xor_si512(lanes, _mm512_srli_epi64(lanes, 47)), _mm512_set1_epi64(kScramble));
      w = _mm512_maskz_loadu_epi8(at < size ? FirstBytes(size - at) : 0, p + at);
    }
    if (slash && length - at <= 64) w = _mm512_mask_set1_epi8(w, __mmask64{1} << (size - at), '/');
    const __m512i x = _mm512_xor_si512(w, secret);
    lanes = _mm512_add_epi64(lanes, _mm512_add_epi64(_mm512_mul_epu32(x, _mm512_srli_epi64(x, 32)), w));
  }
  const __m512i y = _mm512_xor_si512(lanes, _mm512_loadu_si512(kFinal));
  const __m512i mixed = _mm512_add_epi64(_mm512_mul_epu32(y, _mm512_srli_epi64(y, 32)), _mm512_rol_epi64(lanes, 23));
  hash = Avalanche(length * kLength + static_cast<std::uint64_t>(_mm512_reduce_add_epi64(mixed)));
  return true;
}

#endif

#if defined(__SSE2__)

// The first `n` (below 16) bytes kept, the rest cleared.
alignas(16) constexpr unsigned char kKeep[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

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

// The hash of an address that is its own normal form ("http://" or
// "https://", a host in normal form, then a path or nothing, whose escapes
// stay as they are), or is but for the "/" of an empty path: false for any
// other.
bool HashOfNormal(std::string_view address, const char* readable, std::uint64_t& hash) {
  const char* const p = address.data();
  const std::size_t size = address.size();
  const char* const end = p + size;
  const std::size_t host = WebHostStart(p, size);
  if (host == 0) return false;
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
  for (std::size_t i = 0; i < size; i += 16) {
    const __m128i v = Bytes(p + i, end, readable);
    if (const auto escapes = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, percent)));
        escapes != 0 && AnyChangedEscape(p, size, i, escapes))
      return false;
  }
  hash = HashOf(p, size, slash);
  return true;
}

#endif

}  // namespace

std::uint64_t KeyTextHash(std::string_view key) { return HashOf(key.data(), key.size(), false); }

std::uint64_t DuplicateHashNarrow(std::string_view address, const char* readable) {
#if defined(__SSE2__)
  const char* const end = address.data() + address.size();
  std::uint64_t hash = 0;
  if (HashOfNormal(address, readable != nullptr && readable > end ? readable : end, hash)) return hash;
#else
  (void)readable;
#endif
  return KeyTextHash(AddressKey(address));
}

std::uint64_t DuplicateHash(std::string_view address, const char* readable) {
#if defined(__x86_64__)
  static const bool avx512 = HasAvx512Bw() && HasAvx512Dq() && HasBmi2();
  if (avx512) {
    std::uint64_t hash = 0;
    if (HashOfNormal512(address.data(), address.size(), hash)) return hash;
    return KeyTextHash(AddressKey(address));
  }
#endif
  return DuplicateHashNarrow(address, readable);
}

}  // namespace linkshelf
