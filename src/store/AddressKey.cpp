#include "store/AddressKey.h"

#include <array>
#include <bit>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace linkshelf {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Decodes escapes of unreserved characters and writes the others' hex digits
// in upper case; a '%' that starts no escape stays as it is. The runs
// between escapes go out whole where no case is folded.
// Whether folding the text's case and its escapes would leave it as it is:
// then it goes out whole.
bool HasUpperOrEscape(std::string_view text) {
  for (const char c : text)
    if ((c >= 'A' && c <= 'Z') || c == '%') return true;
  return false;
}

template <class Out>
void AppendEscapesNormalised(Out& out, std::string_view text, bool lowerCase) {
  if (lowerCase && !HasUpperOrEscape(text)) return out.append(text);
  std::size_t from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 && HexDigitValue(text[i + 2]) >= 0) {
      if (!lowerCase) out.append(text.substr(from, i - from));
      const char decoded = static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
      if (IsUnreservedInAddress(decoded)) {
        out.push_back(lowerCase ? Lower(decoded) : decoded);
      } else {
        out.push_back('%');
        out.push_back(Upper(text[i + 1]));
        out.push_back(Upper(text[i + 2]));
      }
      i += 2;
      from = i + 1;
    } else if (lowerCase) {
      out.push_back(Lower(c));
    }
  }
  if (!lowerCase && from < text.size()) out.append(text.substr(from));
}

// The default port of a scheme, given in any letter case.
std::string_view DefaultPort(std::string_view scheme) {
  const auto is = [&](std::string_view name) {
    if (scheme.size() != name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
      if (Lower(scheme[i]) != name[i]) return false;
    return true;
  };
  if (is("http") || is("ws")) return "80";
  if (is("https") || is("wss")) return "443";
  if (is("ftp")) return "21";
  return {};
}

// Where the authority ends: the first "/", "?" or "#" from `from` (npos for
// none). A loop of its own: find_first_of asks memchr once per character.
std::size_t AuthorityEnd(std::string_view text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i)
    if (text[i] == '/' || text[i] == '?' || text[i] == '#') return i;
  return std::string_view::npos;
}

bool IsSchemeChar(char c, bool first) {
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return first ? letter : letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// The normal form, written into `out` (a string, or a hash of it).
template <class Out>
void Normalise(Out& out, std::string_view address) {
  const std::size_t colon = address.find(':');
  if (colon == std::string_view::npos || colon == 0) return out.append(address);
  for (std::size_t i = 0; i < colon; ++i)
    if (!IsSchemeChar(address[i], i == 0)) return out.append(address);
  const std::string_view scheme = address.substr(0, colon);
  if (HasUpperOrEscape(scheme)) {
    for (const char c : scheme) out.push_back(Lower(c));
  } else {
    out.append(scheme);
  }
  out.push_back(':');
  std::string_view rest = address.substr(colon + 1);
  // mailto:, javascript:, place: and the like have no host to fold
  if (!rest.starts_with("//")) return out.append(rest);
  rest.remove_prefix(2);
  const std::size_t authorityEnd = AuthorityEnd(rest, 0);
  std::string_view authority = rest.substr(0, authorityEnd);
  std::string_view tail = authorityEnd == std::string_view::npos ? std::string_view{} : rest.substr(authorityEnd);

  out.append("//");
  // User information keeps its case; the host and port follow it.
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    AppendEscapesNormalised(out, authority.substr(0, at + 1), false);
    authority.remove_prefix(at + 1);
  }
  std::string_view host = authority;
  std::string_view port;
  const std::size_t bracket = authority.rfind(']');
  const std::size_t portColon = authority.rfind(':');
  if (portColon != std::string_view::npos && (bracket == std::string_view::npos || portColon > bracket)) {
    host = authority.substr(0, portColon);
    port = authority.substr(portColon + 1);
  }
  AppendEscapesNormalised(out, host, true);
  if (!port.empty() && port != DefaultPort(scheme)) {
    out.push_back(':');
    out.append(port);
  }
  if (tail.empty() || tail.front() != '/') out.push_back('/');
  AppendEscapesNormalised(out, tail, false);
}

struct StringOut {
  std::string text;
  void push_back(char c) { text.push_back(c); }
  void append(std::string_view s) { text.append(s); }
};

// A hash of the bytes of the normal form as they would be written, eight at
// a time: the same bytes give the same hash however they were handed in.
struct HashOut {
  // Two lanes, the even words in one and the odd in the other, so that two
  // multiplies are under way at once.
  std::uint64_t lanes[2] = {0x243F6A8885A308D3ull, 0x13198A2E03707344ull};
  char buffer[8] = {};
  unsigned filled = 0;  // bytes in `buffer`
  std::uint64_t length = 0;
  std::uint64_t words = 0;

