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

void TextArena::Adopt(std::unique_ptr<char[]> block) {
  // In front, so that the last block, the one with room, stays last.
  blocks_.insert(blocks_.begin(), std::move(block));
}

void TextArena::Take(TextArena&& other) {
  for (auto& block : other.blocks_) Adopt(std::move(block));
  other.blocks_.clear();
  other.used_ = other.capacity_ = 0;
}

}  // namespace linkshelf
