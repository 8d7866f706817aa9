/*
 * Tests how open pages are found in a Firefox session, from the bottom up: the JSON reader, the
 * selected tab of each window and the order of the windows, the default profile in profiles.ini,
 * and the header of a mozLz4 file. The JSON reader calls a handler for each value it meets and
 * returns an empty text on success or a reason for refusal. SelectedTabs gives the pages together
 * with such an error text. Several tests feed oversized, deeply nested or damaged input, which
 * must end in a result and not in a crash.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>

#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/FirefoxSession.h"
#include "desktop/Json.h"

namespace linkshelf {
namespace {

// Reads in binary mode so that the bytes arrive unchanged. A file that cannot be opened fails the
// test but does not stop it: the result is then an empty string.
std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(LINKSHELF_FIXTURES) + "/desktop/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Describe(const OpenPagesResult& r) {
  std::vector<std::string> out;
  for (const auto& p : r.pages) out.push_back(p.title + " | " + p.url);
  return out;
}

// Keeps the strings and keys and counts the containers it is shown.
class Collect {
 public:
  std::vector<std::string> strings;
  std::vector<std::string> keys;
  int containers = 0;
  bool null() { return true; }
  bool boolean(bool) { return true; }
  bool number(std::optional<std::int64_t>) { return true; }
  bool string(std::string_view v) {
    // The view owns no text and may point into the input being read, so the characters are copied
    // here.
    strings.emplace_back(v);
    return true;
  }
  bool key(std::string_view k) {
    keys.emplace_back(k);
    return true;
  }
  // Counts the container and returns true in one expression, as the count is above zero from the
  // first container on.
  bool start_object() { return ++containers > 0; }
  bool start_array() { return ++containers > 0; }
  bool end_object() { return true; }
  bool end_array() { return true; }
};

TEST(Json, LoneSurrogatesBecomeReplacementCharacters) {
  std::string text = R"(["\ud800x","\udc00","\ud800\u0041","\\ud800","\ud83d\udcda"])";
  Collect c;
  EXPECT_EQ(json::Read(text, c), "");
  EXPECT_EQ(c.strings, (std::vector<std::string>{"\ufffdx", "\ufffd", "\ufffdA", "\\ud800", "\U0001F4DA"}));
}

// Texts without escapes are taken as they stand in the input, up to their
// closing quote; the others are unescaped.
TEST(Json, TextsAndKeysArriveWithTheirEscapesUndone) {
  const std::string longText(100, 'x');
  // The rows on quotes and backslashes test where a text ends: a quote after one backslash belongs
  // to the text, while after two it closes it. The 100-character text comes once plain and once
  // with an escape at its very end, so both ways of reading must agree on it.
  const struct Case {
    std::string json;
    std::vector<std::string> keys, strings;
  } cases[] = {
      {R"({"name":"plain","n\u0061me":"caf\u00e9"})", {"name", "name"}, {"plain", "caf\u00e9"}},
      {"{\"k\" \t\r\n : \"v\" \t\r\n}", {"k"}, {"v"}},
      {"[\"a\" \t\r\n,\"b\"\r\n]", {}, {"a", "b"}},
      {R"(["ends in \"","ends in \\","\\\"",""])", {}, {"ends in \"", "ends in \\", "\\\"", ""}},
      {"[\"" + longText + "\",\"" + longText + "\\n\"]", {}, {longText, longText + "\n"}},
      {R"({"a\"b":"\/"})", {"a\"b"}, {"/"}},
  };
  for (const Case& c : cases) {
    // Reading a separate copy keeps c.json whole for the failure output, whatever happens to the
    // buffer.
    std::string text = c.json;
    Collect collect;
    EXPECT_EQ(json::Read(text, collect), "") << c.json;
    EXPECT_EQ(collect.keys, c.keys) << c.json;
    EXPECT_EQ(collect.strings, c.strings) << c.json;
  }
}

TEST(Json, MalformedDeepAndOversizedDocumentsAreRefusedWithAReason) {
  // The reasons are matched as parts of the error text. The row with kMaxDepth + 1 brackets is
  // balanced, so depth is all that is wrong with it. The row with the NUL byte gives its length of
  // 4, as the string would otherwise end at the NUL.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "unexpected end of input"},
      {"[1,]", "syntax error"},
      {"{\"a\" 1}", "syntax error"},
      {"[\"a\x01\"]", "control character"},
      {"[\"\xff\"]", "ill-formed UTF-8"},
      {"{} {}", "syntax error"},
      {std::string("{}\0{", 4), "syntax error"},  // a NUL byte ends nothing
      {std::string(100000, '['), "nested more than 256 levels deep"},
      {std::string(json::kMaxDepth + 1, '[') + std::string(json::kMaxDepth + 1, ']'), "nested more than"},
      {std::string(kMaxReadBytes + 1, ' '), "larger than 256 MiB"},
  };
  // Each pass takes a copy of its row, so the oversized text is held twice at that point, more
  // than 256 MiB each time.
  for (auto [text, reason] : cases) {
    Collect c;
    const std::string error = json::Read(text, c);
    EXPECT_NE(error.find(reason), std::string::npos) << text.substr(0, 40) << ": " << error;
  }
  // Exactly at the limit is still a document.
  std::string deepest = std::string(json::kMaxDepth, '[') + std::string(json::kMaxDepth, ']');
  Collect c;
  EXPECT_EQ(json::Read(deepest, c), "");
  // The count shows that every level was passed to the handler, not merely accepted.
  EXPECT_EQ(c.containers, static_cast<int>(json::kMaxDepth));
}

TEST(FirefoxSession, SelectedTabOfEachWindowThatHasOne) {
  const OpenPagesResult r = firefox::SelectedTabs(Fixture("session.json"));
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(Describe(r), (std::vector<std::string>{
                             "B \u2014 \"quoted\" \xf0\x9f\x93\x9a | https://b.example/",
                             " | about:newtab",  // no title: none is made up
                         }));
}

TEST(FirefoxSession, FrontWindowComesFirst) {
  // Two windows whose selected tabs share a title: Firefox marks the one in
  // front by selectedWindow (from 1) and gives each window its place from
  // the front as zIndex (1 is the front).
  const auto window = [](const std::string& url, const std::string& extra) {
    // Each window has one tab with one entry. Both selected and index count from 1, so 1 names the
    // first. The text in extra goes in before the closing brace and has to bring its own leading
    // comma.
    return R"({"tabs":[{"entries":[{"url":")" + url + R"(","title":"Same"}],"index":1}],"selected":1)" + extra + "}";
  };
  struct Case {
    const char* what;
    std::string session;
    std::vector<std::string> urls;
  };
  // The window named by selectedWindow comes first, then the others by rising zIndex, and those
  // without one last. So 3, none, 1 in the file comes out as 1, 3, none. A selectedWindow that is
  // not a number is ignored, and the order of the file remains.
  const std::vector<Case> cases = {
      {"selectedWindow names the front",
       R"({"windows":[)" + window("u:back", R"(,"zIndex":2)") + "," + window("u:front", R"(,"zIndex":1)") +
           R"(],"selectedWindow":2})",
       {"u:front", "u:back"}},
      {"selectedWindow wins over zIndex",
       R"({"windows":[)" + window("u:a", R"(,"zIndex":1)") + "," + window("u:b", R"(,"zIndex":2)") +
           R"(],"selectedWindow":2})",
       {"u:b", "u:a"}},
      {"zIndex alone",
       R"({"windows":[)" + window("u:3", R"(,"zIndex":3)") + "," + window("u:none", "") + "," +
           window("u:1", R"(,"zIndex":1)") + "]}",
       {"u:1", "u:3", "u:none"}},
      {"neither: the file's order",
       R"({"windows":[)" + window("u:a", "") + "," + window("u:b", "") + R"(],"selectedWindow":"x"})",
       {"u:a", "u:b"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> urls;
    for (const auto& page : firefox::SelectedTabs(c.session).pages) urls.push_back(page.url);
    EXPECT_EQ(urls, c.urls) << c.what;
  }
}

// The text a hostile session unpacks to can be as large as the read limit;
// reading it must not take memory by its shape. A child under a tight
// address-space limit reads 10 MB of tiny values.
TEST(FirefoxSessionDeathTest, ManyTinyValuesNeedNoMemoryOfTheirOwn) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory does not fit an address-space limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the sanitizer's shadow memory does not fit an address-space limit";
#endif
#endif
  // In this style the child starts the test program anew, and the memory limit is set in that
  // child, so the other tests run without it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The text is built before the limit is set. The limit is the address space in use, counted in
  // pages of 4096 bytes, plus 192 MiB. The 10 MiB of "0," hold about 5.2 million numbers, which
  // leaves some 38 bytes for each, so a reader that kept a larger node per value would run out.
  // The exit code is 0 only if the single page is found, and its tab is found without selected or
  // index being given.
  EXPECT_EXIT(
      {
        std::string text = R"({"windows":[{"tabs":[{"entries":[{"url":"u:kept","title":"Kept"}]}],"x":[)";
        text.reserve(10u << 20);
        while (text.size() < (10u << 20)) text += "0,";
        text += R"(0]}]})";
        long pages = 0;
        std::ifstream statm("/proc/self/statm");
        statm >> pages;
        struct rlimit limit {};
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(pages) * 4096 + (192u << 20);
        setrlimit(RLIMIT_AS, &limit);
        const OpenPagesResult r = firefox::SelectedTabs(std::move(text));
        std::exit(r.pages.size() == 1 && r.pages[0].url == "u:kept" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(FirefoxSession, DocumentsWithoutWindowsGiveNoPagesAndBrokenOnesAnError) {
  // Valid JSON of another shape is no error, merely a session without pages. A document that
  // breaks off is reported, so the caller can tell the two apart.
  EXPECT_TRUE(firefox::SelectedTabs(R"({"version":1})").pages.empty());
  EXPECT_TRUE(firefox::SelectedTabs(R"({"windows":{}})").pages.empty());
  EXPECT_TRUE(firefox::SelectedTabs("[]").error.empty());
  const OpenPagesResult broken = firefox::SelectedTabs(R"({"windows":[)");
  EXPECT_NE(broken.error.find("not valid JSON"), std::string::npos) << broken.error;
}

TEST(FirefoxSession, DefaultProfileFromProfilesIni) {
  struct Case {
    const char* what;
    std::string ini;
    std::optional<std::string> profile;
  };
  // The choice goes from the Default of an install section, to the profile with Default=1, to a
  // profile that is the only one. Two profiles with neither mark give nothing, as there is no
  // ground to pick one. In the first row the old profile has Default=1 and still loses. A path is
  // joined to the base directory unless IsRelative is 0; leaving that entry out counts as
  // relative.
  const std::vector<Case> cases = {
      {"install section wins",
       "[Profile1]\nName=old\nIsRelative=1\nPath=abc.old\nDefault=1\n\n[Profile0]\nName=new\nIsRelative=1\n"
       "Path=xyz.default-release\n\n[Install4F96D1932A9F858E]\nDefault=xyz.default-release\nLocked=1\n",
       "/h/.mozilla/firefox/xyz.default-release"},
      {"default profile",
       "[General]\nStartWithLastProfile=1\n\n[Profile0]\nPath=one\n\n[Profile1]\nPath=two\nDefault=1\n",
       "/h/.mozilla/firefox/two"},
      {"only profile, CR LF and blanks", "[Profile0]\r\nName = only\r\nIsRelative = 1\r\nPath = p.only\r\n",
       "/h/.mozilla/firefox/p.only"},
      {"absolute path", "[Profile0]\nIsRelative=0\nPath=/data/ff\nDefault=1\n", "/data/ff"},
      {"two profiles, none default", "[Profile0]\nPath=a\n[Profile1]\nPath=b\n", std::nullopt},
      {"no profile", "[General]\nVersion=2\n", std::nullopt},
      {"garbage", "=\n[\n]]\nPath=x\n", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(firefox::DefaultProfile(c.ini, "/h/.mozilla/firefox"), c.profile) << c.what;
}

TEST(FirefoxSession, MozLz4Header) {
  std::string error;
  // The header is eight bytes with a NUL as the last, then the unpacked size in four bytes, lowest
  // first: 10 00 00 00 is 16. Lengths are given because these literals contain NUL bytes. What
  // follows the twelve bytes is the packed block.
  const std::string good = std::string("mozLz40\0", 8) + std::string("\x10\x00\x00\x00", 4) + "block";
  const auto block = firefox::SplitMozLz4(good, error);
  ASSERT_TRUE(block.has_value()) << error;
  EXPECT_EQ(block->decompressedSize, 16u);
  EXPECT_EQ(block->compressed, "block");

  // A file that ends inside the size field is treated like one with a wrong mark. In the last row
  // the size bytes 00 00 00 04 are read lowest first, as 0x04000000.
  const std::vector<std::pair<std::string, std::string>> bad = {
      {"", "no mozLz40 header"},
      {std::string("mozLz40\0\x10\x00", 10), "no mozLz40 header"},
      {std::string("mozLz41\0", 8) + std::string(4, '\0'), "no mozLz40 header"},
      {std::string("mozLz40\0", 8) + "\xff\xff\xff\xff", "more than is believable"},
      // 64 MiB claimed for a block of five bytes: lz4 cannot pack that much.
      {std::string("mozLz40\0", 8) + std::string("\0\0\0\x04", 4) + "block", "more than is believable"},
  };
  for (const auto& [file, reason] : bad) {
    error.clear();
    EXPECT_FALSE(firefox::SplitMozLz4(file, error).has_value());
    EXPECT_NE(error.find(reason), std::string::npos) << error;
  }
}

// Damaged sessions (a crash mid-write, a disk error) must give a value, not
// a crash or a read past the end: mutate a real-shaped session many ways.
TEST(FirefoxSession, MutatedSessionsNeverBreakTheReader) {
  const std::string original = Fixture("session.json");
  // The seed is fixed and the C++ standard defines the sequence of mt19937, so the same edits come
  // up on each run and a failure can be repeated.
  std::mt19937 random(20261222);
  const std::string noise = "{}[]\",:\\u0123456789eE+-.tfn \x80\xff";
  int parsed = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text = original;
    const int edits = 1 + static_cast<int>(random() % 4);
    // A cut at position 0 empties the text, and the loop must stop then, since the next position
    // is taken modulo the size and a size of zero has no remainder.
    for (int e = 0; e < edits && !text.empty(); ++e) {
      const std::size_t at = random() % text.size();
      // The four edits overwrite a byte, delete up to eight, insert one, or cut off the rest. Each
      // round starts from the intact session, so damage does not add up over rounds.
      switch (random() % 4) {
        case 0: text[at] = noise[random() % noise.size()]; break;
        case 1: text.erase(at, 1 + random() % 8); break;
        case 2: text.insert(at, 1, noise[random() % noise.size()]); break;
        case 3: text.resize(at); break;
      }
    }
    const OpenPagesResult r = firefox::SelectedTabs(text);
    if (r.error.empty()) ++parsed;
  }
  // Some mutations keep the document valid; most do not.
  EXPECT_GT(parsed, 0);
  // The two bounds guard the test itself: if every round parsed, or none did, the edits would
  // exercise just one of the reader's outcomes.
  EXPECT_LT(parsed, 3000);
}

}  // namespace
}  // namespace linkshelf
