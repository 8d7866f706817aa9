#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "store/Record.h"

namespace linkshelf {
namespace {

TEST(RecordLine, ParsesWhatALineHoldsAndFormatsItBack) {
  struct Case {
    const char* what;
    std::string line;
    std::optional<Record> record;
    bool roundTrips;
  };
  const std::vector<Case> cases = {
      {"a whole record", "News>>Paper>http://p.example/>Daily>12/20/98>12/01/98>>>>",
       Record{"News", "Paper", "http://p.example/", "Daily", "12/20/98", "12/01/98"}, true},
      {"empty description and visit", "News>>Paper>A>>>1/1/99>>>>", Record{"News", "Paper", "A", "", "", "1/1/99"},
       true},
      {"every field empty but category and name", "C>>N>>>>>>>>", Record{"C", "N", "", "", "", ""}, true},
      {"a query in the address", "S>>Q>http://x/?q=1>d>>1>>>>", Record{"S", "Q", "http://x/?q=1", "d", "", "1"}, true},
      {"truncated after the address: the rest reads as empty", "News>>Paper>A",
       Record{"News", "Paper", "A", "", "", ""}, false},
      {"no terminator", "News>>Paper>A>B>C>D", Record{"News", "Paper", "A", "B", "C", "D"}, false},
      {"a category line is no record", "News?>>", std::nullopt, false},
      {"the divider is no record", "Links-", std::nullopt, false},
      {"no name end", "News>>Paper", std::nullopt, false},
      {"empty line", "", std::nullopt, false},
  };
  for (const auto& c : cases) {
    const auto parsed = ParseRecordLine(c.line);
    EXPECT_EQ(parsed, c.record) << c.what;
    if (parsed && c.roundTrips) {
      EXPECT_EQ(FormatRecordLine(*parsed), c.line) << c.what;
    }
    // The export's parse: the same record or none, up to its address.
    const auto head = ParseRecordHead(c.line);
    ASSERT_EQ(head.has_value(), c.record.has_value()) << c.what;
    if (head) {
      EXPECT_EQ(ToRecord(*head), (Record{c.record->category, c.record->name, c.record->address, "", "", ""}))
          << c.what;
    }
  }
}

TEST(RecordRules, RefuseTheMarkersAndNothingElse) {
  const std::string disallowed = kDisallowedCharacterMessage;
  const std::string divider = kDividerTextMessage;
  struct Case {
    const char* what;
    Record record;
    std::optional<std::string> refusal;
  };
  const Record ok{"News", "Paper", "http://p.example/", "Daily", "", "1/1/99"};
  auto with = [&](auto change) {
    Record r = ok;
    change(r);
    return r;
  };
  const std::vector<Case> cases = {
      {"plain record", ok, std::nullopt},
      {"a query in the address", with([](Record& r) { r.address = "http://x/?q=1&a=2"; }), std::nullopt},
      {"? inside the category", with([](Record& r) { r.category = "Why?Not"; }), std::nullopt},
      {"? ending the name (before one >)", with([](Record& r) { r.name = "What?"; }), std::nullopt},
      {"> in the name", with([](Record& r) { r.name = "a>b"; }), disallowed},
      {"> in the add date", with([](Record& r) { r.addDate = "1>2"; }), disallowed},
      {"category ending in ?", with([](Record& r) { r.category = "Why?"; }), disallowed},
      {"address ending in ? before an empty description", with([](Record& r) {
         r.address = "http://x/?";
         r.description.clear();
       }),
       disallowed},
      {"address ending in ? before a description", with([](Record& r) { r.address = "http://x/?"; }), std::nullopt},
      {"description ending in ? before an empty visit", with([](Record& r) { r.description = "Really?"; }), disallowed},
      {"add date ending in ?", with([](Record& r) { r.addDate = "1/1/99?"; }), disallowed},
      {"Links- in any case", with([](Record& r) { r.description = "my LINKS-page"; }), divider},
      {"Links- opening a field", with([](Record& r) { r.category = "links-x"; }), divider},
      {"Links- after other dashes", with([](Record& r) { r.address = "http://a-b.example/-/Links-"; }), divider},
      {"dashes without Links", with([](Record& r) { r.name = "-inks- Link- s-"; }), std::nullopt},
      {"> and Links- together: the character message", with([](Record& r) {
         r.name = "Links-";
         r.description = "x>y";
       }),
       disallowed},
      // Fields longer than the batch writer's sixteen-byte blocks.
      {"> in the last, partial block of a long address",
       with([](Record& r) { r.address = "http://example.org/a/very/long/path>x"; }), disallowed},
      {"Links- past the first block", with([](Record& r) { r.description = "a description that mentions links-here"; }),
       divider},
      {"a line break in a long name, > after it", with([](Record& r) { r.name = "first line\r\nsecond line has >"; }),
       disallowed},
      {"a line break splitting Links-", with([](Record& r) { r.name = "Links\r\n-"; }), std::nullopt},
  };
  for (const auto& c : cases) {
    Record flattened = c.record;
    FlattenRecord(flattened);
    EXPECT_EQ(RecordRefusal(flattened), c.refusal) << c.what;
    // The batch writer's one-scan form decides the same.
    Record screened = c.record;
    EXPECT_EQ(FlattenAndScreen(screened), c.refusal) << c.what;
    EXPECT_EQ(screened, flattened) << c.what;
  }
}

// The rule as the file sees it: refused exactly when a field holds ">" or
// the record's line would hold the category marker.
TEST(RecordRules, AQuestionMarkIsRefusedExactlyWhereTheLineWouldHoldTheMarker) {
  const std::vector<std::string> values = {"", "?", "a", "a?", "?a", "a?b"};
  for (const auto& a : values)
    for (const auto& b : values)
      for (const auto& c : values) {
        for (int place = 0; place < 4; ++place) {
          Record r{"C", "N", "A", "D", "V", "T"};
          std::string* fields[] = {&r.category, &r.name, &r.address, &r.description, &r.lastVisit, &r.addDate};
          *fields[place] = a;
          *fields[place + 1] = b;
          *fields[place + 2] = c;
          const bool marker = FormatRecordLine(r).find("?>>") != std::string::npos;
          EXPECT_EQ(HasDisallowedCharacter(r), marker) << FormatRecordLine(r);
        }
      }
}

TEST(RecordRules, FlattenEveryLineBreakToOneSpace) {
  Record r{"a\r\nb", "c\rd", "e\nf", "g\r\n\r\nh", "", "i"};
  FlattenRecord(r);
  EXPECT_EQ(r, (Record{"a b", "c d", "e f", "g  h", "", "i"}));
}

}  // namespace
}  // namespace linkshelf
