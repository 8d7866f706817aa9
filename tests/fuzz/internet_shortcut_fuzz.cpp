// Any bytes as a shortcut or link file: the readers must not crash, must hand
// out valid UTF-8 without control characters, and what they read must come
// back unchanged through the writer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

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
  return 0;
}
