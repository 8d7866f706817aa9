/*
 * Runs ApplyChanges over a file's text with a list of deletes and new addresses, and checks the
 * text it leaves along with its result. In the cases here a change ends in one of three ways:
 * done, not found as described, or refused, and the three add up to the number of changes given.
 * One change that fails does not hold up the others in the list.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fakes/DataFileFixture.h"
#include "store/Mending.h"

// Many records deleted or re-addressed in one pass: which record each
// change takes, and what is left alone.
namespace linkshelf {
namespace {

using fakes::CrLf;

// Leaves both dates empty although the records in the file carry some. The cases still expect a
// match, so a record is found by category, name, address and description.
Record R(std::string name, std::string address, std::string description = {}) {
  return {"News", std::move(name), std::move(address), std::move(description), {}, {}};
}
// No new address means the record is to go; a value, as in Readdress, replaces its address.
RecordChange Delete(Record r) { return {std::move(r), std::nullopt}; }
RecordChange Readdress(Record r, std::string to) { return {std::move(r), std::move(to)}; }

TEST(Mending, EachChangeTakesItsRecord) {
  // `meanwhile` holds positions in `changes`, not in the file: when the third of three deletes
  // finds nothing, it is {2}.
  struct Case {
    const char* what;
    std::string file;
    std::vector<RecordChange> changes;
    std::string expected;  // "": the text unchanged
    std::size_t done;
    std::vector<std::size_t> meanwhile;
    std::size_t refused;
  };
  // Two records alike in all but their dates, so the dates left over show which of them was taken.
  const std::string two = CrLf({"News?>>", "Links-", "News>>Same>http://a/>>1>2>>>>", "News>>Same>http://a/>>3>4>>>>"});
  const std::vector<Case> cases = {
      {"a record held twice: one delete takes the first",
       two,
       {Delete(R("Same", "http://a/"))},
       CrLf({"News?>>", "Links-", "News>>Same>http://a/>>3>4>>>>"}),
       1,
       {},
       0},
      {"two deletes take both",
       two,
       {Delete(R("Same", "http://a/")), Delete(R("Same", "http://a/"))},
       CrLf({"News?>>", "Links-"}),
       2,
       {},
       0},
      {"a third finds none left",
       two,
       {Delete(R("Same", "http://a/")), Delete(R("Same", "http://a/")), Delete(R("Same", "http://a/"))},
       CrLf({"News?>>", "Links-"}),
       2,
       {2},
       0},
      {"letter case does not matter, as everywhere a record is found",
       CrLf({"News?>>", "Links-", "News>>Paper>HTTP://A/>D>1>2>>>>"}),
       {Readdress({"news", "paper", "http://a/", "d", {}, {}}, "https://a/")},
       CrLf({"News?>>", "Links-", "News>>Paper>https://a/>D>1>2>>>>"}),
       1,
       {},
       0},
      {"a record broken over two lines by hand is still found",
       CrLf({"News?>>", "Links-", "News>>Paper>http://a/>D>", "1>2>>>>", "News>>Other>http://b/>>>3>>>>"}),
       {Delete(R("Paper", "http://a/", "D"))},
       CrLf({"News?>>", "Links-", "News>>Other>http://b/>>>3>>>>"}),
       1,
       {},
       0},
      {"an address the file cannot hold is refused, the record kept",
       CrLf({"News?>>", "Links-", "News>>Paper>http://a/>>1>2>>>>", "News>>Other>http://b/>>>3>>>>"}),
       {Readdress(R("Paper", "http://a/"), "http://a/?"), Delete(R("Other", "http://b/"))},
       CrLf({"News?>>", "Links-", "News>>Paper>http://a/>>1>2>>>>"}),
       1,
       {},
       1},
      {"changed meanwhile: nothing done, nothing rewritten",
       CrLf({"News?>>", "Links-", "News>>Paper>http://a/>New words>1>2>>>>"}),
       {Delete(R("Paper", "http://a/", "Old words"))},
       "",
       0,
       {0},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = c.file;
    // Changes `text` in place, hence the copy of the case's file.
    const MendResult result = ApplyChanges(text, FileEncoding::Utf8, c.changes);
    if (!c.expected.empty()) {
      EXPECT_EQ(text, c.expected);
    }
    EXPECT_EQ(result.done, c.done);
    EXPECT_EQ(result.changedMeanwhile, c.meanwhile);
    EXPECT_EQ(result.refused.size(), c.refused);
  }
}

}  // namespace
}  // namespace linkshelf
