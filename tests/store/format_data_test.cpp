/*
 * Checks the re-breaking and normalising of bookmark text against hand-written results and against
 * a slow reference kept here. RefFind, RefPass and RefThreePasses apply the rule literally, and
 * Expected adds the one exception for a leading divider. Generate and GenerateLong supply random
 * texts from fixed seeds, so a failing input turns up again on the next run. The last tests send
 * whole files through FormatData and look at the content, the messages and the refusals.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "fakes/DataFileFixture.h"
#include "store/FormatData.h"
#include "store/Text.h"

namespace linkshelf {
namespace {

using fakes::CrLf;

// Spells out CR and LF so that a failed comparison can be read. The texts here contain no
// backslash of their own, so two different texts never look the same.
std::string Visible(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

// The re-break rule taken literally: three passes, each inserting into the
// text as it goes. Written without the code under test, search included.
std::size_t RefFind(const std::string& text, const std::string& marker, std::size_t from) {
  // The sum stays on the left because text.size() - marker.size() would wrap round for a text
  // shorter than the marker; as written, such a text simply gives npos.
  for (std::size_t i = from; i + marker.size() <= text.size(); ++i) {
    bool same = true;
    for (std::size_t j = 0; j < marker.size() && same; ++j)
      same =
          std::tolower(static_cast<unsigned char>(text[i + j])) == std::tolower(static_cast<unsigned char>(marker[j]));
    if (same) return i;
  }
  return std::string::npos;
}

std::string RefPass(std::string text, const std::string& marker) {
  const std::size_t k = marker.size();
  // Starting at 1 means that a marker on the first character does not count as the first
  // occurrence.
  const std::size_t first = RefFind(text, marker, 1);
  // The first occurrence needs two characters behind it, or the whole pass does nothing. For
  // "ab?>>c", 2 + 3 + 2 = 7 exceeds the size 6, so it stays; "ab?>>cd" has size 7 and is broken.
  // Later occurrences have no such condition.
  if (first == std::string::npos || first + k + 2 > text.size()) return text;
  text.insert(first + k, "\r\n");
  // The search runs over text that already holds the new breaks, and those stop overlapping
  // matches: "x>>>>>>y" becomes "x>>>>", a break and ">>y", where the two > left over are no
  // longer a marker.
  for (std::size_t at = RefFind(text, marker, first + 1); at != std::string::npos; at = RefFind(text, marker, at + 1))
    text.insert(at + k, "\r\n");
  return text;
}

// The order matters: ?>> goes first, then >>>>, then the divider. In "a?>>>>b" the first pass
// breaks after "a?>>" and so splits the >>>> before the second pass can see it.
std::string RefThreePasses(const std::string& text) { return RefPass(RefPass(RefPass(text, "?>>"), ">>>>"), "Links-"); }

bool BeginsWithDivider(const std::string& text) {
  // Only the divider's own six characters are searched, so a match can only be at the start.
  return text.size() >= 6 && RefFind(text.substr(0, 6), "Links-", 0) == 0;
}

// A leading divider is broken after like every other occurrence: the same as
// the passes over the text with a neutral character in front.
std::string Expected(const std::string& text) {
  // The x moves the divider to index 1, where RefPass begins to look, and substr takes it off
  // again. Both the index and the size grow by one, so the two-character condition gives the same
  // answer as before.
  return BeginsWithDivider(text) ? RefThreePasses("x" + text).substr(1) : RefThreePasses(text);
}

struct RebreakCase {
  const char* what;
  std::string joined;
  std::string expected;
};

// The inputs are already joined. A single record ends the text with its first >>>>, which has
// nothing behind it, so the pass stops there. With two records the first one passes that
// condition, and the last then gets a break even at the very end.
TEST(Rebreak, HandMadeTexts) {
  // clang-format off
  const std::vector<RebreakCase> cases = {
      {"empty", "", ""},
      {"empty-file line stays", "-Links-", "-Links-"},
      {"one category, one record: no break after the only record", "C?>>Links-C>>N>A>D>>1/1/99>>>>",
       "C?>>\r\nLinks-\r\nC>>N>A>D>>1/1/99>>>>"},
      {"two records: the last one gets its break too", "C?>>Links-C>>N>A>>>1>>>>C>>M>B>>>2>>>>",
       "C?>>\r\nLinks-\r\nC>>N>A>>>1>>>>\r\nC>>M>B>>>2>>>>\r\n"},
      {"two category lines run together are split", "A?>>B?>>Links-", "A?>>\r\nB?>>\r\nLinks-"},
      {"an occurrence at the first character is never found", "?>>ab?>>cd", "?>>ab?>>\r\ncd"},
      {"first occurrence followed by one character: the pass does nothing", "ab?>>c", "ab?>>c"},
      {"first occurrence followed by two characters", "ab?>>cd", "ab?>>\r\ncd"},
      {"later occurrences break even at the very end", "a?>>bc?>>", "a?>>\r\nbc?>>\r\n"},
      {"a break after ?>> splits the >>>> it overlapped", "a?>>>>b>>>>c", "a?>>\r\n>>b>>>>c"},
      {"overlapping >>>> take the leftmost", "x>>>>>>y", "x>>>>\r\n>>y"},
      {"eight > in a row", "x>>>>>>>>y", "x>>>>\r\n>>>>\r\ny"},
      {"markers in any letter case", "a?>>links-LINKS-bb", "a?>>\r\nlinks-\r\nLINKS-\r\nbb"},
      {"a lone LF is an ordinary character", "A\n?>>Links-\nx", "A\n?>>\r\nLinks-\r\n\nx"},
      {"leading divider gets its own line", "Links-C>>N>A>D>>1/1/99>>>>", "Links-\r\nC>>N>A>D>>1/1/99>>>>"},
      {"leading divider in another case", "LINKS-C>>N>A>>>1>>>>C>>M>B>>>2>>>>",
       "LINKS-\r\nC>>N>A>>>1>>>>\r\nC>>M>B>>>2>>>>\r\n"},
      {"divider alone", "Links-", "Links-"},
      {"divider and one character: nothing to separate", "Links-x", "Links-x"},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(Visible(Rebreak(c.joined)), Visible(c.expected)) << c.what;
  }
}

// Bits of the format and near misses, so that markers meet, overlap and
// stand at either end often.
const std::vector<std::string> kPieces = {
    "?>>",
    ">>>>",
    "Links-",
    "links-",
    "LINKS-",
    "-Links-",
    ">",
    ">>",
    "?",
    "-",
    "L",
    "i",
    "n",
    "k",
    "s",
    "x",
    "K",
    "S",
    "\n",
    "Lin",
    "ks-",
    "?>",
    "C>>N>A>D>>1/1/99>>>>",
};

std::string Generate(std::mt19937& rng) {
  std::uniform_int_distribution<int> count(0, 14);
  // Both bounds are inclusive, hence the - 1. The piece count may be 0, so empty texts occur too.
  std::uniform_int_distribution<std::size_t> pick(0, kPieces.size() - 1);
  std::bernoulli_distribution leadingDivider(0.15);
  std::string text = leadingDivider(rng) ? "Links-" : "";
  for (int n = count(rng); n > 0; --n) text += kPieces[pick(rng)];
  return text;
}

// The pieces contain a lone LF but no CR, so every CR LF in a correct result was inserted by
// Rebreak, and joining must give back exactly the input.
TEST(Rebreak, MatchesTheThreePassesOnGeneratedTexts) {
  std::mt19937 rng(20240501);
  for (int i = 0; i < 60000; ++i) {
    const std::string text = Generate(rng);
    const std::string got = Rebreak(text);
    ASSERT_EQ(Visible(got), Visible(Expected(text))) << "input: " << Visible(text);
    // Only line breaks are added, so normalising again gives the same file.
    ASSERT_EQ(JoinedText(got), text) << "input: " << Visible(text);
  }
}

TEST(Rebreak, LeadingDividerIsTheOnlyDifferenceFromThePasses) {
  std::mt19937 rng(7);
  for (int i = 0; i < 20000; ++i) {
    const std::string text = Generate(rng);
    // Compared with the bare passes and not with Expected, so that the exception for the divider
    // cannot cover up a difference in other texts.
    if (BeginsWithDivider(text)) continue;
    ASSERT_EQ(Visible(Rebreak(text)), Visible(RefThreePasses(text))) << "input: " << Visible(text);
  }
}

// Texts of a few kilobytes: markers then stand at every position of the
// blocks that the scan tests at once, and across their edges.
std::string GenerateLong(std::mt19937& rng) {
  std::uniform_int_distribution<int> count(60, 400);
  std::uniform_int_distribution<std::size_t> pick(0, kPieces.size() - 1);
  std::bernoulli_distribution leadingDivider(0.15);
  std::string text = leadingDivider(rng) ? "Links-" : "";
  for (int n = count(rng); n > 0; --n) text += kPieces[pick(rng)];
  return text;
}

TEST(Rebreak, MatchesTheThreePassesOnLongTexts) {
  std::mt19937 rng(31337);
  for (int i = 0; i < 400; ++i) {
    const std::string text = GenerateLong(rng);
    ASSERT_EQ(Visible(Rebreak(text)), Visible(Expected(text))) << "input: " << Visible(text);
  }
}

TEST(RebreakInPlace, LeavesWhatRebreakGivesAndKeepsTheTextInFront) {
  std::mt19937 rng(99);
  // The second prefix would get breaks of its own if it were re-broken.
  const std::string prefixes[] = {"", "Old?>>x>>>>y"};
  for (int i = 0; i < 4000; ++i) {
    const std::string text = i % 10 == 0 ? GenerateLong(rng) : Generate(rng);
    const std::string rebroken = Rebreak(text);
    for (const std::string& prefix : prefixes) {
      std::string inPlace = prefix + text;
      // Positions count from the offset, as if the text stood alone. Behind the 12-character
      // prefix, a ?>> at index 12 is still on the first character and gets no break, and a divider
      // there is still a leading one.
      RebreakInPlace(inPlace, prefix.size());
      ASSERT_EQ(Visible(inPlace), Visible(prefix + rebroken)) << "input: " << Visible(prefix + text);
    }
    std::string normal = text;
    ToNormalForm(normal, FileEncoding::Utf8);
    // The normal form adds one CR LF after the re-broken text, whatever it ends with. A text that
    // already ends in a break therefore closes with an empty line, and an empty text becomes a
    // single CR LF.
    ASSERT_EQ(Visible(normal), Visible(rebroken + "\r\n")) << "input: " << Visible(text);
  }
}

struct FileCase {
  const char* what;
  std::string before;
  std::string after;
};

// The code page cases depend on counting before decoding. "A?>>" and one E9 byte make 5
// characters, fewer than the 1 + 3 + 2 = 6 required, so no break follows the marker. In UTF-8 that
// character takes two bytes, and a count of bytes would reach 6 and break.
TEST(FormatData, RewritesTheFileInNormalForm) {
  // clang-format off
  const std::vector<FileCase> cases = {
      {"one category and one record: three lines, a single CR LF at the end",
       CrLf({"", "C?>>", "Links-", "", "C>>N>A>D>>1/1/99>>>>", ""}),
       CrLf({"C?>>", "Links-", "C>>N>A>D>>1/1/99>>>>"})},
      {"two records end with an empty line", CrLf({"C?>>", "Links-", "C>>N>A>>>1>>>>", "", "C>>M>B>>>2>>>>"}),
       CrLf({"C?>>", "Links-", "C>>N>A>>>1>>>>", "C>>M>B>>>2>>>>", ""})},
      {"category lines written as one line", CrLf({"A?>>B?>>", "Links-", "A>>N>A>>>1>>>>"}),
       CrLf({"A?>>", "B?>>", "Links-", "A>>N>A>>>1>>>>"})},
      {"lone CR ends a line, a missing last line end is fine", "C?>>\rLinks-\r\r\nC>>N>A>>>1>>>>",
       CrLf({"C?>>", "Links-", "C>>N>A>>>1>>>>"})},
      {"empty-file line written back unchanged", CrLf({"-Links-"}), CrLf({"-Links-"})},
      {"every category deleted: divider on its own line",
       CrLf({"Links-C>>N>A>>>1>>>>", "C>>M>B>>>2>>>>", ""}),
       CrLf({"Links-", "C>>N>A>>>1>>>>", "C>>M>B>>>2>>>>", ""})},
      {"zero-byte file", "", CrLf({""})},
      // A Windows-1252 file: what follows a marker is counted in the file's
      // characters, not in the bytes they take once decoded.
      {"code page: one character after the first category marker", "A?>>\xE9", "A?>>\xE9\r\n"},
      {"code page: two characters after it", "A?>>\xE9\xE8", CrLf({"A?>>", "\xE9\xE8"})},
      {"code page: one character after the first terminator", CrLf({"C?>>", "Links-", "C>>N>A>>>1>>>>\x80"}),
       CrLf({"C?>>", "Links-", "C>>N>A>>>1>>>>\x80"})},
  };
  // clang-format on
  for (const auto& c : cases) {
    fakes::DataFileFixture f;
    f.Write(c.before);
    ASSERT_TRUE(FormatData(f.file)) << c.what;
    EXPECT_EQ(Visible(f.Content()), Visible(c.after)) << c.what;
    // The first run's output is now the input and has to come back unchanged, so formatting twice
    // is the same as formatting once.
    ASSERT_TRUE(FormatData(f.file)) << c.what;
    EXPECT_EQ(Visible(f.Content()), Visible(c.after)) << c.what << " (second run)";
    EXPECT_TRUE(f.dialogs.messages.empty()) << c.what;
  }
}

TEST(FormatData, FailsWithoutTouchingWhatItCannotRewrite) {
  {
    fakes::DataFileFixture f;  // deleted by another program meanwhile
    EXPECT_FALSE(FormatData(f.file));
    EXPECT_FALSE(std::filesystem::exists(f.path()));
  }
  {
    fakes::DataFileFixture f;
    // The empty line is not part of the normal form, so a rewrite that went through in spite of
    // the permissions would show up in the content.
    const std::string before = CrLf({"C?>>", "", "Links-"});
    f.Write(before);
    std::filesystem::permissions(f.path(), std::filesystem::perms::owner_read);
    EXPECT_FALSE(FormatData(f.file));
    EXPECT_EQ(f.Content(), before);
    ASSERT_EQ(f.dialogs.messages.size(), 1u);
    EXPECT_EQ(f.dialogs.messages[0].title, "Error");
  }
  {
    fakes::DataFileFixture f;
    f.settings.Set("Settings", "Directory", "Empty");
    EXPECT_FALSE(FormatData(f.file));
  }
}

}  // namespace
}  // namespace linkshelf
