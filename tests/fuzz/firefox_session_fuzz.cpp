// Firefox's session text on arbitrary bytes: the JSON walk and the mozLz4
// header. Whatever the text, the walk ends with pages or a reason, never both,
// and reads the same text the same way twice.
#include <cstdint>
#include <string>

#include "desktop/FirefoxSession.h"
#include "fuzz/FuzzSupport.h"

using namespace linkshelf;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const OpenPagesResult first = firefox::SelectedTabs(text);
  fuzz::Check(first.pages.empty() || first.error.empty(), "pages and an error at once");
  const OpenPagesResult again = firefox::SelectedTabs(text);
  fuzz::Check(again.error == first.error && again.pages.size() == first.pages.size(), "a second read differs");
  for (std::size_t i = 0; i < first.pages.size(); ++i)
    fuzz::Check(again.pages[i].url == first.pages[i].url && again.pages[i].title == first.pages[i].title,
                "a second read differs");

  std::string error;
  const auto block = firefox::SplitMozLz4(text, error);
  fuzz::Check(block.has_value() == error.empty(), "a header both taken and refused");
  if (block) {
    fuzz::Check(block->decompressedSize <= firefox::kMaxSessionBytes, "a size beyond the limit believed");
    fuzz::Check(block->decompressedSize <= (block->compressed.size() + 1) * firefox::kMaxLz4Ratio,
                "a size the block cannot hold believed");
  }
  return 0;
}
