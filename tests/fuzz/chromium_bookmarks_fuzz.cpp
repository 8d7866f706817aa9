// Fuzz target of the Chromium-family Bookmarks reader: any bytes must be read
// or refused whole, without a crash, a hang or a sanitizer report.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "exchange/BrowserBookmarks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const linkshelf::BrowserBookmarksRead read = linkshelf::ParseChromiumBookmarks(bytes);
  if (!read.ok && (!read.bookmarks.empty() || read.error.empty())) __builtin_trap();
  for (const auto& b : read.bookmarks) {
    if (b.address.empty() || b.name.empty() || b.addedSeconds < 0) __builtin_trap();
  }
  return 0;
}
