#include "store/AddressKey.h"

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
template <class Out>
void AppendEscapesNormalised(Out& out, std::string_view text, bool lowerCase) {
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
  for (const char c : scheme) out.push_back(Lower(c));
  out.push_back(':');
  std::string_view rest = address.substr(colon + 1);
  // mailto:, javascript:, place: and the like have no host to fold
  if (!rest.starts_with("//")) return out.append(rest);
  rest.remove_prefix(2);
  const std::size_t authorityEnd = rest.find_first_of("/?#");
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

// FNV-1a over the bytes of the normal form, as they would be written.
struct HashOut {
  std::uint64_t hash = 14695981039346656037ull;
  void push_back(char c) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  void append(std::string_view s) {
    for (const char c : s) push_back(c);
  }
};

}  // namespace

std::string AddressKey(std::string_view address) {
  StringOut out;
  out.text.reserve(address.size() + 1);
  Normalise(out, address);
  return std::move(out.text);
}

std::uint64_t AddressHash(std::string_view address) {
  HashOut out;
  Normalise(out, address);
  return out.hash;
}

}  // namespace linkshelf
