#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "exchange/Duplicates.h"
#include "fakes/DataFileFixture.h"
#include "fakes/FakeFeatureHost.h"
#include "fakes/FakeProgramPorts.h"
#include "forms/dialogs/frmFindDuplicates.h"
#include "forms/main/DuplicatesFeature.h"
#include "store/AddressKey.h"
#include "store/FormatData.h"
#include "store/Record.h"
#include "store/Text.h"
#include "store/TextEncoding.h"
#include "support/Files.h"

namespace linkshelf {
namespace {

using namespace fakes;
using testing_support::ReadFile;
using testing_support::WriteFile;

const std::string kFile = CrLf({
    "News?>>",
    "Search?>>",
    "Links-",
    "News>>Paper>http://paper.example/>>>1/1/20>>>>",
    "Search>>Lexa>http://lexa.example/>>>1/2/20>>>>",
    "News>>Paper again>HTTP://Paper.Example:80>>>1/3/20>>>>",
    "Search>>Lexa>http://lexa.example/>>>1/2/20>>>>",
    "Search>>Other>http://other.example/>>>1/4/20>>>>",
    "News>>Lexa news>http://lexa.example/>>3/3/20>1/5/20>>>>",
});

std::vector<std::vector<std::string>> Shape(const DuplicateList& groups) {
  std::vector<std::vector<std::string>> shape;
  for (const DuplicateGroup& g : groups) {
    std::vector<std::string> names{std::string(g.address)};
    for (const DuplicateEntry& e : g.entries)
      names.push_back(std::string(e.Fields().category) + "/" + std::string(e.Fields().name));
    shape.push_back(names);
  }
  return shape;
}

TEST(Duplicates, GroupsTheAddressesHeldMoreThanOnceInFileOrder) {
  EXPECT_EQ(Shape(FindDuplicateGroups(kFile)),
            (std::vector<std::vector<std::string>>{
                {"http://paper.example/", "News/Paper", "News/Paper again"},
                {"http://lexa.example/", "Search/Lexa", "Search/Lexa", "News/Lexa news"},
            }));
  EXPECT_TRUE(FindDuplicateGroups(CrLf({"Links-", "A>>x>http://x/>>>>>>>"})).empty());
}

TEST(Duplicates, RemovesExactlyTheChosenLinesAmongIdenticalOnes) {
  const DuplicateList groups = FindDuplicateGroups(kFile);
  // The second of the two identical "Lexa" lines, and "Paper again".
  std::size_t removed = 0;
  const std::string rest = WithoutEntries(kFile, {groups[1].entries[1], groups[0].entries[1]}, removed);
  EXPECT_EQ(removed, 2u);
  EXPECT_EQ(rest,
            CrLf({
                "News?>>", "Search?>>", "Links-", "News>>Paper>http://paper.example/>>>1/1/20>>>>",
                "Search>>Lexa>http://lexa.example/>>>1/2/20>>>>", "Search>>Other>http://other.example/>>>1/4/20>>>>",
                "News>>Lexa news>http://lexa.example/>>3/3/20>1/5/20>>>>",
                "",  // a rewrite leaves the file in its normal form, as a delete does
            }));
  // An entry the file no longer holds is left alone and counted out.
  const std::string again = WithoutEntries(rest, {groups[0].entries[1]}, removed);
  EXPECT_EQ(removed, 0u);
  EXPECT_EQ(again, rest);
}

// The groups as the plain reading makes them: every line ParseRecordView
// takes for a record with an address, grouped by AddressKey in the order of
// each group's first record.
struct Expected {
  std::string line, address;
  std::size_t occurrence;
};
std::vector<std::vector<Expected>> Reference(std::string_view text) {
  std::map<std::string, std::size_t> groupOfKey;
  std::vector<std::vector<Expected>> groups;
  ForEachLine(text, [&](std::string_view line) {
    const auto record = ParseRecordView(line);
    if (!record || record->address.empty()) return;
    const auto [at, added] = groupOfKey.emplace(AddressKey(record->address), groups.size());
    if (added) groups.emplace_back();
    std::vector<Expected>& group = groups[at->second];
    std::size_t occurrence = 0;
    for (const Expected& e : group) occurrence += e.line == line ? 1 : 0;
    group.push_back({std::string(line), std::string(record->address), occurrence});
  });
  std::erase_if(groups, [](const std::vector<Expected>& g) { return g.size() < 2; });
  return groups;
}

void ExpectAsReference(const DuplicateList& found, std::string_view text) {
  const auto expected = Reference(text);
  ASSERT_EQ(found.size(), expected.size());
  for (std::size_t g = 0; g < expected.size(); ++g) {
    ASSERT_EQ(found[g].entries.size(), expected[g].size()) << "group " << g;
    EXPECT_EQ(found[g].address, expected[g][0].address);
    for (std::size_t e = 0; e < expected[g].size(); ++e) {
      const DuplicateEntry& entry = found[g].entries[e];
      EXPECT_EQ(entry.line, expected[g][e].line) << "group " << g << " entry " << e;
      EXPECT_EQ(entry.address, expected[g][e].address);
      EXPECT_EQ(entry.Occurrence(), expected[g][e].occurrence);
      const RecordView fields = entry.Fields();
      const RecordView parsed = *ParseRecordView(entry.line);
      EXPECT_EQ(fields.category, parsed.category);
      EXPECT_EQ(fields.name, parsed.name);
      EXPECT_EQ(fields.addDate, parsed.addDate);
      EXPECT_EQ(fields.lastVisit, parsed.lastVisit);
    }
  }
}

// Random files of every kind of line a hand-edited file may hold: records
// whose ">>" or fields straddle the search's 64-byte blocks, a category with
// a lone ">", empty names and addresses, lines with no name's end, lone CRs
// and LFs, identical lines, and addresses that differ only where the normal
// form does not look; small ones, and large ones that are searched in
// several stretches at once.
std::string RandomFile(std::mt19937& random, std::size_t lines) {
  const auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
  const std::vector<std::string> addresses = {
      "http://paper.example/",
      "HTTP://Paper.Example:80",
      "http://paper.example",
      "http://paper.example/%7Ea",
      "http://paper.example/~a",
      "https://lexa.example/a/b?c",
      "https://lexa.example:443/a/b?c",
      "https://LEXA.example/a/b?c",
      "https://lexa.example/A/b?c",
      "mailto:x@example",
      "MAILTO:x@example",
      "file:///home/x",
      "not a url",
      "Not a url",
      "http://h\xC3\xA9.example/",
      "http://a.example?q",
      "http://a.example/?q",
      "https://www.a-rather-long-host-name.example/with/a/long/path/that/crosses/blocks"};
  const std::vector<std::string> texts = {
      "", "a", "News", "A>B", "Caf\xC3\xA9", "x y z", std::string(40, 'c'), std::string(63, 'd'), std::string(70, 'e')};
  const std::vector<std::string> ends = {"\r\n", "\r\n", "\r\n", "\r\n", "\r", "\n\r\n"};
  std::string text;
  std::string last;
  for (std::size_t n = 0; n < lines; ++n) {
    std::string line;
    switch (random() % 12) {
      case 0: line = pick(texts) + "?>>"; break;
      case 1: line = "Links-"; break;
      case 2: line = pick(texts) + ">" + pick(texts); break;                           // no ">>"
      case 3: line = pick(texts) + ">>" + pick(texts); break;                          // no name's end
      case 4: line = pick(texts) + ">>" + pick(texts) + ">"; break;                    // no address
      case 5: line = pick(texts) + ">>" + pick(texts) + ">>a>>>>"; break;              // an empty address
      case 6: line = last; break;                                                      // the line before again
      case 7: line = pick(texts) + ">>" + pick(texts) + ">" + pick(addresses); break;  // no end after it
      default:
        line = pick(texts) + ">>" + pick(texts) + ">" + pick(addresses) + ">" + pick(texts) + ">1/2/20>1/1/20>>>>";
    }
    last = line;
    text += line + pick(ends);
  }
  if (random() % 2 == 0 && !text.empty()) text.resize(text.size() - 2);  // the last line without its end
  return text;
}

// Both sweeps, the one with 64-byte registers (where the processor has
// them) and the other.
struct EachSweep : ::testing::TestWithParam<bool> {
  void SetUp() override { AllowWideDuplicateSweep(GetParam()); }
  void TearDown() override { AllowWideDuplicateSweep(true); }
};
INSTANTIATE_TEST_SUITE_P(Duplicates, EachSweep, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Wide" : "Narrow"; });

TEST_P(EachSweep, GroupsAsThePlainReadingOfEveryLine) {
  std::mt19937 random(7);
  for (int n = 0; n < 400 && !HasFailure(); ++n) {
    const std::string text = RandomFile(random, random() % 80);
    SCOPED_TRACE(text);
    ExpectAsReference(FindDuplicateGroups(text), text);
  }
  for (const std::size_t lines : {20000u, 60000u}) {
    const std::string text = RandomFile(random, lines);
    ExpectAsReference(FindDuplicateGroups(text), text);
  }
}

// Any choice of entries, in any order, removes exactly those lines: among
// identical lines, the ones at the chosen places.
TEST(Duplicates, RemovesAnyChoiceAmongManyIdenticalLines) {
  std::mt19937 random(3);
  for (int n = 0; n < 40 && !HasFailure(); ++n) {
    const std::string text = RandomFile(random, 200 + random() % 400);
    const DuplicateList groups = FindDuplicateGroups(text);
    const auto expected = Reference(text);
    ASSERT_EQ(groups.size(), expected.size());
    std::vector<DuplicateEntry> chosen;
    std::map<std::string, std::vector<bool>> drop;  // by line, which of the identical ones
    for (std::size_t g = 0; g < groups.size(); ++g)
      for (std::size_t e = 0; e < groups[g].entries.size(); ++e) {
        if (random() % 3 != 0) continue;
        chosen.push_back(groups[g].entries[e]);
        std::vector<bool>& which = drop[expected[g][e].line];
        which.resize(std::max(which.size(), expected[g][e].occurrence + 1));
        which[expected[g][e].occurrence] = true;
      }
    std::shuffle(chosen.begin(), chosen.end(), random);
    std::string kept;
    std::map<std::string, std::size_t> seen;
    ForEachLine(text, [&](std::string_view line) {
      const std::size_t occurrence = seen[std::string(line)]++;
      const auto found = drop.find(std::string(line));
      if (found == drop.end() || occurrence >= found->second.size() || !found->second[occurrence]) kept.append(line);
    });
    ToNormalForm(kept, FileEncoding::Utf8);
    std::size_t removed = 0;
    EXPECT_EQ(WithoutEntries(text, chosen, removed), kept);
    EXPECT_EQ(removed, chosen.size());
  }
}

// The file's bytes as read: UTF-8 as it is, anything else as Windows-1252,
// as every other reader of the data file takes them.
TEST(Duplicates, ReadsTheFileBytesInTheFileEncoding) {
  const auto bytesOf = [](const std::string& text) {
    FileBytes bytes;
    bytes.data = std::make_unique_for_overwrite<char[]>(text.size());
    std::memcpy(bytes.data.get(), text.data(), text.size());
    bytes.size = text.size();
    return bytes;
  };
  for (const std::string name : {"Caf\xC3\xA9", "Caf\xE9", "Cafe"}) {
    const std::string text = CrLf({"A>>" + name + ">http://x.example/>>>", "B>>" + name + ">HTTP://X.example>>>"});
    const std::string utf8 = IsValidUtf8(text) ? text : DecodeWindows1252ToUtf8(text);
    const DuplicateList found = FindDuplicateGroups(bytesOf(text));
    ExpectAsReference(found, utf8);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].entries[1].Fields().name, name == "Cafe" ? "Cafe" : "Caf\xC3\xA9");
  }
}

// Read from the file, each part of it grouped as it comes in: as from its
// bytes whole, whatever lines cross the parts and the pieces they are read
// in, and whichever encoding the file is in.
TEST_P(EachSweep, ReadFromTheFileGroupsAsFromItsBytes) {
  TempDir dir;
  const auto path = dir.path() / "Bookmarks.bkm";
  std::mt19937 random(11);
  std::vector<std::pair<std::string, std::string>> cases = {
      {"empty", ""},
      {"small", kFile},
      {"several parts", RandomFile(random, 60000)},
      {"in Windows-1252",
       RandomFile(random, 40000) + CrLf({"A>>Caf\xE9>http://x.example/>>>", "B>>x>HTTP://X.example>>>"})},
  };
  // A line over most of the file, so that some part holds no line start,
  // or only one whose LF comes in the next part.
  {
    std::string text = RandomFile(random, 2000);
    text += "Long>>" + std::string(3u << 20, 'n') + ">http://lexa.example/>>>\r\n" + RandomFile(random, 2000);
    cases.emplace_back("a line over several parts", text);
  }
  // A CR as the last byte of each part, the LF after it the first of the
  // next, for every number of parts the file may be read in.
  {
    std::string text = RandomFile(random, 80000);
    for (std::size_t parts = 2; parts <= 4; ++parts)
      for (std::size_t t = 1; t < parts; ++t) {
        const std::size_t at = text.size() / parts * t;
        text[at - 1] = '\r';
        text[at] = '\n';
      }
    cases.emplace_back("a line end across the parts", text);
  }
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    WriteFile(path, text);
    DuplicateList found;
    ASSERT_EQ(FindDuplicateGroups(path, found).status, ReadStatus::Ok);
    ExpectAsReference(found, IsValidUtf8(text) ? text : DecodeWindows1252ToUtf8(text));
  }
  DuplicateList left = FindDuplicateGroups(kFile);
  const ReadResult missing = FindDuplicateGroups(dir.path() / "none.bkm", left);
  EXPECT_EQ(missing.status, ReadStatus::Missing);
  EXPECT_EQ(left.size(), 2u);  // untouched
  EXPECT_EQ(FindDuplicateGroups(dir.path(), left).status, ReadStatus::Failed);
}

