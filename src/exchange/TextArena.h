#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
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
  TextArena(TextArena&&) noexcept = default;
  TextArena& operator=(TextArena&&) noexcept = default;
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
