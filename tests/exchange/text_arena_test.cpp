#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "exchange/TextArena.h"

namespace linkshelf {
namespace {

// Views handed out earlier stay valid while later texts fill block after
// block, a text larger than a block included, and after the arena moves.
TEST(TextArena, KeptTextsStayWhereTheyAre) {
  TextArena arena;
  std::vector<std::pair<std::string, std::string_view>> kept;
  for (int i = 0; i < 40000; ++i) {
    std::string text = "text number " + std::to_string(i);
    if (i % 10000 == 0) text.append(2 * 1024 * 1024, 'x');
    kept.emplace_back(text, arena.Keep(text));
  }
  EXPECT_TRUE(arena.Keep("").empty());
  TextArena moved = std::move(arena);
  for (const auto& [text, view] : kept) ASSERT_EQ(view, text);
}

}  // namespace
}  // namespace linkshelf
