// Fuzz target of the XBEL reader: any bytes must be read without a crash, a
// hang or a sanitizer report; a document read with an error gives no
// bookmark, and every bookmark read is one-line UTF-8 with a name and an
// address.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "exchange/Charset.h"
#include "exchange/Xbel.h"

namespace {

bool IsOneLine(std::string_view text) {
  if (!linkshelf::charset::IsValidUtf8(text)) return false;
  for (const char c : text)
    if (c == '\r' || c == '\n' || c == '\0') return false;
  return true;
}

bool IsDay(std::string_view day) { return day.empty() || (day.size() == 10 && day[4] == '-' && day[7] == '-'); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const linkshelf::XbelImport result = linkshelf::ReadXbel(bytes);
  if (!result.error.empty() && (!result.bookmarks.empty() || !result.skipped.empty())) __builtin_trap();
  for (const auto& b : result.bookmarks) {
    if (b.category.empty() || b.name.empty() || b.address.empty()) __builtin_trap();
    if (b.category.size() > linkshelf::kMaxFolderNameBytes) __builtin_trap();
    for (const std::string_view field : {b.category, b.name, b.address, b.description})
      if (!IsOneLine(field)) __builtin_trap();
    if (!IsDay(b.addDate) || !IsDay(b.lastVisit)) __builtin_trap();
  }
  return 0;
}