struct DuplicatesWindow : ::testing::Test {
  FakeProgramPorts ports;
  TempDir dir;
  std::unique_ptr<FakeFeatureHost> host;
  std::unique_ptr<DuplicatesFeature> feature;
  void SetUp() override {
    ports.settings.Set("Settings", "Directory", dir.path().string());
    ports.settings.Set("Settings", "BookmarkFile", "/Bookmarks.bkm");
    WriteFile(dir.path() / "Bookmarks.bkm", kFile);
    host = std::make_unique<FakeFeatureHost>(ports.Ports());
    feature = std::make_unique<DuplicatesFeature>(*host);
  }
};

TEST_F(DuplicatesWindow, DeletesTheSelectedInOneWriteAndListsWhatIsLeft) {
  std::vector<std::vector<std::string>> after;
  ports.host.On<frmFindDuplicates>([&](frmFindDuplicates& form) {
    EXPECT_FALSE(form.btnDelete.enabled);
    form.lstDuplicates_SelectionChanged({{0, 1}, {1, 0}, {1, 1}});
    EXPECT_TRUE(form.btnDelete.enabled);
    form.btnDelete_Click();
    after = Shape(form.groups);
    EXPECT_FALSE(form.btnDelete.enabled);
  });
  ASSERT_TRUE(host->menus.Run("mnuFindDuplicates"));
  EXPECT_EQ(ReadFile(dir.path() / "Bookmarks.bkm"), CrLf({
                                                        "News?>>",
                                                        "Search?>>",
                                                        "Links-",
                                                        "News>>Paper>http://paper.example/>>>1/1/20>>>>",
                                                        "Search>>Other>http://other.example/>>>1/4/20>>>>",
                                                        "News>>Lexa news>http://lexa.example/>>3/3/20>1/5/20>>>>",
                                                        "",
                                                    }));
  EXPECT_TRUE(after.empty());
  EXPECT_EQ(host->calls.back(), "reset from text");
  EXPECT_TRUE(ports.dialogs.messages.empty());
}

