// Every browser-shaped sample against what a sound reader finds in it.

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "exchange/Charset.h"
#include "exchange/NetscapeReader.h"

namespace linkshelf {
namespace {

// Runs ReadNetscapeBookmarks over fixture files and compares what comes out with the rows of
// expected.tsv. ReadFixture loads a file's bytes, ExpectedFor picks that file's rows from the
// table, and TriplesOf brings the reader's bookmarks into the same shape, so plain vector equality
// checks content and order together. One parameterized test covers the browser samples, and two
// single tests cover a code page twin and a hostile file.
struct Triple {
  std::string category, name, address;
  bool operator==(const Triple&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so a failed vector comparison shows readable
// fields instead of raw bytes.
void PrintTo(const Triple& t, std::ostream* os) {
  *os << "[" << t.category << " | " << t.name << " | " << t.address << "]";
}

std::string FixturePath(const std::string& name) { return std::string(LINKSHELF_FIXTURES) + "/netscape/" + name; }

std::string ReadFixture(const std::string& name) {
  // Binary mode hands over line ends and code page bytes unchanged, which the encoding checks
  // depend on.
  std::ifstream in(FixturePath(name), std::ios::binary);
  // ASSERT_TRUE would not compile in a function that returns a value, so after a failed open the
  // test goes on with an empty string.
  EXPECT_TRUE(in) << "cannot open fixture " << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Expected {
  std::vector<Triple> bookmarks;  // "" as the category: outside every folder
  std::set<std::string> emptyFolders;
};

Expected ExpectedFor(const std::string& file) {
  Expected expected;
  std::istringstream table(ReadFixture("expected.tsv"));
  std::string line;
  while (std::getline(table, line)) {
    std::vector<std::string> cells;
    std::size_t start = 0;
    // Pushes the text before each tab; the rest follows after the loop. Empty cells are kept, so
    // "bookmark\tf\t\tn\ta" still gives five cells, with "" as the category.
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
      cells.push_back(line.substr(start, tab - start));
    cells.push_back(line.substr(start));
    // The length test comes first because cells[1] and cells[2] are read below.
    if (cells.size() < 3 || cells[1] != file) continue;
    if (cells[0] == "bookmark" && cells.size() == 5) expected.bookmarks.push_back({cells[2], cells[3], cells[4]});
    if (cells[0] == "empty") expected.emptyFolders.insert(cells[2]);
  }
  return expected;
}

std::vector<Triple> TriplesOf(const NetscapeImport& result) {
  std::vector<Triple> triples;
  for (const auto& b : result.bookmarks)
    triples.push_back({std::string(b.category), std::string(b.name), std::string(b.address)});
  return triples;
}

struct SampleCase {
  const char* file;
  const char* rootCategory;
  SourceEncoding encoding;
};

void PrintTo(const SampleCase& c, std::ostream* os) { *os << c.file; }

class NetscapeSample : public ::testing::TestWithParam<SampleCase> {};

TEST_P(NetscapeSample, ReadsEveryBookmarkInItsInnermostFolder) {
  const SampleCase& sample = GetParam();
  const NetscapeImport result = ReadNetscapeBookmarks(ReadFixture(sample.file));
  const Expected expected = ExpectedFor(sample.file);
  // Without rows, a reader that found nothing would match an empty list and pass.
  ASSERT_FALSE(expected.bookmarks.empty());

  EXPECT_EQ(result.rootCategory, sample.rootCategory);
  EXPECT_EQ(result.encoding, sample.encoding);

  // Firefox queries are passed over, and said so; everything else is read.
  std::vector<Triple> wanted;
  std::vector<Triple> wantedSkipped;
  // Taken by value so the category can be filled in. rfind with position 0 matches "place:" only
  // at the start of the address.
  for (Triple t : expected.bookmarks) {
    // The table leaves the category empty outside folders, where the reader reports the root
    // title, such as "Bookmarks Menu".
    if (t.category.empty()) t.category = sample.rootCategory;
    (t.address.rfind("place:", 0) == 0 ? wantedSkipped : wanted).push_back(t);
  }
  EXPECT_EQ(TriplesOf(result), wanted);
  std::vector<Triple> skipped;
  for (const auto& s : result.skipped) {
    skipped.push_back({s.category, s.name, s.address});
    EXPECT_EQ(s.reason, kSkippedQuery);
  }
  EXPECT_EQ(skipped, wantedSkipped);

  // Skipped entries count as use too, so a folder holding only queries is not expected among the
  // empty ones.
  std::set<std::string> used;
  for (const auto& b : result.bookmarks) used.insert(std::string(b.category));
  for (const auto& s : result.skipped) used.insert(s.category);
  std::set<std::string> empty;
  for (const auto& f : result.folders)
    if (!used.count(f)) empty.insert(f);
  EXPECT_EQ(empty, expected.emptyFolders);
}

INSTANTIATE_TEST_SUITE_P(
    Browsers, NetscapeSample,
    ::testing::Values(SampleCase{"firefox-like.html", "Bookmarks Menu", SourceEncoding::Utf8},
                      SampleCase{"firefox-current-like.html", "Bookmarks Menu", SourceEncoding::Utf8},
                      SampleCase{"chrome-like.html", "Bookmarks", SourceEncoding::Utf8},
                      SampleCase{"netscape4-like.html", "Bookmarks for Jane Roe", SourceEncoding::Utf8},
                      SampleCase{"netscape4-cp1252.html", "Bookmarks for Jane Roe", SourceEncoding::Windows1252},
                      SampleCase{"odd.html", "Bookmarks", SourceEncoding::Utf8},
                      SampleCase{"old-export.html", "Bookmarks", SourceEncoding::Utf8}),
    [](const auto& info) {
      // Parameterized test names may hold only letters, digits and underscores, so "odd.html"
      // becomes "odd_html".
      std::string name = info.param.file;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

TEST(NetscapeSample, CodePageFileReadsAsItsUtf8Twin) {
  const auto utf8 = ReadNetscapeBookmarks(ReadFixture("netscape4-like.html"));
  const auto cp1252 = ReadNetscapeBookmarks(ReadFixture("netscape4-cp1252.html"));
  EXPECT_EQ(TriplesOf(cp1252), TriplesOf(utf8));
  EXPECT_EQ(cp1252.folders, utf8.folders);
}

// The hostile file: every sentinel in its folder and order, and nothing that
// comes out can break a data-file line or carry bytes that are not text.
TEST(NetscapeSample, HostileFileYieldsEverySentinelAndOnlyCleanText) {
  const NetscapeImport result = ReadNetscapeBookmarks(ReadFixture("hostile.html"));
  std::vector<Triple> sentinels;
  for (const auto& b : result.bookmarks)
    if (b.name.rfind("Sentinel ", 0) == 0)
      sentinels.push_back({std::string(b.category), std::string(b.name), std::string(b.address)});
  std::vector<Triple> wanted = ExpectedFor("hostile.html").bookmarks;
  // The root title comes from the result itself, so this test does not check the title.
  for (Triple& t : wanted)
    if (t.category.empty()) t.category = result.rootCategory;
  EXPECT_EQ(sentinels, wanted);

  // The cast matters where char is signed: byte 0xC3 would be -61, below 0x20, and valid UTF-8
  // would be rejected.
  const auto clean = [](std::string_view text) {
    if (!charset::IsValidUtf8(text)) return false;
    for (const char c : text)
      if (static_cast<unsigned char>(c) < 0x20) return false;
    return true;
  };
  // Covers the bookmarks without the "Sentinel " prefix as well, which the comparison above leaves
  // out.
  for (const auto& b : result.bookmarks) {
    EXPECT_TRUE(clean(b.category) && clean(b.name) && clean(b.address)) << b.address.substr(0, 80);
    EXPECT_FALSE(b.name.empty());
    EXPECT_FALSE(b.address.empty());
    EXPECT_LE(b.category.size(), kMaxFolderNameBytes);
  }
  for (const auto& s : result.skipped) EXPECT_EQ(s.reason, kSkippedNoAddress) << s.name;
}

}  // namespace
}  // namespace linkshelf