  // One multiply and a rotation a word; the whole mixed at the end.
  static std::uint64_t Step(std::uint64_t hash, std::uint64_t w) {
    return std::rotl((hash ^ w) * 0x9E3779B97F4A7C15ull, 29);
  }
  void Take(const char* bytes) {
    std::uint64_t w;
    std::memcpy(&w, bytes, 8);
    std::uint64_t& lane = lanes[words++ & 1u];
    lane = Step(lane, w);
  }
  static std::uint64_t Mix(std::uint64_t x) {
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53ull;
    x ^= x >> 33;
    return x;
  }
  static std::uint64_t Join(std::uint64_t even, std::uint64_t odd, std::uint64_t length) {
    return Mix(even ^ std::rotl(odd, 31) ^ length);
  }
  void push_back(char c) {
    // `filled` is always below 8; the mask says so to GCC 12, whose
    // optimiser otherwise warns of a write past the buffer.
    buffer[filled & 7u] = c;
    ++length;
    if (++filled == 8) {
      Take(buffer);
      filled = 0;
    }
  }
  void append(std::string_view s) {
    std::size_t i = 0;
    while (filled != 0 && i < s.size()) push_back(s[i++]);
    for (; i + 8 <= s.size(); i += 8) {
      Take(s.data() + i);
      length += 8;
    }
    for (; i < s.size(); ++i) push_back(s[i]);
  }
  std::uint64_t Finish() {
    if (filled != 0) {
      std::memset(buffer + filled, 0, 8 - filled);
      Take(buffer);
    }
    return Join(lanes[0], lanes[1], length);
  }
};

}  // namespace

std::string AddressKey(std::string_view address) {
  StringOut out;
  out.text.reserve(address.size() + 1);
  Normalise(out, address);
  return std::move(out.text);
}

namespace {

// Whether the address begins as its own normal form does: a scheme and host
// in lower case, no user, no port, and a path. The length of that part
// (the whole address when it ends with the host: only its path's "/" is
// missing), or 0 when it does not. "https://" and "http://" are looked for first, as
// nearly every stored address begins so.
std::size_t NormalHeadLength(std::string_view address) {
  // What may stand in a scheme after its first letter (1), and in a host
  // that is already in normal form (2).
  static constexpr auto kClass = [] {
    std::array<unsigned char, 256> c{};
    for (int x = 'a'; x <= 'z'; ++x) c[x] = 1 | 2;
    for (int x = '0'; x <= '9'; ++x) c[x] = 1 | 2;
    for (const char x : {'+', '-', '.'}) c[static_cast<unsigned char>(x)] = 1 | 2;
    for (const char x : {'_', '~', '!', '$', '&', '\'', '(', ')', '*', ',', ';', '='})
      c[static_cast<unsigned char>(x)] = 2;
    for (int x = 0x80; x < 0x100; ++x) c[x] = 2;
    return c;
  }();
  const auto* const p = reinterpret_cast<const unsigned char*>(address.data());
  const std::size_t size = address.size();
  std::size_t i = 0;
  if (size > 8 && std::memcmp(p, "https://", 8) == 0) {
    i = 8;
  } else if (size > 7 && std::memcmp(p, "http://", 7) == 0) {
    i = 7;
  } else {
    if (size == 0 || p[0] < 'a' || p[0] > 'z') return 0;
    for (i = 1; i < size && (kClass[p[i]] & 1) != 0; ++i) {
    }
    if (address.substr(i, 3) != "://") return 0;
    i += 3;
  }
  while (i < size && (kClass[p[i]] & 2) != 0) ++i;
  if (i == size) return size;  // all but the empty path's "/"
  return p[i] == '/' ? i : 0;
}

// The head of an "http://" or "https://" address that its normal form
// leaves as it stands: an authority with no letter in upper case, no user
// ("@"), no port (":") and no escape, ended by the path's "/" (its length)
// or by the end of the address (the whole length: only the empty path's "/"
// is missing); 0 for any other address, which NormalHeadLength looks at.
// Nearly every stored address is such, so its authority is looked at
// sixteen bytes at a time where SSE2 is there.
std::size_t WebHeadLength(std::string_view address) {
  const char* const p = address.data();
  const std::size_t size = address.size();
  std::size_t i;
  if (size > 8 && std::memcmp(p, "https://", 8) == 0) {
    i = 8;
  } else if (size > 7 && std::memcmp(p, "http://", 7) == 0) {
    i = 7;
  } else {
    return NormalHeadLength(address);
  }
#if defined(__SSE2__)
  for (; i + 16 <= size; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const auto is = [&](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
    const __m128i ends = _mm_or_si128(_mm_or_si128(is('/'), is('?')), is('#'));
    // Bytes from 0x80 compare as negative, so they are not upper case.
    const __m128i upper =
        _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('A' - 1)), _mm_cmplt_epi8(v, _mm_set1_epi8('Z' + 1)));
    const __m128i bad = _mm_or_si128(_mm_or_si128(upper, is('%')), _mm_or_si128(is('@'), is(':')));
    const auto endBits = static_cast<unsigned>(_mm_movemask_epi8(ends));
    const auto badBits = static_cast<unsigned>(_mm_movemask_epi8(bad));
    if (endBits != 0) {
      const auto at = static_cast<unsigned>(std::countr_zero(endBits));
      if ((badBits & ((1u << at) - 1)) != 0) return 0;
      return p[i + at] == '/' ? i + at : 0;
    }
    if (badBits != 0) return 0;
  }
#endif
  for (; i < size; ++i) {
    const char c = p[i];
    if (c == '/') return i;
    if (c == '?' || c == '#' || c == '%' || c == '@' || c == ':' || (c >= 'A' && c <= 'Z')) return 0;
  }
  return size;
}

