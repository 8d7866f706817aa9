// Fuzz target of the browser bookmark file reader: any bytes must be read
// without a crash, a hang or a sanitizer report, and everything read must be
// text a data-file record can be built from.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "exchange/Charset.h"
#include "exchange/NetscapeReader.h"

namespace {

bool IsCleanText(std::string_view text) {
  if (!linkshelf::charset::IsValidUtf8(text)) return false;
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const linkshelf::NetscapeImport result = linkshelf::ReadNetscapeBookmarks(bytes);
  for (const auto& b : result.bookmarks) {
    if (b.name.empty() || b.address.empty()) __builtin_trap();
    if (!IsCleanText(b.category) || !IsCleanText(b.name) || !IsCleanText(b.address)) __builtin_trap();
    if (b.category.size() > linkshelf::kMaxFolderNameBytes) __builtin_trap();
    for (const char c : b.addDate)
      if (c < '0' || c > '9') __builtin_trap();
  }
  if (!IsCleanText(result.rootCategory) || result.rootCategory.empty()) __builtin_trap();
  for (const auto& folder : result.folders)
    if (folder.empty() || !IsCleanText(folder)) __builtin_trap();
  return 0;
}
