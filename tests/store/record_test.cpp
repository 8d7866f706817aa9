/*
 * Checks a record's way between its line in the file and its fields, and the rules for what a
 * field may hold. Parsing is tried in three forms that must agree: the full parse, the shorter one
 * that stops at the address, and RecordSweep, which walks a whole text and is held against a line
 * by line reading. The rules follow from the line format: a field may not bring in a separator,
 * form the category mark with what follows it, or contain the divider's text. They are checked on
 * flattened records, and FlattenAndScreen must reach the same verdict in a single call.
 */
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "store/Record.h"
#include "store/Text.h"

namespace linkshelf {
namespace {

TEST(RecordLine, ParsesWhatALineHoldsAndFormatsItBack) {
  // `roundTrips` is false for lines that parse although their end is missing: formatting writes
  // all separators and the closing ">>>>", so it cannot give such a line back.
  struct Case {
    const char* what;
    std::string line;
    std::optional<Record> record;
    bool roundTrips;
  };
  // In "C>>N>>>>>>>>" the eight marks after N are one each to close the name, address, description
  // and visit, then the four that end the line.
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
    // Must hold before the fields are compared, since c.record is dereferenced below.
    ASSERT_EQ(head.has_value(), c.record.has_value()) << c.what;
    if (head) {
      // ToRecord leaves the description and both dates empty even when the line has them, so the
      // expected record is cut down the same way.
      EXPECT_EQ(ToRecord(*head), (Record{c.record->category, c.record->name, c.record->address, "", "", ""})) << c.what;
    }
  }
}

// What the sweep must give: each line of ForEachLine with ParseRecordView's
// record of it, fields compared as texts and as places in the text.
std::vector<std::pair<std::string_view, std::optional<RecordView>>> LinesOneByOne(std::string_view text) {
  // The views point into `text`, so its owner has to outlive the returned list.
  std::vector<std::pair<std::string_view, std::optional<RecordView>>> lines;
  ForEachLine(text, [&](std::string_view line) { lines.emplace_back(line, ParseRecordView(line)); });
  return lines;
}

void ExpectSameAsOneByOne(std::string_view text, const std::string& what) {
  const auto expected = LinesOneByOne(text);
  RecordSweep sweep(text);
  std::string_view line;
  // Kept across rounds, as `line` is: the sweep has to clear it on a line without a record, or the
  // has_value comparison below catches the one left from before.
  std::optional<RecordView> record;
  std::size_t n = 0;
  while (sweep.Next(line, record)) {
    // Keeps the next line from reading past the end of `expected`. In a helper an ASSERT leaves
    // just this function, so the calling test goes on with its next text.
    ASSERT_LT(n, expected.size()) << what << ": a line too many";
    const auto& [wantLine, wantRecord] = expected[n];
    EXPECT_EQ(line.data(), wantLine.data()) << what << ", line " << n;
    EXPECT_EQ(line, wantLine) << what << ", line " << n;
    ASSERT_EQ(record.has_value(), wantRecord.has_value()) << what << ", line " << n << ": " << line;
    if (record) {
      const RecordView& r = *record;
      const RecordView& w = *wantRecord;
      // Comparing data() as well as the text tells empty fields apart: in "A>>>1" the description
      // and the visit are both empty but start one byte from each other.
      for (const auto& [got, want] : {std::pair{r.category, w.category}, std::pair{r.name, w.name},
                                      std::pair{r.address, w.address}, std::pair{r.description, w.description},
                                      std::pair{r.lastVisit, w.lastVisit}, std::pair{r.addDate, w.addDate}}) {
        EXPECT_EQ(got, want) << what << ", line " << n << ": " << line;
        EXPECT_EQ(got.data(), want.data()) << what << ", line " << n << ": " << line;
      }
    }
    ++n;
  }
  // The loop can notice a surplus line only; this count notices a sweep that stopped early.
  EXPECT_EQ(n, expected.size()) << what << ": lines missing";
}

TEST(RecordSweep, GivesTheLinesAndRecordsOfTheLineByLineReaders) {
  const std::string longName(150, 'n');
  // The lengths are chosen around blocks of 64 bytes. After 63 letters the CR sits at offset 63,
  // the last byte of the first block, and its LF opens the second. A field of 150 letters is
  // longer than two blocks.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"nothing", ""},
      {"records and a category line",
       "News?>>\r\nLinks-\r\nNews>>Paper>http://p/>Daily>1/2/99>1/1/99>>>>\r\nC>>N>>>>>>>>\r\n"},
      {"the last line without its end", "a>>b>c\r\nx>>y>z"},
      {"lone CRs and LFs inside lines", "a>>b\nc>d\re>>f>g\n\r\n\r\r"},
      {"a single > in the category and >>> at its end", "a>b>>c>d\r\n>>>x>>>>\r\n>>\r\n>>>\r\n"},
      {"more fields than a record has", "a>>b>c>d>e>f>g>h>i>>>>>>>>\r\n"},
      {"a record across the sweep's blocks", longName + ">>" + longName + ">" + longName + ">d>e>f>>>>\r\n" +
                                                 std::string(63, 'x') + "\r\n" + std::string(62, '>') + "\r\n"},
      {"a CR as the last byte of a block", std::string(63, 'a') + "\r\nb>>c>d"},
  };
  for (const auto& [what, text] : cases) ExpectSameAsOneByOne(text, what);

