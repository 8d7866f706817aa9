// Any bytes as a shortcut or link file: the readers must not crash, must hand
// out valid UTF-8 without control characters, and what they read must come
// back unchanged through the writer. The same bytes as a bookmark name must
// give a file name that stays one component inside its folder.
// By hand: clang++-14 -std=c++20 -fsanitize=fuzzer,address,undefined -Isrc this file
// src/exchange/InternetShortcut.cpp src/exchange/FavoritesExport.cpp src/store/Text.cpp
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "exchange/FavoritesExport.h"
#include "exchange/InternetShortcut.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

void CheckContent(const linkshelf::ShortcutContent& content) {
  if (!content.ok()) {
    Require(!content.problem.empty());
    return;
  }
  Require(linkshelf::IsValidUtf8(content.address));
  Require(!linkshelf::HasControlCharacter(content.address));
  Require(!linkshelf::HasControlCharacter(content.name));
}

void CheckFileName(const std::string& name, std::string_view extension) {
  Require(!name.empty() && name.size() <= linkshelf::kMaxFileNameBytes);
  Require(name.substr(name.size() - extension.size()) == extension);
  Require(name.front() != '.');
  Require(name.find('/') == std::string::npos && name.find('\0') == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Require(linkshelf::IsValidUtf8(linkshelf::DecodeShortcutText(bytes)));
  Require(linkshelf::IsValidUtf8(linkshelf::BytesToUtf8(bytes)));

  const linkshelf::ShortcutContent shortcut = linkshelf::ReadInternetShortcut(bytes);
  CheckContent(shortcut);
  if (shortcut.ok()) {
    const auto written = linkshelf::WriteInternetShortcut(shortcut.address);
    Require(written.has_value());
    Require(linkshelf::InternetShortcutAddress(*written) == shortcut.address);
  }
  CheckContent(linkshelf::ReadDesktopLink(bytes));

  CheckFileName(linkshelf::SafeFileName(bytes), "");
  const std::string text = linkshelf::DecodeShortcutText(bytes);
  const std::string name = linkshelf::SafeFileName(text, ".url");
  CheckFileName(name, ".url");
  Require(linkshelf::IsValidUtf8(name));  // a cut never splits a character
  return 0;
}
