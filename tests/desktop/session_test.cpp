#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "desktop/FirefoxSession.h"
#include "desktop/Json.h"

namespace linkshelf {
namespace {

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

TEST(Json, ReadsValuesMembersAndEscapes) {
  const auto parsed = json::Parse(R"( {"s":"a\"b\\c\/\n\u00e9\ud83d\udcda","n":-12.5e1,"t":true,"f":false,"z":null,
                                       "a":[1,[2,{}]],"dup":1,"dup":2} )");
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  const json::Value& v = parsed.value;
  EXPECT_EQ(v.Find("s")->AsString(), "a\"b\\c/\n\xc3\xa9\xf0\x9f\x93\x9a");
  EXPECT_EQ(v.Find("n")->AsNumber(), -125);
  EXPECT_TRUE(v.Find("t")->AsBool());
  EXPECT_FALSE(v.Find("f")->AsBool());
  EXPECT_EQ(v.Find("z")->kind(), json::Value::Kind::Null);
  EXPECT_EQ(v.Find("a")->Elements()[1].Elements()[1].kind(), json::Value::Kind::Object);
  EXPECT_EQ(v.Find("dup")->AsNumber(), 1);
  EXPECT_EQ(v.Find("missing"), nullptr);
  EXPECT_EQ(v.Find("a")->Find("x"), nullptr);
}

TEST(Json, LoneSurrogatesBecomeReplacementCharacters) {
  const auto parsed = json::Parse(R"(["\ud800x","\udc00","\ud800\u0041"])");
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  EXPECT_EQ(parsed.value.Elements()[0].AsString(), "\xef\xbf\xbdx");
  EXPECT_EQ(parsed.value.Elements()[1].AsString(), "\xef\xbf\xbd");
  EXPECT_EQ(parsed.value.Elements()[2].AsString(), "\xef\xbf\xbd" "A");
}

TEST(Json, MalformedAndHostileDocumentsAreRefusedWithAReason) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "end"},
      {"   ", "end"},
      {"[1,]", "expected a value"},
      {"[1 2]", "expected ',' or ']'"},
      {"{\"a\" 1}", "expected ':'"},
      {"{\"a\":1,}", "expected a member name"},
      {"{1:2}", "expected a member name"},
      {"[\"abc", "end"},
      {"[\"a\x01\"]", "control character"},
      {"[\"\\x\"]", "bad escape"},
      {"[\"\\u12\"]", "escape"},
      {"[tru]", "unknown word"},
      {"[-]", "expected a value"},
      {"[1.]", "expected a digit"},
      {"{} {}", "text after the end"},
      {std::string(100000, '['), "nested too deeply"},
      {std::string(json::kMaxDepth + 1, '[') + std::string(json::kMaxDepth + 1, ']'), "nested too deeply"},
      {"[" + std::string(50000, '{'), "expected a member name"},
  };
  for (const auto& [text, reason] : cases) {
    const auto parsed = json::Parse(text);
    EXPECT_FALSE(parsed.ok()) << text.substr(0, 40);
    EXPECT_NE(parsed.error.find(reason), std::string::npos) << text.substr(0, 40) << ": " << parsed.error;
  }
  // Exactly at the limit is still a document.
  const auto deepest = json::Parse(std::string(json::kMaxDepth, '[') + std::string(json::kMaxDepth, ']'));
  EXPECT_TRUE(deepest.ok()) << deepest.error;
}

TEST(FirefoxSession, SelectedTabOfEachWindowThatHasOne) {
  const OpenPagesResult r = firefox::SelectedTabs(Fixture("session.json"));
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(Describe(r), (std::vector<std::string>{
                             "B \u2014 \"quoted\" \xf0\x9f\x93\x9a | https://b.example/",
                             "about:newtab | about:newtab",  // no title: the address is the title
                         }));
}

TEST(FirefoxSession, DocumentsWithoutWindowsGiveNoPagesAndBrokenOnesAnError) {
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
  const std::vector<Case> cases = {
      {"install section wins",
       "[Profile1]\nName=old\nIsRelative=1\nPath=abc.old\nDefault=1\n\n[Profile0]\nName=new\nIsRelative=1\n"
       "Path=xyz.default-release\n\n[Install4F96D1932A9F858E]\nDefault=xyz.default-release\nLocked=1\n",
       "/h/.mozilla/firefox/xyz.default-release"},
      {"default profile", "[General]\nStartWithLastProfile=1\n\n[Profile0]\nPath=one\n\n[Profile1]\nPath=two\nDefault=1\n",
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
  const std::string good = std::string("mozLz40\0", 8) + std::string("\x10\x00\x00\x00", 4) + "block";
  const auto block = firefox::SplitMozLz4(good, error);
  ASSERT_TRUE(block.has_value()) << error;
  EXPECT_EQ(block->decompressedSize, 16u);
  EXPECT_EQ(block->compressed, "block");

  const std::vector<std::pair<std::string, std::string>> bad = {
      {"", "no mozLz40 header"},
      {std::string("mozLz40\0\x10\x00", 10), "no mozLz40 header"},
      {std::string("mozLz41\0", 8) + std::string(4, '\0'), "no mozLz40 header"},
      {std::string("mozLz40\0", 8) + "\xff\xff\xff\xff", "more than is believable"},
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
  std::mt19937 random(20261222);
  const std::string noise = "{}[]\",:\\u0123456789eE+-.tfn \x80\xff";
  int parsed = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text = original;
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits && !text.empty(); ++e) {
      const std::size_t at = random() % text.size();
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
  EXPECT_LT(parsed, 3000);
}

}  // namespace
}  // namespace linkshelf
