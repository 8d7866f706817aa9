#include "store/AddressKey.h"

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
// in upper case; a '%' that starts no escape stays as it is.
void AppendEscapesNormalised(std::string& out, std::string_view text, bool lowerCase) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      const char decoded = static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      if (IsUnreserved(decoded)) {
        out.push_back(lowerCase ? Lower(decoded) : decoded);
      } else {
        out.push_back('%');
        out.push_back(Upper(text[i + 1]));
        out.push_back(Upper(text[i + 2]));
      }
      i += 2;
    } else {
      out.push_back(lowerCase ? Lower(c) : c);
    }
  }
}

std::string_view DefaultPort(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return "80";
  if (scheme == "https" || scheme == "wss") return "443";
  if (scheme == "ftp") return "21";
  return {};
}

bool IsSchemeChar(char c, bool first) {
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return first ? letter : letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

}  // namespace

std::string AddressKey(std::string_view address) {
  const std::size_t colon = address.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::string(address);
  for (std::size_t i = 0; i < colon; ++i)
    if (!IsSchemeChar(address[i], i == 0)) return std::string(address);
  std::string scheme;
  for (std::size_t i = 0; i < colon; ++i) scheme.push_back(Lower(address[i]));
  std::string_view rest = address.substr(colon + 1);
  std::string key = scheme + ":";
  if (!rest.starts_with("//")) {
    key.append(rest);  // mailto:, javascript:, place: and the like have no host to fold
    return key;
  }
  rest.remove_prefix(2);
  const std::size_t authorityEnd = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authorityEnd);
  std::string_view tail = authorityEnd == std::string_view::npos ? std::string_view{} : rest.substr(authorityEnd);

  key += "//";
  // User information keeps its case; the host and port follow it.
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    AppendEscapesNormalised(key, authority.substr(0, at + 1), false);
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
  AppendEscapesNormalised(key, host, true);
  if (!port.empty() && port != DefaultPort(scheme)) {
    key.push_back(':');
    key.append(port);
  }
  if (tail.empty() || tail.front() != '/') key.push_back('/');
  AppendEscapesNormalised(key, tail, false);
  return key;
}

}  // namespace linkshelf