TEST_F(DuplicatesWindow, OpeningOneRecordsNoVisit) {
  ports.host.On<frmFindDuplicates>([&](frmFindDuplicates& form) { form.lstDuplicates_Open(1, 2); });
  ASSERT_TRUE(host->menus.Run("mnuFindDuplicates"));
  EXPECT_EQ(ports.shell.opened, (std::vector<std::string>{"http://lexa.example/"}));
  EXPECT_EQ(ReadFile(dir.path() / "Bookmarks.bkm"), kFile);
}

TEST_F(DuplicatesWindow, SaysWhenTheFileChangedMeanwhile) {
  ports.host.On<frmFindDuplicates>([&](frmFindDuplicates& form) {
    WriteFile(dir.path() / "Bookmarks.bkm", CrLf({"Links-"}));
    form.lstDuplicates_SelectionChanged({{0, 0}});
    form.btnDelete_Click();
    EXPECT_TRUE(form.groups.empty());
  });
  ASSERT_TRUE(host->menus.Run("mnuFindDuplicates"));
  ASSERT_EQ(ports.dialogs.messages.size(), 1u);
  EXPECT_NE(ports.dialogs.messages[0].text.find("changed meanwhile"), std::string::npos);
  EXPECT_EQ(ReadFile(dir.path() / "Bookmarks.bkm"), CrLf({"Links-"}));
}

}  // namespace
}  // namespace linkshelf
