#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fakes/DataFileFixture.h"
#include "store/Arranging.h"
#include "store/BatchWriter.h"
#include "store/Deleting.h"
#include "store/FormatData.h"
#include "store/Text.h"

namespace linkshelf {
namespace {

using fakes::CrLf;

// Records written short: "C>>N" stands for "C>>N>a-N>>>1/1/99>>>>".
std::string R(const std::string& category, const std::string& name) {
  return category + ">>" + name + ">a-" + name + ">>>1/1/99>>>>";
}
Record Bookmark(const std::string& category, const std::string& name) {
  return {category, name, "a-" + name, "", "", "1/1/99"};
}

struct ArrangeCase {
  const char* what;
  std::string before;
  std::function<bool(std::string&)> change;
  std::string after;  // empty: nothing changes
};

TEST(Arranging, LeavesTheFileAsTheSameChangeByHandWould) {
  const NameCollator collator("en");
  const auto utf8 = FileEncoding::Utf8;
  const std::string twoCats = CrLf({"News?>>", "Sport?>>", "Links-", R("News", "b"), R("Sport", "x"), R("News", "a"),
                                    R("news", "c"), R("Sport", "w")});
  // A category too large for one thread to copy, with another category's
  // records in among its lines.
  std::string largeBefore = CrLf({"C?>>", "D?>>", "Links-"});
  std::string largeAfter = largeBefore;
  for (int k = 0; k < 40000; ++k) {
    largeBefore += R("C", "n " + std::to_string(k * 7919 % 40000)) + "\r\n";
    largeAfter += R("C", "n " + std::to_string(k)) + "\r\n";
    if (k % 997 == 0) {
      largeBefore += R("D", std::to_string(k)) + "\r\n";
      largeAfter += R("D", std::to_string(k)) + "\r\n";
    }
  }
  largeBefore += "\r\n";
  largeAfter += "\r\n";
  // clang-format off
  const std::vector<ArrangeCase> cases = {
      {"sort a large category", largeBefore,
       [&](std::string& t) { return SortCategoryText(t, "C", collator, utf8); }, largeAfter},
      {"sort a category: its records take its lines, the others stay",
       twoCats, [&](std::string& t) { return SortCategoryText(t, "News", collator, utf8); },
       CrLf({"News?>>", "Sport?>>", "Links-", R("News", "a"), R("Sport", "x"), R("News", "b"), R("news", "c"),
             R("Sport", "w"), ""})},
      {"sort a category already in order", CrLf({"News?>>", "Links-", R("News", "a"), R("News", "b")}),
       [&](std::string& t) { return SortCategoryText(t, "News", collator, utf8); }, ""},
      {"sort accents, case and numbers",
       CrLf({"C?>>", "Links-", R("C", "item 10"), R("C", "Zebra"), R("C", "\xC3\x89lan"), R("C", "item 9"),
             R("C", "elan"), R("C", "apple")}),
       [&](std::string& t) { return SortCategoryText(t, "C", collator, utf8); },
       CrLf({"C?>>", "Links-", R("C", "apple"), R("C", "elan"), R("C", "\xC3\x89lan"), R("C", "item 9"),
             R("C", "item 10"), R("C", "Zebra"), ""})},
      {"equal names keep their order",
       CrLf({"C?>>", "Links-", R("C", "b"), "C>>Same>first>>>1>>>>", R("C", "a"), "C>>same>second>>>1>>>>"}),
       [&](std::string& t) { return SortCategoryText(t, "C", collator, utf8); },
       CrLf({"C?>>", "Links-", R("C", "a"), R("C", "b"), "C>>Same>first>>>1>>>>", "C>>same>second>>>1>>>>", ""})},
      {"sort the categories",
       CrLf({"sport?>>", "\xC3\x89t\xC3\xA9?>>", "Art?>>", "Links-", R("Art", "a")}),
       [&](std::string& t) { return SortCategoriesText(t, collator, utf8); },
       CrLf({"Art?>>", "\xC3\x89t\xC3\xA9?>>", "sport?>>", "Links-", R("Art", "a")})},
      {"a file not in normal form comes out in it",
       "\r\nB?>>A?>>\r\nLinks-\r\n\r\n" + R("A", "x") + "\r\n",
       [&](std::string& t) { return SortCategoriesText(t, collator, utf8); },
       CrLf({"A?>>", "B?>>", "Links-", R("A", "x")})},
      {"step a bookmark up past another category's record",
       twoCats, [&](std::string& t) { return StepBookmarkText(t, "News", Bookmark("News", "a"), -1, utf8); },
       CrLf({"News?>>", "Sport?>>", "Links-", R("News", "a"), R("Sport", "x"), R("News", "b"), R("news", "c"),
             R("Sport", "w"), ""})},
      {"step a bookmark down", twoCats,
       [&](std::string& t) { return StepBookmarkText(t, "News", Bookmark("News", "a"), 1, utf8); },
       CrLf({"News?>>", "Sport?>>", "Links-", R("News", "b"), R("Sport", "x"), R("news", "c"), R("News", "a"),
             R("Sport", "w"), ""})},
      {"the first bookmark does not step up", twoCats,
       [&](std::string& t) { return StepBookmarkText(t, "News", Bookmark("News", "b"), -1, utf8); }, ""},
      {"the last bookmark does not step down", twoCats,
       [&](std::string& t) { return StepBookmarkText(t, "Sport", Bookmark("Sport", "w"), 1, utf8); }, ""},
      {"a bookmark not in the file does not step", twoCats,
       [&](std::string& t) { return StepBookmarkText(t, "News", Bookmark("News", "gone"), 1, utf8); }, ""},
      {"place a bookmark before an earlier one", twoCats,
       [&](std::string& t) { return PlaceBookmarkText(t, "News", Bookmark("news", "c"), Bookmark("News", "b"), Place::Before, utf8); },
       CrLf({"News?>>", "Sport?>>", "Links-", R("news", "c"), R("News", "b"), R("Sport", "x"), R("News", "a"),
             R("Sport", "w"), ""})},
      {"place a bookmark before a later one", twoCats,
       [&](std::string& t) { return PlaceBookmarkText(t, "News", Bookmark("News", "b"), Bookmark("news", "c"), Place::Before, utf8); },
       CrLf({"News?>>", "Sport?>>", "Links-", R("Sport", "x"), R("News", "a"), R("News", "b"), R("news", "c"),
             R("Sport", "w"), ""})},
      {"place a bookmark after the last", twoCats,
       [&](std::string& t) { return PlaceBookmarkText(t, "News", Bookmark("News", "b"), Bookmark("news", "c"), Place::After, utf8); },
       CrLf({"News?>>", "Sport?>>", "Links-", R("Sport", "x"), R("News", "a"), R("news", "c"), R("News", "b"),
             R("Sport", "w"), ""})},
      {"place a bookmark after an earlier one", twoCats,
       [&](std::string& t) { return PlaceBookmarkText(t, "News", Bookmark("news", "c"), Bookmark("News", "b"), Place::After, utf8); },
       CrLf({"News?>>", "Sport?>>", "Links-", R("News", "b"), R("news", "c"), R("Sport", "x"), R("News", "a"),
             R("Sport", "w"), ""})},
      {"placing a bookmark before the one after it changes nothing", twoCats,
       [&](std::string& t) { return PlaceBookmarkText(t, "News", Bookmark("News", "a"), Bookmark("news", "c"), Place::Before, utf8); },
       ""},
      {"placing a bookmark after the one before it changes nothing", twoCats,
       [&](std::string& t) { return PlaceBookmarkText(t, "News", Bookmark("News", "a"), Bookmark("News", "b"), Place::After, utf8); },
       ""},
      {"a bookmark is not placed by itself", twoCats,
       [&](std::string& t) { return PlaceBookmarkText(t, "News", Bookmark("News", "a"), Bookmark("News", "a"), Place::After, utf8); },
       ""},
      {"a bookmark of another category is no anchor", twoCats,
       [&](std::string& t) { return PlaceBookmarkText(t, "News", Bookmark("News", "a"), Bookmark("Sport", "x"), Place::Before, utf8); },
       ""},
      {"step a category down", CrLf({"A?>>", "B?>>", "C?>>", "Links-", R("A", "x")}),
       [&](std::string& t) { return StepCategoryText(t, "A", 1, utf8); },
       CrLf({"B?>>", "A?>>", "C?>>", "Links-", R("A", "x")})},
      {"step a category up past an unnamed line", CrLf({"A?>>", "?>>", "B?>>", "Links-", R("A", "x")}),
       [&](std::string& t) { return StepCategoryText(t, "B", -1, utf8); },
       CrLf({"B?>>", "?>>", "A?>>", "Links-", R("A", "x")})},
      {"the first category does not step up", CrLf({"A?>>", "B?>>", "Links-"}),
       [&](std::string& t) { return StepCategoryText(t, "A", -1, utf8); }, ""},
  };
  // clang-format on
  for (const auto& c : cases) {
    std::string text = c.before;
    const bool changed = c.change(text);
    EXPECT_EQ(changed, !c.after.empty()) << c.what;
    EXPECT_EQ(text, c.after.empty() ? c.before : c.after) << c.what;
  }
}

// Whatever the file holds, a sort or a step leaves a file in its normal
// form: the lines in their new order, each put on a line of its own as the
// three passes would put it. Generated files mix records, category lines
// and the divider with pieces that hold, end or straddle the markers, and
// lines that end in none; both character sets.
TEST(Arranging, LeavesTheNormalFormOfTheLinesInTheirNewOrder) {
  // clang-format off
  const std::vector<std::string> pieces = {
      R("C", "b"), R("C", "a"), R("c", "A"), R("C", "c"), R("D", "x"), "C?>>", "D?>>", "Links-", "links-",
      "C>>", "C>>", ">>", "?", "?>", ">>>>", ">", "x", "C>>lin", "ks->a>>>1>>>>", "C>>p?", ">>q>a>>>1>>>>",
      "C>>e?>>", "C>>f Links-", "\xC3\xA9", "\r\n", "\r\n", "\r\n", "\r\n", "\r", "\n"};
  // clang-format on
  const NameCollator collator("en");
  std::uint32_t seed = 20261225u;
  const auto next = [&seed](std::uint32_t below) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % below;
  };
  for (int i = 0; i < 6000; ++i) {
    std::string before;
    for (std::uint32_t n = 1 + next(i % 2 == 0 ? 8 : 24); n > 0; --n)
      before += pieces[next(static_cast<std::uint32_t>(pieces.size()))];
    const auto encoding = next(4) == 0 ? FileEncoding::Windows1252 : FileEncoding::Utf8;
    const std::vector<std::function<bool(std::string&)>> changes = {
        [&](std::string& t) { return SortCategoryText(t, "C", collator, encoding); },
        [&](std::string& t) { return StepBookmarkText(t, "C", Bookmark("C", "a"), -1, encoding); },
        [&](std::string& t) { return StepBookmarkText(t, "c", Bookmark("C", "b"), 1, encoding); },
        [&](std::string& t) {
          return PlaceBookmarkText(t, "C", Bookmark("C", "c"), Bookmark("C", "b"), Place::Before, encoding);
        },
    };
    for (const auto& change : changes) {
      std::string text = before;
      if (!change(text)) continue;
      std::string normal = JoinedText(text);
      ToNormalForm(normal, encoding);
      ASSERT_EQ(text, normal) << testing::PrintToString(before);
    }
  }
}

struct MoveCase {
  const char* what;
  Record bookmark;
  std::string target;
  bool copy;
};

// A move or copy gives the file that Cut or Copy and then Paste give: the
// paste's add, then for a cut the source's removal.
TEST(MoveBookmark, GivesTheFileOfTheClipboardInOneWrite) {
  const std::string start = CrLf(
      {"News?>>", "Sport?>>", "Links-", "News>>Paper>A1>daily>3/3/03>1/1/99>>>>", R("Sport", "x"), R("News", "y")});
  const std::vector<MoveCase> cases = {
      {"move", {"News", "Paper", "A1", "daily", "3/3/03", "1/1/99"}, "Sport", false},
      {"copy", {"News", "Paper", "A1", "daily", "3/3/03", "1/1/99"}, "Sport", true},
      {"move into a category of another letter case", Bookmark("Sport", "x"), "news", false},
      {"move within its own category goes to its end", Bookmark("News", "y"), "News", false},
  };
  for (const auto& c : cases) {
    fakes::DataFileFixture byHand;
    byHand.Write(start);
    Record pasted = c.bookmark;
    pasted.category = c.target;
    pasted.lastVisit.clear();
    // The clipboard's rule: a cut pasted into its own category is a move.
    const bool intoItsOwn = !c.copy && IEquals(c.bookmark.category, c.target);
    ASSERT_TRUE(
        AddBookmarks(byHand.file, {pasted}, BatchSource::Own, intoItsOwn ? DuplicateRule::Keep : DuplicateRule::Skip)
            .Written())
        << c.what;
    if (!c.copy)
      DelBookmark(byHand.file, c.bookmark.category, c.bookmark.name, c.bookmark.address, c.bookmark.description);

    fakes::DataFileFixture f;
    f.Write(start);
    const BatchResult result = MoveBookmark(f.file, c.bookmark, c.target, c.copy);
    EXPECT_TRUE(result.Written()) << c.what;
    EXPECT_EQ(f.Content(), byHand.Content()) << c.what;
    EXPECT_EQ(result.text, f.Content()) << c.what;
  }
}

TEST(MoveBookmark, ABookmarkGoneFromTheFileMovesNothing) {
  fakes::DataFileFixture f;
  const std::string start = CrLf({"News?>>", "Sport?>>", "Links-", R("News", "y")});
  f.Write(start);
  EXPECT_FALSE(MoveBookmark(f.file, Bookmark("News", "gone"), "Sport", false).Written());
  EXPECT_EQ(f.Content(), start);
}

TEST(MoveBookmark, ARefusedBookmarkKeepsTheFile) {
  fakes::DataFileFixture f;
  const std::string start = CrLf({"News?>>", "Sport?>>", "Links-", "News>>Links- here>a>>>1>>>>"});
  f.Write(start);
  const BatchResult result = MoveBookmark(f.file, {"News", "Links- here", "a", "", "", "1"}, "Sport", false);
  EXPECT_FALSE(result.Written());
  ASSERT_EQ(result.outcomes.size(), 1U);
  EXPECT_EQ(result.outcomes.front().status, AddStatus::Refused);
  EXPECT_EQ(f.Content(), start);
}

TEST(NameCollator, SortsAsTheLanguageDoes) {
  struct Case {
    const char* locale;
    std::vector<std::string> names;  // in the expected order
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"en", {"apple", "Banana", "cherry"}},
      {"en", {"Elan", "\xC3\x89lan", "Elba"}},
      {"en", {"File 2", "File 9", "File 10", "File 100"}},
      {"en", {"\xC3\xA5r", "zebra"}},
      {"sv", {"zebra", "\xC3\xA5r"}},  // Swedish puts å after z
  };
  // clang-format on
  for (const auto& c : cases) {
    const NameCollator collator(c.locale);
    for (std::size_t i = 0; i + 1 < c.names.size(); ++i) {
      EXPECT_LT(collator.Key(c.names[i]), collator.Key(c.names[i + 1])) << c.locale << ": " << c.names[i];
      EXPECT_LT(collator.Compare(c.names[i], c.names[i + 1]), 0) << c.locale << ": " << c.names[i];
    }
  }
  const NameCollator en("en");
  EXPECT_EQ(en.Key("News"), en.Key("nEWS"));
  EXPECT_EQ(en.Compare("News", "news"), 0);
}