  // Texts of the bytes that matter, in every order: the sweep's blocks meet
  // each of them at each place.
  std::mt19937 random(20240607);
  // Four of the nine characters are ">", so runs such as ">>" and ">>>>" come up often, next to
  // CRs and LFs in either order.
  const std::string alphabet = ">>>>\r\n\ta-";
  for (int round = 0; round < 300; ++round) {
    // The spaces are placeholders that the loop below overwrites. Length 0 is possible, and 400
    // bytes reach into a seventh block of 64.
    std::string text(std::uniform_int_distribution<std::size_t>(0, 400)(random), ' ');
    for (char& c : text) c = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
    ExpectSameAsOneByOne(text, "random text " + std::to_string(round));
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
  // The empty last visit matters: a description ending in "?" is then followed by ">>" and forms
  // the mark. The address may end in "?" here because "Daily" separates the two ">" after it.
  const Record ok{"News", "Paper", "http://p.example/", "Daily", "", "1/1/99"};
  // Changes a fresh copy, so `ok` stays the same for all cases.
  auto with = [&](auto change) {
    Record r = ok;
    change(r);
    return r;
  };
  // A category is followed by ">>" and an add date by ">>>>", so neither may end in "?" whatever
  // the other fields hold. A field in between depends on whether the next one is empty. When both
  // rules are broken, the message about the character wins.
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
    // Comes before the check because it can change the verdict: "Links\r\n-" turns into "Links -",
    // which no longer contains the divider's text.
    FlattenRecord(flattened);
    EXPECT_EQ(RecordRefusal(flattened), c.refusal) << c.what;
    // The batch writer's one-scan form decides the same.
    Record screened = c.record;
    EXPECT_EQ(FlattenAndScreen(screened), c.refusal) << c.what;
    // Holds for refused records too: FlattenAndScreen leaves them flattened, not half done.
    EXPECT_EQ(screened, flattened) << c.what;
  }
}

// The rule as the file sees it: refused exactly when a field holds ">" or
// the record's line would hold the category marker.
TEST(RecordRules, AQuestionMarkIsRefusedExactlyWhereTheLineWouldHoldTheMarker) {
  // No value contains ">", so this tries the "?" half of the rule alone, and the formatted line
  // itself is the judge.
  const std::vector<std::string> values = {"", "?", "a", "a?", "?a", "a?b"};
  for (const auto& a : values)
    for (const auto& b : values)
      for (const auto& c : values) {
        // Slides three neighbouring fields along the six, from category, name and address up to
        // description, visit and add date; place + 2 never passes 5. With 6 values in each field
        // that makes 864 records.
        for (int place = 0; place < 4; ++place) {
          Record r{"C", "N", "A", "D", "V", "T"};
          std::string* fields[] = {&r.category, &r.name, &r.address, &r.description, &r.lastVisit, &r.addDate};
          *fields[place] = a;
          *fields[place + 1] = b;
          *fields[place + 2] = c;
          // With place 2, "a?" and then "" give "a?>>", which holds the mark; "a?" and then "a"
          // give "a?>a", which does not.
          const bool marker = FormatRecordLine(r).find("?>>") != std::string::npos;
          EXPECT_EQ(HasDisallowedCharacter(r), marker) << FormatRecordLine(r);
        }
      }
}

TEST(RecordRules, FlattenEveryLineBreakToOneSpace) {
  // CRLF counts as one break, so "g\r\n\r\nh" gets two spaces, one for each break, and the breaks
  // are not merged.
  Record r{"a\r\nb", "c\rd", "e\nf", "g\r\n\r\nh", "", "i"};
  FlattenRecord(r);
  EXPECT_EQ(r, (Record{"a b", "c d", "e f", "g  h", "", "i"}));
}

}  // namespace
}  // namespace linkshelf
