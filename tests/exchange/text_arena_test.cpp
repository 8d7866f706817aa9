#include <gtest/gtest.h>

#include <cstring>
#include <memory>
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

// Blocks taken from elsewhere (another arena's, a document's) are held as
// they are: texts kept afterwards never go into them.
TEST(TextArena, TakenBlocksAreNeverWrittenInto) {
  TextArena arena;
  const std::string_view first = arena.Keep("first");
  TextArena other;
  const std::string_view theirs = other.Keep("theirs");
  arena.Take(std::move(other));
  auto block = std::make_unique<char[]>(8);
  std::memcpy(block.get(), "document", 8);
  const std::string_view document(block.get(), 8);
  arena.Adopt(std::move(block));
  std::vector<std::string_view> later;
  for (int i = 0; i < 100; ++i) later.push_back(arena.Keep("later text " + std::to_string(i)));
  EXPECT_EQ(first, "first");
  EXPECT_EQ(theirs, "theirs");
  EXPECT_EQ(document, "document");
  for (int i = 0; i < 100; ++i) EXPECT_EQ(later[i], "later text " + std::to_string(i));
}

}  // namespace
}  // namespace linkshelf
