/*
 * Tests the details panel without the main form, against a small bookmark file, fake dialogs, a
 * fake clock and a fake shell. ShowBookmark fills the boxes from a record; on an edit, GotFocus
 * stashes the old text and LostFocus finds the record by it, writes the change and returns an
 * EditOutcome. The Go button checks that the record is still there, opens the address and then
 * writes the visit date. Most checks compare the entire file, so a change to any other record
 * would show.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fakes/DataFileFixture.h"
#include "forms/main/DetailsPanel.h"
#include "store/Readers.h"

namespace linkshelf {
namespace {

using fakes::CrLf;
using fakes::Message;

// Sports News comes first in the file, so a bare text search for News would
// hit its record; Other is stored with its category in another letter case.
const std::string kFile = CrLf({"Sports News?>>", "News?>>", "Links-", "Sports News>>Paper>A1>Scores>>1/1/99>>>>",
                                "News>>Paper>A2>Daily>>1/2/99>>>>", "news>>Other>A3>>>1/4/99>>>>", ""});

// Builds the standard file with one line exchanged, counted from 0: 3 is Paper in Sports News, 4
// is Paper in News and 5 is Other. The lines repeat those of kFile and must stay in step with
// them, and the index must be within the list.
std::string WithLine(int index, const std::string& line) {
  std::vector<std::string> lines = {"Sports News?>>",
                                    "News?>>",
                                    "Links-",
                                    "Sports News>>Paper>A1>Scores>>1/1/99>>>>",
                                    "News>>Paper>A2>Daily>>1/2/99>>>>",
                                    "news>>Other>A3>>>1/4/99>>>>",
                                    ""};
  lines[static_cast<std::size_t>(index)] = line;
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

// The panel is constructed from members of f, so f has to be declared first. The file is written
// in the constructor body, before a test can call ShowBookmark.
struct Panel {
  fakes::DataFileFixture f;
  DetailsPanel panel{f.file, f.dialogs, f.clock, f.shell};
  explicit Panel(const std::string& content = kFile) { f.Write(content); }
};

// The five texts of the panel as one value, so a single comparison covers them. A default Shown
// stands for an empty panel.
struct Shown {
  std::string name, address, description, lstVisit, addDate;
  bool operator==(const Shown&) const = default;
};

Shown Fields(const DetailsPanel& p) {
  return {p.txtName.caption, p.txtAddress.caption, p.txtDescription.caption, p.txtLstVisit.caption,
          p.txtAdditionDate.caption};
}

struct ShowCase {
  const char* what;
  std::string content;
  std::string category, name;
  // No value means that ShowBookmark is expected to find nothing.
  std::optional<Shown> shown;
};

TEST(ShowBookmark, FillsThePanelFromTheLastMatchingRecord) {
  const std::string twoPapers =
      CrLf({"News?>>", "Links-", "News>>Paper>A2>First>>1/2/99>>>>", "News>>Paper>A9>Later>5/5/99>1/9/99>>>>", ""});
  // clang-format off
  const std::vector<ShowCase> cases = {
      {"News, whatever Sports News holds", kFile, "News", "Paper", Shown{"Paper", "A2", "Daily", "", "1/2/99"}},
      {"Sports News", kFile, "Sports News", "Paper", Shown{"Paper", "A1", "Scores", "", "1/1/99"}},
      {"record whose category differs in case", kFile, "News", "Other", Shown{"Other", "A3", "", "", "1/4/99"}},
      {"the name as stored", kFile, "NEWS", "paper", Shown{"Paper", "A2", "Daily", "", "1/2/99"}},
      {"two with the same name: the later one", twoPapers, "News", "Paper", Shown{"Paper", "A9", "Later", "5/5/99", "1/9/99"}},
      {"a name that only starts another", kFile, "News", "Pap", std::nullopt},
      {"category only in the other one", kFile, "Sports", "Paper", std::nullopt},
  };
  // clang-format on
  for (const auto& c : cases) {
    // A new panel for each case; on a used one, a failed search would leave the previous bookmark
    // in the boxes.
    Panel p(c.content);
    EXPECT_EQ(p.panel.ShowBookmark(c.category, c.name), c.shown.has_value()) << c.what;
    if (c.shown) {
      EXPECT_EQ(Fields(p.panel), *c.shown) << c.what;
      // The tag keeps the category as the caller asked for it, not as stored: asking for NEWS
      // leaves "NEWS", although the name shown is the stored "Paper".
      EXPECT_EQ(p.panel.txtName.tag, c.category) << c.what;
      EXPECT_TRUE(p.panel.txtName.enabled && p.panel.txtAddress.enabled && p.panel.txtDescription.enabled) << c.what;
      // The two dates are set by the program, so their boxes stay closed to typing.
      EXPECT_FALSE(p.panel.txtLstVisit.enabled || p.panel.txtAdditionDate.enabled) << c.what;
    } else {
      EXPECT_EQ(Fields(p.panel), Shown{}) << c.what;
      EXPECT_FALSE(p.panel.txtName.enabled) << c.what;
    }
    EXPECT_EQ(p.f.Content(), c.content) << c.what;
  }
}

// A failed search must not mix old and new: the texts and the category tag still describe the same
// bookmark, so a following edit reaches the right record.
TEST(ShowBookmark, NoMatchKeepsThePanelAsItWas) {
  Panel p;
  ASSERT_TRUE(p.panel.ShowBookmark("News", "Paper"));
  const Shown before = Fields(p.panel);
  EXPECT_FALSE(p.panel.ShowBookmark("News", "Gone"));
  EXPECT_EQ(Fields(p.panel), before);
  EXPECT_EQ(p.panel.txtName.tag, "News");
}

enum class Box { Name, Address, Description };

void Focus(DetailsPanel& p, Box box) {
  switch (box) {
    case Box::Name: p.txtName_GotFocus(); break;
    case Box::Address: p.txtAddress_GotFocus(); break;
    case Box::Description: p.txtDescription_GotFocus(); break;
  }
}

EditOutcome Leave(DetailsPanel& p, Box box) {
  switch (box) {
    case Box::Name: return p.txtName_LostFocus();
    case Box::Address: return p.txtAddress_LostFocus();
    case Box::Description: break;
  }
  // Description leaves the switch and is handled here, which gives the function a return value on
  // every path.
  return p.txtDescription_LostFocus();
}

Control& TheBox(DetailsPanel& p, Box box) {
  switch (box) {
    case Box::Name: return p.txtName;
    case Box::Address: return p.txtAddress;
    case Box::Description: break;
  }
  return p.txtDescription;
}

// Goes through an edit as a user would. The focus has to come first, because the stash must take
// the old text before the new one replaces it.
EditOutcome Type(DetailsPanel& p, Box box, const std::string& text) {
  Focus(p, box);
  TheBox(p, box).caption = text;
  return Leave(p, box);
}

struct EditCase {
  const char* what;
  std::string name;  // the bookmark under News shown in the panel
  Box box;
  std::string typed;
  EditOutcome outcome;
  std::string file;
  std::string boxAfter;
  std::vector<Message> messages;
  int beeps = 0;
};

TEST(InPlaceEdit, WritesRefusesOrPutsBack) {
  const Message disallowed{kDisallowedCharacterMessage, "Error", MsgIcon::None};
  const Message divider{kDividerTextMessage, "Error", MsgIcon::None};
  // clang-format off
  const std::vector<EditCase> cases = {
      {"name", "Paper", Box::Name, "Daily Paper", EditOutcome::Written,
       WithLine(4, "News>>Daily Paper>A2>Daily>>1/2/99>>>>"), "Daily Paper", {}},
      {"address", "Paper", Box::Address, "http://x", EditOutcome::Written,
       WithLine(4, "News>>Paper>http://x>Daily>>1/2/99>>>>"), "http://x", {}},
      {"description emptied", "Paper", Box::Description, "", EditOutcome::Written,
       WithLine(4, "News>>Paper>A2>>>1/2/99>>>>"), "", {}},
      {"an empty description filled", "Other", Box::Description, "now described", EditOutcome::Written,
       WithLine(5, "news>>Other>A3>now described>>1/4/99>>>>"), "now described", {}},
      {"the record keeps its stored category", "Other", Box::Name, "Renamed", EditOutcome::Written,
       WithLine(5, "news>>Renamed>A3>>>1/4/99>>>>"), "Renamed", {}},
      {"line breaks become spaces", "Paper", Box::Description, "one\r\ntwo\nthree\rfour", EditOutcome::Written,
       WithLine(4, "News>>Paper>A2>one two three four>>1/2/99>>>>"), "one two three four", {}},
      {"> refused", "Paper", Box::Name, "a>b", EditOutcome::Refused, kFile, "Paper", {disallowed}},
      {"a query in the address is written", "Paper", Box::Address, "http://x/?q=1", EditOutcome::Written,
       WithLine(4, "News>>Paper>http://x/?q=1>Daily>>1/2/99>>>>"), "http://x/?q=1", {}},
      {"? before the empty visit date refused", "Paper", Box::Description, "Daily?", EditOutcome::Refused, kFile,
       "Daily", {disallowed}},
      {"Links- in any case refused", "Paper", Box::Description, "see links-page", EditOutcome::Refused, kFile,
       "Daily", {divider}},
      {"emptied name put back", "Paper", Box::Name, "", EditOutcome::Skipped, kFile, "Paper", {}, 1},
      {"emptied address put back", "Paper", Box::Address, "", EditOutcome::Skipped, kFile, "A2", {}, 1},
  };
  // clang-format on
  for (const auto& c : cases) {
    Panel p;
    ASSERT_TRUE(p.panel.ShowBookmark("News", c.name)) << c.what;
    EXPECT_EQ(Type(p.panel, c.box, c.typed), c.outcome) << c.what;
    // Refused and skipped edits must leave the file exactly as it was, and the box goes back to
    // the stored text.
    EXPECT_EQ(p.f.Content(), c.file) << c.what;
    EXPECT_EQ(TheBox(p.panel, c.box).caption, c.boxAfter) << c.what;
    EXPECT_EQ(p.f.dialogs.messages, c.messages) << c.what;
    EXPECT_EQ(p.f.dialogs.beeps, c.beeps) << c.what;
    // The stash is gone: the next edit starts from what the box now shows.
    EXPECT_TRUE(p.panel.txtLstVisit.tag.empty() && p.panel.txtAddress.tag.empty() && p.panel.txtDescription.tag.empty())
        << c.what;
  }
}

// Each edit has to look for what the previous one wrote: the address edit finds Paper2, and the
// description edit finds Paper2 with A22.
TEST(InPlaceEdit, SuccessiveEditsOfOneBookmark) {
  Panel p;
  ASSERT_TRUE(p.panel.ShowBookmark("News", "Paper"));
  EXPECT_EQ(Type(p.panel, Box::Name, "Paper2"), EditOutcome::Written);
  EXPECT_EQ(Type(p.panel, Box::Address, "A22"), EditOutcome::Written);
  EXPECT_EQ(Type(p.panel, Box::Description, "D2"), EditOutcome::Written);
  EXPECT_EQ(p.f.Content(), WithLine(4, "News>>Paper2>A22>D2>>1/2/99>>>>"));
}

TEST(InPlaceEdit, TabbingThroughWithoutTypingLeavesTheFileAlone) {
  // The two records differ in their dates alone. The panel shows the later one, so a needless
  // write could land on the first and change its dates.
  const std::string duplicates =
      CrLf({"News?>>", "Links-", "News>>Paper>A2>D>>1/2/99>>>>", "News>>Paper>A2>D>7/7/99>1/9/99>>>>", ""});
  struct Case {
    const char* what;
    std::string content;
    std::string category, name;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"plain record", kFile, "News", "Paper"},
      {"category stored in another case", kFile, "News", "Other"},
      {"two identical keys with different dates", duplicates, "News", "Paper"},
  };
  // clang-format on
  for (const auto& c : cases) {
    Panel p(c.content);
    ASSERT_TRUE(p.panel.ShowBookmark(c.category, c.name)) << c.what;
    // The second round catches a stash that the first one left behind.
    for (int round = 0; round < 2; ++round) {
      for (Box box : {Box::Name, Box::Address, Box::Description}) {
        Focus(p.panel, box);
        // The exact outcome is left open; what matters is that the record is found, also when its
        // category is stored as "news".
        EXPECT_NE(Leave(p.panel, box), EditOutcome::NotFound) << c.what;
      }
    }
    EXPECT_EQ(p.f.Content(), c.content) << c.what;
    EXPECT_TRUE(p.f.dialogs.messages.empty()) << c.what;
  }
}

TEST(InPlaceEdit, NeverBuildsAKeyFromTwoBookmarks) {
  Panel p;
  ASSERT_TRUE(p.panel.ShowBookmark("News", "Paper"));
  p.panel.txtAddress_GotFocus();  // stash "A2"
  // A label click does not take the focus: the address box keeps it.
  ASSERT_TRUE(p.panel.ShowBookmark("Sports News", "Paper"));
  p.panel.txtAddress.caption = "A1-new";
  EXPECT_EQ(p.panel.txtAddress_LostFocus(), EditOutcome::Written);
  EXPECT_EQ(p.f.Content(), WithLine(3, "Sports News>>Paper>A1-new>Scores>>1/1/99>>>>"));
}

TEST(InPlaceEdit, LostFocusWithoutGotFocusKeysOnWhatTheFileHolds) {
  Panel p;
  ASSERT_TRUE(p.panel.ShowBookmark("News", "Paper"));
  // There was no GotFocus and so no stash; the record has to be found by the name the panel last
  // read or wrote, not by the typed text.
  p.panel.txtName.caption = "Typed";
  EXPECT_EQ(p.panel.txtName_LostFocus(), EditOutcome::Written);
  EXPECT_EQ(p.f.Content(), WithLine(4, "News>>Typed>A2>Daily>>1/2/99>>>>"));
  // A second lost-focus keys on the name just written, not on the first one.
  p.panel.txtName.caption = "Again";
  EXPECT_EQ(p.panel.txtName_LostFocus(), EditOutcome::Written);
  EXPECT_EQ(p.f.Content(), WithLine(4, "News>>Again>A2>Daily>>1/2/99>>>>"));
  EXPECT_TRUE(p.f.dialogs.messages.empty());
}

TEST(InPlaceEdit, NothingShownNothingWritten) {
  Panel p;
  p.panel.txtName_GotFocus();
  // With no bookmark shown, the empty name is simply ignored; the beep belongs to a real name that
  // was emptied.
  EXPECT_EQ(p.panel.txtName_LostFocus(), EditOutcome::Skipped);
  EXPECT_EQ(p.f.Content(), kFile);
  EXPECT_EQ(p.f.dialogs.beeps, 0);
}

TEST(InPlaceEdit, ARecordChangedElsewhereIsNotOverwritten) {
  Panel p;
  ASSERT_TRUE(p.panel.ShowBookmark("News", "Paper"));
  // The address now differs from the one on display, so the record no longer matches even though
  // category and name do. The edit is dropped and the box returns to Paper.
  const std::string changed = WithLine(4, "News>>Paper>A2-elsewhere>Daily>>1/2/99>>>>");
  p.f.Write(changed);
  EXPECT_EQ(Type(p.panel, Box::Name, "Renamed"), EditOutcome::NotFound);
  EXPECT_EQ(p.f.Content(), changed);
  EXPECT_EQ(p.panel.txtName.caption, "Paper");
  ASSERT_EQ(p.f.dialogs.messages.size(), 1u);
  EXPECT_EQ(p.f.dialogs.messages[0].title, "Linkshelf");
  EXPECT_NE(p.f.dialogs.messages[0].text.find("changed outside Linkshelf"), std::string::npos);
}

TEST(InPlaceEdit, AFileThatCannotBeWrittenKeepsTheOldText) {
  Panel p;
  ASSERT_TRUE(p.panel.ShowBookmark("News", "Paper"));
  // This replaces all permission bits, leaving the owner read access. The test needs a user bound
  // by these bits, as the superuser can write regardless.
  std::filesystem::permissions(p.f.path(), std::filesystem::perms::owner_read);
  EXPECT_EQ(Type(p.panel, Box::Name, "Renamed"), EditOutcome::WriteFailed);
  EXPECT_EQ(p.f.Content(), kFile);
  EXPECT_EQ(p.panel.txtName.caption, "Paper");
  EXPECT_EQ(p.f.dialogs.messages.size(), 1u);
}

TEST(Go, OpensTheAddressThenRecordsTheVisit) {
  struct Case {
    const char* what;
    std::string name;
    std::string file;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"plain record", "Paper", WithLine(4, "News>>Paper>A2>Daily>1/3/99>1/2/99>>>>")},
      {"category stored in another case", "Other", WithLine(5, "news>>Other>A3>>1/3/99>1/4/99>>>>")},
  };
  // clang-format on
  for (const auto& c : cases) {
    Panel p;
    p.f.clock.date = "1/3/99";
    ASSERT_TRUE(p.panel.ShowBookmark("News", c.name)) << c.what;
    std::string shownWhenOpened, fileWhenOpened;
    // The callback runs at the moment the address is opened and records the state then, which
    // proves the order: open first, date afterwards.
    p.f.shell.onOpen = [&](const std::string&) {
      shownWhenOpened = p.panel.txtLstVisit.caption;
      fileWhenOpened = p.f.Content();
    };
    EXPECT_EQ(p.panel.btnGo_Click(), EditOutcome::Written) << c.what;
    EXPECT_EQ(shownWhenOpened, "") << c.what;
    EXPECT_EQ(fileWhenOpened, kFile) << c.what;
    // The visit date appears in the box and in the file together, taken from the fake clock.
    EXPECT_EQ(p.panel.txtLstVisit.caption, "1/3/99") << c.what;
    EXPECT_EQ(p.f.Content(), c.file) << c.what;
    EXPECT_EQ(p.f.shell.opened, std::vector<std::string>{p.panel.txtAddress.caption}) << c.what;
  }
}

TEST(Go, AnAddressThatCannotBeOpenedIsReportedAndNoVisitRecorded) {
  Panel p;
  ASSERT_TRUE(p.panel.ShowBookmark("News", "Paper"));
  // A refusal text makes the fake shell fail. The panel shows that text unchanged and, since the
  // date is written after opening, leaves the file alone.
  p.f.shell.refusal = "Linkshelf cannot open \"A2\": it is not a web address.";
  EXPECT_EQ(p.panel.btnGo_Click(), EditOutcome::NotOpened);
  EXPECT_EQ(p.f.Content(), kFile);
  EXPECT_TRUE(p.panel.txtLstVisit.caption.empty());
  ASSERT_EQ(p.f.dialogs.messages.size(), 1u);
  EXPECT_EQ(p.f.dialogs.messages[0], (Message{p.f.shell.refusal, "Linkshelf", MsgIcon::Exclamation}));
}

TEST(Go, DoesNothingWithoutABookmark) {
  Panel p;
  EXPECT_EQ(p.panel.btnGo_Click(), EditOutcome::Skipped);
  EXPECT_TRUE(p.f.shell.opened.empty());
  EXPECT_EQ(p.f.Content(), kFile);
  EXPECT_TRUE(p.panel.txtLstVisit.caption.empty());
}

TEST(Go, AStaleBookmarkIsNeitherVisitedNorOpened) {
  Panel p;
  ASSERT_TRUE(p.panel.ShowBookmark("News", "Paper"));
  // Name and address still match; the changed description alone makes the record stale. The check
  // comes before opening, so the shell is not called.
  const std::string changed = WithLine(4, "News>>Paper>A2>Changed>>1/2/99>>>>");
  p.f.Write(changed);
  EXPECT_EQ(p.panel.btnGo_Click(), EditOutcome::NotFound);
  EXPECT_EQ(p.f.Content(), changed);
  EXPECT_TRUE(p.f.shell.opened.empty());
  EXPECT_TRUE(p.panel.txtLstVisit.caption.empty());
  ASSERT_EQ(p.f.dialogs.messages.size(), 1u);
  EXPECT_EQ(p.f.dialogs.messages[0].title, "Linkshelf");
}

TEST(Go, AFailedWriteIsReportedAndTheAddressStillOpens) {
  Panel p;
  ASSERT_TRUE(p.panel.ShowBookmark("News", "Paper"));
  std::filesystem::permissions(p.f.path(), std::filesystem::perms::owner_read);
  EXPECT_EQ(p.panel.btnGo_Click(), EditOutcome::WriteFailed);
  EXPECT_EQ(p.f.Content(), kFile);
  EXPECT_TRUE(p.panel.txtLstVisit.caption.empty());
  // The address has already been opened when the write fails, so the user still gets the page; the
  // visit box stays empty because no date was stored.
  EXPECT_EQ(p.f.shell.opened, std::vector<std::string>{"A2"});
  EXPECT_EQ(p.f.dialogs.messages.size(), 1u);
}

}  // namespace
}  // namespace linkshelf
