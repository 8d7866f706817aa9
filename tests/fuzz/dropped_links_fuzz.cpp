// Any bytes as the "text/uri-list", "text/x-moz-url" and "_NETSCAPE_URL" of a drop:
// the parsers must not crash; every link is an http(s) address in UTF-8
// without control characters, with a title of the same kind; every file is
// an absolute path without NUL or control characters.
// By hand: clang++-14 -std=c++20 -fsanitize=fuzzer,address,undefined -Isrc this file
// src/exchange/DroppedLinks.cpp src/exchange/InternetShortcut.cpp src/store/Text.cpp
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "exchange/DroppedLinks.h"
#include "exchange/InternetShortcut.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

void CheckItems(const linkshelf::DroppedItems& items) {
  for (const linkshelf::DroppedLink& link : items.links) {
    std::string scheme = link.address.substr(0, link.address.find(':'));
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    Require((scheme == "http" || scheme == "https") && link.address.size() > 8);
    Require(linkshelf::IsValidUtf8(link.address) && linkshelf::IsValidUtf8(link.title));
    Require(!linkshelf::HasControlCharacter(link.address) && !linkshelf::HasControlCharacter(link.title));
    Require(!link.title.empty());
  }
  for (const auto& file : items.files) {
    const std::string& path = file.native();
    Require(!path.empty() && path.front() == '/');
    Require(path.find('\0') == std::string::npos && !linkshelf::HasControlCharacter(path));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckItems(linkshelf::ParseUriList(bytes));
  linkshelf::DroppedItems moz;
  moz.links = linkshelf::ParseMozUrl(bytes);
  CheckItems(moz);
  moz.links = linkshelf::ParseNetscapeUrl(bytes);
  CheckItems(moz);
  CheckItems(linkshelf::ParseDrop(bytes, bytes, bytes));
  return 0;
}
