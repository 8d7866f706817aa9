#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

// Holds the texts of a large import for views to point into: one allocation
// for many texts instead of one each. Texts are copied into blocks that never
// move, so a view stays valid as long as the arena lives, however the arena
// is moved; it cannot be copied, since the copies' views would still point
// into the original.
namespace linkshelf {

class TextArena {
 public:
  TextArena() = default;
  // A moved-from arena is empty, and keeps new texts in blocks of its own.
  TextArena(TextArena&& other) noexcept { *this = std::move(other); }
  TextArena& operator=(TextArena&& other) noexcept {
    blocks_ = std::move(other.blocks_);
    other.blocks_.clear();
    used_ = std::exchange(other.used_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    return *this;
  }
  TextArena(const TextArena&) = delete;
  TextArena& operator=(const TextArena&) = delete;

  // A copy of `text` held here.
  std::string_view Keep(std::string_view text);
  // A block of texts made elsewhere, held here from now on.
  void Adopt(std::unique_ptr<char[]> block);
  // Every text of `other`, held here from now on.
  void Take(TextArena&& other);

 private:
  static constexpr std::size_t kBlockBytes = 1 << 20;
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t used_ = 0;      // of the last block
  std::size_t capacity_ = 0;  // of the last block
};

}  // namespace linkshelf
