/*
 * Pins down the rules of the text helpers: where a line ends, what joining drops, and which
 * letters match regardless of case. Tables of small cases fix the edges. Seeded random texts then
 * hold one routine against another: ForEachLine, JoinedText and JoinLinesInPlace against
 * SplitLines, ForEachLineStartingWith against ForEachLine with IStartsWith, and IFind against a
 * plain loop written in the test. A wrong SplitLines or IStartsWith can therefore make the
 * comparisons misleading, so look at failures in the tables first.
 */
#include "store/Text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace linkshelf {
namespace {

struct SplitCase {
  const char* what;
  // A std::string rather than a C string, so that the last case can hold a NUL; its length of 5
  // counts a, NUL, b, CR and LF.
  std::string bytes;
  std::vector<std::string> lines;
};

// A line end closes the line before it and opens none after it, so "abc\r\n" is one line and empty
// input has none. CR LF counts as one end: "a\r\r\nb" ends a line at the lone CR and again at the
// CR LF, which leaves an empty line between a and b.
TEST(SplitLines, EndsLinesAtCrLfAndLoneCrButNotAtLoneLf) {
  const SplitCase cases[] = {
      {"empty input", "", {}},
      {"one line without end", "abc", {"abc"}},
      {"one line with CR LF", "abc\r\n", {"abc"}},
      {"last line without end", "a\r\nb", {"a", "b"}},
      {"lone CR ends a line", "a\rb", {"a", "b"}},
      {"lone CR at the end", "a\r", {"a"}},
      {"lone LF is a character", "a\nb", {"a\nb"}},
      {"lone LF at the end stays in the line", "a\n", {"a\n"}},
      {"only an LF", "\n", {"\n"}},
      {"LF before CR LF", "a\n\r\nb", {"a\n", "b"}},
      {"CR before CR LF", "a\r\r\nb", {"a", "", "b"}},
      {"LF CR is not CR LF", "a\n\rb", {"a\n", "b"}},
      {"one empty line", "\r\n", {""}},
      {"empty lines between", "a\r\n\r\n\r\nb\r\n", {"a", "", "", "b"}},
      {"empty lines at both ends", "\r\nx\r\n\r\n", {"", "x", ""}},
      {"mixed ends", "a\rb\r\nc\nd", {"a", "b", "c\nd"}},
      {"bytes above 127 are kept", "K\xC3\xA4se\r\n\xE2\x9C\x93", {"K\xC3\xA4se", "\xE2\x9C\x93"}},
      {"NUL is an ordinary byte", std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitLines(c.bytes), c.lines) << c.what;
}

TEST(JoinedText, ConcatenatesWithoutLineEnds) {
  EXPECT_EQ(JoinedText(""), "");
  // Four lines: the empty one adds nothing, the lone CR goes as a line end, and the lone LF stays
  // because it belongs to the last line.
  EXPECT_EQ(JoinedText("News?>>\r\n\r\nLinks-\ra\nb"), "News?>>Links-a\nb");
  EXPECT_EQ(JoinedText("Search?>>\r\nLinks-\r\nSearch>>F>A1>>>1/1/99>>>>\r\n"),
            "Search?>>Links-Search>>F>A1>>>1/1/99>>>>");
}

// Shared by two tests: for IStartsWith, `a` is the text, `b` the prefix, and `equal` says whether
// the text starts with it.
struct CompareCase {
  std::string a;
  std::string b;
  bool equal;
};

TEST(IEquals, FoldsAsciiLettersOnly) {
  const CompareCase cases[] = {
      {"", "", true},
      {"Links-", "links-", true},
      {"NEWS?>>", "news?>>", true},
      {"abc", "abd", false},
      {"abc", "ab", false},
      // Neighbours of the letter ranges differ from them by the same 32 as
      // the cases do; a fold that is not limited to A-Z matches them.
      {"[", "{", false},
      {"@", "`", false},
      {"]^_", "}~\x7F", false},
      // Multi-byte UTF-8 is compared byte for byte: "Ä" and "ä" differ.
      {"\xC3\x84", "\xC3\xA4", false},
      {"K\xC3\xA4se", "k\xC3\xA4SE", true},
  };
  for (const auto& c : cases) EXPECT_EQ(IEquals(c.a, c.b), c.equal) << '"' << c.a << "\" vs \"" << c.b << '"';
}

// An empty prefix fits, and one longer than the text does not, even where all the letters present
// agree, as with "Sea" and "Search".
TEST(IStartsWith, IgnoresCaseAndNeedsTheWholePrefix) {
  const CompareCase cases[] = {
      {"Search>>Finder>A1", "search>>", true},
      {"Search>>Finder>A1", "", true},
      {"Sea", "Search", false},
      {"Sports News>>x", "News>>", false},
      {"\xC3\x84rger>>", "\xC3\xA4rger>>", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IStartsWith(c.a, c.b), c.equal) << '"' << c.a << "\" / \"" << c.b << '"';
}

struct FindCase {
  const char* what;
  std::string hay;
  std::string needle;
  std::size_t at;  // `from`
  std::size_t expected;
};

// Positions count bytes: in the UTF-8 case the two letters before the space take two bytes each,
// which puts the hit at 7. In ">>>>>" the needle fits at 0 and at 1, so a search from 1 must not
// skip the overlapping hit. A start beyond the end gives npos.
TEST(IFind, FindsTheFirstOccurrenceAtOrAfterTheStart) {
  const FindCase cases[] = {
      {"case ignored", "News?>>Links-", "LINKS-", 0, 7},
      {"first of two", "a>>b>>", ">>", 0, 1},
      {"from skips earlier ones", "a>>b>>", ">>", 2, 4},
      {"from exactly at an occurrence", "a>>b>>", ">>", 4, 4},
      {"overlapping occurrences", ">>>>>", ">>>>", 1, 1},
      {"occurrence at the very end", "abcXY", "xy", 0, 3},
      {"needle longer than hay", "ab", "abc", 0, npos},
      {"not there", "abc", "d", 0, npos},
      {"from past the last start", "abc", "bc", 2, npos},
      {"from at the end", "abc", "c", 3, npos},
      {"from beyond the end", "abc", "c", 9, npos},
      {"empty needle gives from", "abc", "", 2, 2},
      {"empty needle at the end", "abc", "", 3, 3},
      {"empty hay", "", "a", 0, npos},
      {"UTF-8 bytes exact", "gr\xC3\x9C\xC3\x9F gr\xC3\xBC\xC3\x9F", "gr\xC3\xBC", 0, 7},
      {"UTF-8 letter not folded", "\xC3\x84", "\xC3\xA4", 0, npos},
  };
  for (const auto& c : cases) EXPECT_EQ(IFind(c.hay, c.needle, c.at), c.expected) << c.what;
  EXPECT_TRUE(IContains("Daily Paper", "PAPER"));
  EXPECT_FALSE(IContains("Daily Paper", "Papers"));
}

// The length runs from 0 to maxLength inclusive. The alphabet must not be empty, since size() - 1
// would wrap around to a huge upper bound.
std::string RandomText(std::mt19937& rng, std::string_view alphabet, std::size_t maxLength) {
  std::uniform_int_distribution<std::size_t> length(0, maxLength);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::string text(length(rng), ' ');
  for (char& c : text) c = alphabet[pick(rng)];
  return text;
}

TEST(ForEachLine, SeesTheLinesOfSplitLinesAndJoinsThem) {
  std::mt19937 rng(4711);
  for (int i = 0; i < 20000; ++i) {
    // Half of this alphabet is line-end bytes, so CR LF pairs, lone ends and empty lines come up
    // often even in 12 characters.
    const std::string text = RandomText(rng, "ab\r\n", 12);
    const std::vector<std::string> expected = SplitLines(text);
    std::vector<std::string> visited;
    ForEachLine(text, [&](std::string_view line) { visited.emplace_back(line); });
    ASSERT_EQ(visited, expected) << testing::PrintToString(text);
    std::string joined;
    for (const auto& line : expected) joined += line;
    ASSERT_EQ(JoinedText(text), joined) << testing::PrintToString(text);
    std::string inPlace = text;
    JoinLinesInPlace(inPlace);
    ASSERT_EQ(inPlace, joined) << testing::PrintToString(text);
  }
}

TEST(ForEachLine, AVisitorThatReturnsFalseEndsTheWalk) {
  std::vector<std::string> visited;
  ForEachLine("a\r\nstop\r\nc\r\n", [&](std::string_view line) {
    visited.emplace_back(line);
    // False stops the walk after the current line, so "stop" itself is recorded and "c" is not.
    return line != "stop";
  });
  EXPECT_EQ(visited, (std::vector<std::string>{"a", "stop"}));
}

// The lines that begin with a prefix are those of the walk over every line:
// texts long enough for whole blocks, with every kind of line end, prefixes
// at the start, in lines that a lone LF or CR continues, and at the end.
TEST(ForEachLineStartingWith, SeesTheLinesThatStartWithThePrefix) {
  std::mt19937 rng(1999);
  // "b\na" can match, as a lone LF is part of a line; "a\r" never can, as a CR ends the line; the
  // empty prefix matches every line.
  const std::vector<std::string> prefixes = {"a", "A>", "ab>>", "b\na", ">", "\na", "a\r", "", "aBa>b>aa"};
  for (int i = 0; i < 4000; ++i) {
    const std::string text = RandomText(rng, "aAb>\r\n", i % 2 == 0 ? 12 : 300);
    for (const auto& prefix : prefixes) {
      std::vector<std::string_view> expected;
      ForEachLine(text, [&](std::string_view line) {
        if (IStartsWith(line, prefix)) expected.push_back(line);
      });
      std::vector<std::string_view> visited;
      ForEachLineStartingWith(text, prefix, [&](std::string_view line) { visited.push_back(line); });
      // Views, not copies: each line is the same stretch of the text.
      ASSERT_EQ(visited.size(), expected.size()) << testing::PrintToString(text) << " / " << prefix;
      // The sizes were asserted equal first, so that indexing both lists with k stays in range.
      for (std::size_t k = 0; k < visited.size(); ++k) {
        ASSERT_EQ(visited[k].data(), expected[k].data()) << testing::PrintToString(text) << " / " << prefix;
        ASSERT_EQ(visited[k].size(), expected[k].size()) << testing::PrintToString(text) << " / " << prefix;
      }
    }
  }
  std::vector<std::string> visited;
  ForEachLineStartingWith("ax\r\nay\r\naz", "a", [&](std::string_view line) {
    visited.emplace_back(line);
    return line != "ay";
  });
  EXPECT_EQ(visited, (std::vector<std::string>{"ax", "ay"}));
}

// Letters in both cases next to bytes that are no letters, so that hits of
// the two spellings of a needle's first letter interleave in every way.
TEST(IFind, AgreesWithAPlainSearchOnGeneratedTexts) {
  const auto plain = [](std::string_view hay, std::string_view needle, std::size_t from) -> std::size_t {
    const auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    // The first test guards the second: with a hay of 3 and a start of 4, the unsigned 3 - 4 would
    // wrap around and the loop would read past the end. An empty needle matches at once and gives
    // the start back, up to and including hay.size().
    for (std::size_t i = from; i <= hay.size() && hay.size() - i >= needle.size(); ++i) {
      bool same = true;
      for (std::size_t j = 0; j < needle.size() && same; ++j) same = fold(hay[i + j]) == fold(needle[j]);
      if (same) return i;
    }
    return npos;
  };
  std::mt19937 rng(1999);
  for (int i = 0; i < 50000; ++i) {
    const std::string hay = RandomText(rng, "aAbB>-?[{", 30);
    // The needle may hold "[" while the hay holds both "[" and "{", which lie 32 apart, so folding
    // too much shows up as a false hit.
    const std::string needle = RandomText(rng, "aAbB>-[", 3);
    // Goes one past the end, to cover a start that lies outside the text.
    const std::size_t from = std::uniform_int_distribution<std::size_t>(0, hay.size() + 1)(rng);
    ASSERT_EQ(IFind(hay, needle, from), plain(hay, needle, from))
        << testing::PrintToString(hay) << " / " << testing::PrintToString(needle) << " from " << from;
  }
}

// "@" and "[" are the neighbours of A and Z and stay as they are, as do both bytes of the UTF-8
// letter.
TEST(LowerAscii, LowersOnlyAsciiLetters) { EXPECT_EQ(LowerAscii("Search?>> \xC3\x84Z[@"), "search?>> \xC3\x84z[@"); }

}  // namespace
}  // namespace linkshelf
