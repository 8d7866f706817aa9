// Fuzz target of the browser bookmark file reader: any bytes must be read
// without a crash, a hang or a sanitizer report, and everything read must be
// text a data-file record can be built from. A scan parted anywhere, as a
// large file's is, must find what the one scan finds.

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

bool Same(const linkshelf::NetscapeImport& a, const linkshelf::NetscapeImport& b) {
  if (a.rootCategory != b.rootCategory || a.folders != b.folders || a.bookmarks.size() != b.bookmarks.size() ||
      a.skipped.size() != b.skipped.size())
    return false;
  for (std::size_t i = 0; i < a.bookmarks.size(); ++i) {
    const auto& x = a.bookmarks[i];
    const auto& y = b.bookmarks[i];
    if (x.category != y.category || x.name != y.name || x.address != y.address || x.addDate != y.addDate) return false;
  }
  for (std::size_t i = 0; i < a.skipped.size(); ++i) {
    const auto& x = a.skipped[i];
    const auto& y = b.skipped[i];
    if (x.category != y.category || x.name != y.name || x.address != y.address || x.reason != y.reason) return false;
  }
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
  // Parted only where the scan is over the bytes as they stand.
  if (result.encoding == linkshelf::SourceEncoding::Utf8 && linkshelf::charset::IsValidUtf8(bytes) &&
      bytes.substr(0, 3) != "\xEF\xBB\xBF")
    for (std::size_t k = 1; k < 8; ++k)
      if (!Same(linkshelf::ReadNetscapeBookmarksParted(bytes, size * k / 8), result)) __builtin_trap();
  return 0;
}