std::vector<std::string> Ordered(const NameCollator& collator, const std::vector<std::string>& names) {
  const std::vector<std::string_view> views(names.begin(), names.end());
  std::vector<std::string> sorted;
  for (const std::size_t i : collator.Order(views)) sorted.push_back(names[i]);
  return sorted;
}

TEST(NameCollator, OrdersNamesStablyWithNumbersAsNumbers) {
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> sorted;
  };
  const std::string manyNines(260, '9');  // more digits than ICU weighs in one piece
  // clang-format off
  const std::vector<Case> cases = {
      {{"b", "B", "a", "A"}, {"a", "A", "b", "B"}},                        // case ties keep their order
      {{"a7", "A007", "a07 ", "a7"}, {"a7", "A007", "a7", "a07 "}},        // leading zeros count for nothing
      {{"File 10", "File 9", "File " + manyNines, "File 99999999999999999999", "File 0"},
       {"File 0", "File 9", "File 10", "File 99999999999999999999", "File " + manyNines}},
      {{"xray", "x-ray", "x ray", "x1ray"}, {"x ray", "x-ray", "x1ray", "xray"}},
      {{"\xC3\x89lan", "Elan", "elan", "Elba"}, {"Elan", "elan", "\xC3\x89lan", "Elba"}},
      {{}, {}},
  };
  // clang-format on
  const NameCollator en("en");
  for (const auto& c : cases) EXPECT_EQ(Ordered(en, c.names), c.sorted) << c.names.size() << " names";
}

