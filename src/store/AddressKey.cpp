#include "store/AddressKey.h"

#include <array>
#include <bit>
#include <cstring>
#include <utility>

namespace linkshelf {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsUnreserved(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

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
    if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      if (!lowerCase) out.append(text.substr(from, i - from));
      const char decoded = static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      if (IsUnreserved(decoded)) {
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
  std::uint64_t hash = 0x243F6A8885A308D3ull;
  char buffer[8] = {};
  unsigned filled = 0;  // bytes in `buffer`
  std::uint64_t length = 0;

  // One multiply and a rotation a word; the whole mixed at the end.
  void Take(const char* bytes) {
    std::uint64_t w;
    std::memcpy(&w, bytes, 8);
    hash = std::rotl((hash ^ w) * 0x9E3779B97F4A7C15ull, 29);
  }
  static std::uint64_t Mix(std::uint64_t x) {
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53ull;
    x ^= x >> 33;
    return x;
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
    return Mix(hash ^ length);
  }
};

}  // namespace

std::string AddressKey(std::string_view address) {
  StringOut out;
  out.text.reserve(address.size() + 1);
  Normalise(out, address);
  return std::move(out.text);
}

// Whether the address is its own normal form: a scheme and host in lower
// case, no port, a path, and no escape anywhere. Most stored addresses are;
// the path's case does not matter, and memchr finds a "%" fast.
bool IsNormalAlready(std::string_view address) {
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
  const auto is = [&](char ch, unsigned char what) { return (kClass[static_cast<unsigned char>(ch)] & what) != 0; };
  if (address.empty() || address[0] < 'a' || address[0] > 'z') return false;
  std::size_t i = 1;
  while (i < address.size() && is(address[i], 1)) ++i;
  if (address.substr(i, 3) != "://") return false;
  for (i += 3; i < address.size() && is(address[i], 2); ++i) {
  }
  return i < address.size() && address[i] == '/' && std::memchr(address.data() + i, '%', address.size() - i) == nullptr;
}

bool SameAddress(std::string_view a, std::string_view b) {
  if (a == b) return true;
  if (IsNormalAlready(a) && IsNormalAlready(b)) return false;
  return AddressKey(a) == AddressKey(b);
}

std::uint64_t AddressHash(std::string_view address) {
  HashOut out;
  if (IsNormalAlready(address)) {
    out.append(address);
  } else {
    Normalise(out, address);
  }
  return out.Finish();
}

}  // namespace linkshelf
