// The rows of `linkshelf list`, made a line at a time in whole blocks for
// the usual record, must be those of the line-by-line parser for every
// line: unusual records, lines too near the end of the text for whole
// blocks, categories longer than a block, lines longer than the counts a
// block can hold.

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "cli/ListRows.h"
#include "store/DataFile.h"
#include "store/Record.h"
#include "store/Text.h"

namespace linkshelf::cli {
namespace {

// The rows as the line-by-line parser gives them.
std::string ExpectedRows(std::string_view text, const std::optional<std::string>& category) {
  std::string rows;
  // Lines up to and including the first divider give no rows, so a text without a divider gives
  // none at all. A later line equal to the divider goes to the parser like any other.
  bool afterDivider = false;
  ForEachLine(text, [&](std::string_view line) {
    if (!afterDivider) {
      afterDivider = line == kDivider;
      return;
    }
    const std::optional<RecordView> r = ParseRecordView(line);
    // The category is compared as it stands in the record, before tabs are replaced, and without
    // regard to letter case.
    if (!r || (category && !IEquals(r->category, *category))) return;
    bool first = true;
    for (std::string_view field : {r->category, r->name, r->address, r->description, r->lastVisit, r->addDate}) {
      if (!first) rows += '\t';
      // A tab inside a field becomes a space, since tabs separate the six fields of a row.
      for (const char c : field) rows += c == '\t' ? ' ' : c;
      first = false;
    }
    rows += '\n';
  });
  return rows;
}

// The flag starts true so that an empty text, for which Append is never called, counts as ASCII
// just as it does in IsAscii.
struct Listed {
  std::string rows;
  bool ascii = true;
};

Listed Rows(std::string_view text, const std::optional<std::string>& category, bool wide) {
  // One TabRows must serve the whole text: the divider may lie in a part already consumed, and
  // later calls see only what is left.
  TabRows tabRows(category);
  tabRows.SetWideSteps(wide);
  OutText out;
  Listed listed;
  while (!text.empty()) {
    bool ascii = true;
    // Append returns how many bytes it consumed, and the next call starts right after them. The
    // loop ends only if each call consumes something.
    text.remove_prefix(tabRows.Append(text, out, ascii));
    // One call reports only on the part it took, so the results are joined; a single non-ASCII
    // part makes the whole text non-ASCII.
    listed.ascii = listed.ascii && ascii;
  }
  listed.rows = std::string(out.View());
  return listed;
}

// The cast matters where char is signed: there \xC3 is negative and would pass for a value below
// 0x80.
bool IsAscii(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

void ExpectSameRows(const std::string& text, const std::string& what) {
  // The filter is written "cat" while the usual records say "Cat", so the filtered runs give rows
  // only if letter case is ignored.
  for (const std::optional<std::string>& category : {std::optional<std::string>(), std::optional<std::string>("cat")}) {
    for (const bool wide : {true, false}) {
      const Listed listed = Rows(text, category, wide);
      EXPECT_EQ(listed.rows, ExpectedRows(text, category))
          << what << (category ? ", one category" : "") << (wide ? "" : ", sixteen-byte steps");
      // The flag covers the whole text, including lines that give no row, such as those before the
      // divider or of another category.
      EXPECT_EQ(listed.ascii, IsAscii(text)) << what;
    }
  }
}

TEST(TabRows, GiveTheRowsOfTheLineByLineParser) {
  const std::string head = "Cat?>>\r\nLinks-\r\n";
  const std::string usual = "Cat>>Name>https://a/>Desc>1/2/99>1/1/99>>>>\r\n";
  const std::string longField(300, 'n');
  const std::string longLine(5000, 'x');  // more than 255 blocks of sixteen bytes
  // Most odd lines are followed by two usual records, 90 bytes in all, which keeps them away from
  // the end of the text and shows that the records after an odd line are still read correctly.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"nothing", ""},
      {"no divider", usual + usual},
      {"usual records", head + usual + usual + usual},
      {"the last line within a block of the end", head + usual + "cat>>N>a>d>v>t>>>>"},
      {"the last line without its end", head + std::string(64, 'p') + "\r\n" + usual + "C>>n>a"},
      {"tabs and letter case of the category", head + "cAt\t>>N\tx>a\t>d>v>t>>>>\r\n" + usual + usual},
      {"non-ASCII", head + "Cat>>N\xC3\xA9>a>d>v>t>>>>\r\n" + usual + usual},
      {"a single > in the category", head + "a>b>>c>d>e>f>g>>>>\r\na>b>>c>d>e>f>>>>\r\n" + usual + usual},
      {"fields missing or empty",
       head + "c>>n>\r\nc>>n>a>\r\nc>>n\r\nc>>>>>>>>>\r\nc>>n>a>d>v>>>>\r\n" + usual + usual},
      {"more fields than a record has", head + "c>>n>a>d>v>t>u>w>>>>\r\n" + usual + usual},
      {"three > closing instead of four", head + "c>>n>a>d>v>t>>>\r\n" + usual + usual},
      {"a category longer than a block", head + std::string(40, 'C') + ">>n>a>d>v>t>>>>\r\n" + usual + usual},
      {"long fields", head + "c>>" + longField + ">" + longField + ">d>v>t>>>>\r\n" + usual + usual},
      {"a line of more than 255 blocks", head + "c>>n>" + longLine + ">d>v>t>>>>\r\n" + usual + usual},
      {"lone CRs, LFs and empty lines", head + "c>>n\n>a>d>v>t>>>>\r\r\n\r\n\nc>>n>a>d>v>t>>>>\r" + usual + usual},
      {"lines with no >", head + "plain text\r\n\r\n" + usual + "Links-\r\n" + usual},
  };
  for (const auto& [what, text] : cases) ExpectSameRows(text, what);
}

TEST(TabRows, GiveTheRowsOfTheLineByLineParserForRandomText) {
  // The seed is fixed and the numbers are reduced with % rather than by a distribution, whose
  // results may differ between standard libraries. The round number in a failure message therefore
  // identifies the same text everywhere.
  std::mt19937 random(19);
  const std::vector<std::string> pieces = {"a",  "Cat", "cat", ">",        ">>", ">>>>",   "\r\n",
                                           "\r", "\n",  "\t",  "\xC3\xA9", "?",  "Links-", std::string(20, 'x')};
  const std::string usual = "Cat>>Name>https://a/>Desc>1/2/99>1/1/99>>>>\r\n";
  for (int round = 0; round < 300; ++round) {
    // Every third round starts without the head, so rows appear only if a "Links-" fragment
    // happens to stand alone on a line.
    std::string text = round % 3 == 0 ? "" : "Cat?>>\r\nLinks-\r\n";
    const int parts = static_cast<int>(random() % 400);
    // About a third of the draws are whole usual records, so that runs of ordinary lines alternate
    // with broken ones. A fragment without a line end joins whatever follows it, which also spoils
    // some usual records.
    for (int i = 0; i < parts; ++i) text += random() % 3 == 0 ? usual : pieces[random() % pieces.size()];
    ExpectSameRows(text, "random text " + std::to_string(round));
  }
}

// A text longer than the window is taken a window at a time, each cut
// after a line end and its LF.
TEST(TabRows, TakeALargeTextAWindowAtATime) {
  std::string text = "Cat?>>\r\nLinks-\r\n";
  // The filler grows from 0 to 96 characters and starts again at i = 97, so line lengths vary and
  // the window ends fall at different places within a line. At three windows or more, one Append
  // cannot take the whole text.
  for (std::size_t i = 0; text.size() < 3 * TabRows::kWindow; ++i)
    text += "Cat>>N" + std::to_string(i) + ">https://a/" + std::string(i % 97, 'p') + ">d>v>t>>>>\r\n";
  ExpectSameRows(text, "a large text");
}

}  // namespace
}  // namespace linkshelf::cli
