#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/Duplicates.h"
#include "fakes/DataFileFixture.h"
#include "fakes/FakeFeatureHost.h"
#include "fakes/FakeProgramPorts.h"
#include "forms/dialogs/frmFindDuplicates.h"
#include "forms/main/DuplicatesFeature.h"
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

std::vector<std::vector<std::string>> Shape(const std::vector<DuplicateGroup>& groups) {
  std::vector<std::vector<std::string>> shape;
  for (const DuplicateGroup& g : groups) {
    std::vector<std::string> names{g.address};
    for (const DuplicateEntry& e : g.entries) names.push_back(e.record.category + "/" + e.record.name);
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
  const std::vector<DuplicateGroup> groups = FindDuplicateGroups(kFile);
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