// Whether any of the eight bytes is a "%".
bool HasPercent(std::uint64_t w) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  const std::uint64_t x = w ^ (kOnes * '%');
  return ((x - kOnes) & ~x & (kOnes * 0x80)) != 0;
}

}  // namespace

// Whether the address is its own normal form: its head so (see above), and
// no escape anywhere. Most stored addresses are; the path's case does not
// matter.
bool IsNormalAlready(std::string_view address) {
  const std::size_t head = NormalHeadLength(address);
  return head != 0 && head != address.size() &&
         std::memchr(address.data() + head, '%', address.size() - head) == nullptr;
}

bool SameAddress(std::string_view a, std::string_view b) {
  if (a == b) return true;
  if (IsNormalAlready(a) && IsNormalAlready(b)) return false;
  return AddressKey(a) == AddressKey(b);
}

std::uint64_t AddressHash(std::string_view address) {
  // An address that is its own normal form, or is but for the "/" of an
  // empty path, is hashed as HashOut would take its normal form in, in one
  // pass that also looks for a "%" (which no normal head holds): found, the
  // address is put in normal form after all.
  if (const std::size_t head = WebHeadLength(address); head != 0) {
    const char* const p = address.data();
    const std::size_t size = address.size();
    const bool slash = head == size;
    std::uint64_t even = HashOut{}.lanes[0];
    std::uint64_t odd = HashOut{}.lanes[1];
    bool percent = false;
    std::size_t i = 0;
    for (; i + 16 <= size; i += 16) {
      std::uint64_t w[2];
      std::memcpy(w, p + i, 16);
      percent |= HasPercent(w[0]) || HasPercent(w[1]);
      even = HashOut::Step(even, w[0]);
      odd = HashOut::Step(odd, w[1]);
    }
    // The last up to 16 bytes, with the "/" where it is missing.
    std::uint64_t w[2] = {0, 0};
    const std::size_t left = size - i;
    if (std::endian::native == std::endian::little && size >= 8) {
      // Fixed-size loads that end where the address does, shifted down: a
      // copy of a variable length would be a call of its own.
      std::uint64_t end;
      std::memcpy(&end, p + size - 8, 8);
      if (left > 8) {
        std::memcpy(&w[0], p + i, 8);
        w[1] = end >> (8 * (16 - left));
      } else if (left > 0) {
        w[0] = end >> (8 * (8 - left));
      }
      if (slash) w[left / 8] |= std::uint64_t{'/'} << (8 * (left % 8));
    } else {
      std::memcpy(w, p + i, left);
      if (slash) reinterpret_cast<char*>(w)[left] = '/';
    }
    const std::size_t last = left + (slash ? 1 : 0);
    percent |= HasPercent(w[0]) || HasPercent(w[1]);
    if (last > 0) even = HashOut::Step(even, w[0]);
    if (last > 8) odd = HashOut::Step(odd, w[1]);
    if (!percent) return HashOut::Join(even, odd, size + (slash ? 1 : 0));
  }
  HashOut out;
  Normalise(out, address);
  return out.Finish();
}

}  // namespace linkshelf