// Plain ASCII names are sorted on keys of the collator's own making, which
// must put them in the order ICU's keys do, in every language: Turkish
// dotless I, Lithuanian y beside i, Danish "aa" and Czech "ch" as one
// letter, Thai ignoring blanks and marks, French Canadian accents read
// backwards, and the POSIX locale's own digits.
TEST(NameCollator, OrdersPlainNamesAsItsKeysDo) {
  // Every name of up to three of these: names equal but for letter case,
  // numbers with and without leading zeros, the letters some languages
  // weigh apart or together.
  const std::vector<std::string> letters = {"a", "A", "c", "h", "i", "I", "y", "Y", "0", "7", " ", "-"};
  std::vector<std::string> short3;
  for (const auto& a : letters) {
    short3.push_back(a);
    for (const auto& b : letters) {
      short3.push_back(a + b);
      for (const auto& c : letters) short3.push_back(a + b + c);
    }
  }
  // Longer names from words, numbers and every other printable character.
  const std::vector<std::string> pieces = {
      "a",   "A",  "b",  "i",  "I",  "y",   "Y", "v",  "w",   "z", "Z",  "aa", "Aa", "AA", "ch",
      "CH",  "cs", "ll", "dz", "th", "The", "0", "00", "007", "7", "09", "10", "99", "1",  "12345678901234567890",
      " ",   "  ", "-",  ".",  ",",  "'",   "_", "(",  ")",   "@", "\t", "~",  "^",  "$",  "+",
      "<",   "=",  "?",  "!",  "/",  "\\",  "|", "#",  "%",   "&", "*",  "`",  "[",  "]",  "item",
      "Item"};
  std::vector<std::string> words;
  std::uint32_t seed = 20240601u;
  const auto next = [&seed](std::uint32_t below) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % below;
  };
  for (int i = 0; i < 3000; ++i) {
    std::string name;
    for (std::uint32_t n = 1 + next(6); n > 0; --n) name += pieces[next(static_cast<std::uint32_t>(pieces.size()))];
    words.push_back(name);
  }
  // Characters that weigh nothing, and a run of digits longer than ICU
  // weighs in one piece, among plain names.
  std::vector<std::string> odd = {"a\x01b", "ab", "a\x7F", "A", "x" + std::string(260, '4'), "x5", "x44"};
  // Letters with accents among plain ones: the same name with and without
  // them, in either case, accents on different letters, with numbers, and
  // the letters some languages sort apart (Swedish "\xC3\xA5", Spanish
  // "\xC3\xB1", Czech "\xC4\x8D"). Then with letters that are no plain
  // letter with an accent (Danish "\xC3\xB8", German "\xC3\x9F") and stray
  // bytes, which only ICU weighs.
  const std::vector<std::string> accentedPieces = {
      "e",        "E",        "\xC3\xA9", "\xC3\x89", "\xC3\xA8", "\xC3\xAA", "\xC3\xAB", "a",        "\xC3\xA5",
      "\xC3\xA4", "\xC3\xA1", "\xC3\xB1", "n",        "o",        "\xC3\xB6", "\xC3\xB4", "c",        "\xC3\xA7",
      "\xC4\x8D", "\xC5\xA1", "s",        "l",        "\xC3\xBC", "u",        "i",        "\xC3\xAD", "\xC4\xB0",
      "9",        "10",       "007",      " ",        "-",        "ch",       "aa",       "y",        "\xC3\xBD"};
  const std::vector<std::string> odderPieces = {"\xC3\xB8", "\xC5\x81", "\xC4\xB1", "\xC3\x9F",
                                                "\xC3\xA6", "\xC3",     "\xC3\x28", "e\xCC\x81"};
  std::vector<std::string> accented;
  std::vector<std::string> odder;
  for (int i = 0; i < 3000; ++i) {
    std::string name;
    for (std::uint32_t n = 1 + next(5); n > 0; --n)
      name += accentedPieces[next(static_cast<std::uint32_t>(accentedPieces.size()))];
    accented.push_back(name);
    odder.push_back(i % 50 == 0 ? name + odderPieces[next(static_cast<std::uint32_t>(odderPieces.size()))] : name);
  }
  // A sort where no name needs ICU but for the accents: a tenth accented.
  std::vector<std::string> fewAccents = words;
  for (std::size_t i = 0; i < fewAccents.size(); i += 10) fewAccents[i] = "\xC3\x89" + fewAccents[i];
  // Names only ICU weighs among those of the collator's keys, sorted apart
  // and merged: a tenth Greek; Greek with a tenth plain; the same names
  // spelled with and without a combining accent, which ICU weighs alike,
  // so that equal names stand on both sides; and more Greek names than one
  // thread weighs.
  std::vector<std::string> tenthGreek = words;
  for (std::size_t i = 0; i < tenthGreek.size(); i += 10) tenthGreek[i] = "\xCE\xA9" + tenthGreek[i];
  std::vector<std::string> mostlyGreek;
  for (std::size_t i = 0; i < words.size(); ++i) mostlyGreek.push_back(i % 10 ? "\xCE\xB1" + words[i] : words[i]);
  std::vector<std::string> spelledTwice;
  for (std::size_t i = 0; i < 3000; ++i)
    spelledTwice.push_back((i % 3 == 0 ? "e\xCC\x81" : i % 3 == 1 ? "\xC3\xA9" : "E") + words[i % 200]);
  std::vector<std::string> manyGreek;
  for (std::size_t i = 0; i < 12000; ++i)
    manyGreek.push_back(i % 7 == 0 ? words[i % words.size()] : "\xCE\xB2" + words[i % words.size()] + "\xCE\xBB");
  // Hundreds of names that share beginnings longer than the sixteen key
  // bytes a sort entry holds, two and three times over (numbered volumes of
  // a few long titles), with the titles themselves cut at every length,
  // names equal but for letter case, and the same once more in Greek.
  const std::vector<std::string> titles = {
      "The Complete Works", "The Complete Works of the Northern Authors and Their Letters",
      "The complete works of the Northern Authors and Their Letters, Annotated Edition with Index"};
  std::vector<std::string> longShared;
  for (const auto& title : titles)
    for (std::size_t cut = 1; cut <= title.size(); cut += 3) longShared.push_back(title.substr(0, cut));
  for (int i = 0; i < 1500; ++i) {
    std::string name = titles[next(3)] + " " + std::to_string(next(40));
    if (next(4) == 0) name += pieces[next(static_cast<std::uint32_t>(pieces.size()))];
    longShared.push_back(i % 5 == 0 ? LowerAscii(name) : name);
  }
  std::vector<std::string> longSharedGreek;
  for (const auto& name : longShared) longSharedGreek.push_back("\xCE\xB1" + name);
  for (const char* locale : {"", "en", "de", "fr_CA", "sv", "tr", "lt", "da", "cs", "hu", "th", "ja", "en_US_POSIX"}) {
    const NameCollator collator(locale);
    for (const auto* set : {&short3, &words, &odd, &accented, &odder, &fewAccents, &tenthGreek, &mostlyGreek,
                            &spelledTwice, &manyGreek, &longShared, &longSharedGreek}) {
      std::vector<std::size_t> expected(set->size());
      for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = i;
      std::vector<std::string> keys;
      for (const auto& name : *set) keys.push_back(collator.Key(name));
      std::stable_sort(expected.begin(), expected.end(),
                       [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
      const std::vector<std::string_view> views(set->begin(), set->end());
      const std::vector<std::size_t> order = collator.Order(views);
      ASSERT_EQ(order.size(), expected.size()) << locale;
      for (std::size_t k = 0; k < order.size(); ++k) {
        ASSERT_EQ(order[k], expected[k]) << "locale \"" << locale << "\", place " << k << ": \"" << (*set)[order[k]]
                                         << "\" where \"" << (*set)[expected[k]] << "\" belongs";
      }
    }
  }
}

}  // namespace
}  // namespace linkshelf
