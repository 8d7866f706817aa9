#include "exchange/TextArena.h"

#include <algorithm>
#include <cstring>

namespace linkshelf {

std::string_view TextArena::Keep(std::string_view text) {
  if (text.empty()) return {};
  if (capacity_ - used_ < text.size()) {
    // A text larger than a block gets a block of its own size.
    capacity_ = std::max(kBlockBytes, text.size());
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(capacity_));
    used_ = 0;
  }
  char* at = blocks_.back().get() + used_;
  std::memcpy(at, text.data(), text.size());
  used_ += text.size();
  return {at, text.size()};
}

}  // namespace linkshelf
