/*
 * Drives the link check window from its menu item through to the data file on disk. The fixture
 * writes a collection to a temporary folder, Check registers the user's actions and runs the menu
 * item, and the test answers the addresses handed to the fake checker by index with Report. The
 * window keeps an outcome per row, and its Update and Delete buttons carry the selected rows back
 * into the file, which is then compared byte for byte. The fakes and their call records last for a
 * whole test, so a later Check sees what an earlier one left.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fakes/DataFileFixture.h"
#include "fakes/FakeFeatureHost.h"
#include "fakes/FakeLinkChecker.h"
#include "fakes/FakeProgramPorts.h"
#include "forms/dialogs/frmCheckLinks.h"
#include "forms/main/CheckLinksFeature.h"
#include "support/Files.h"

// Options > "Check Links..." over a host that is not the window, with a
// checker the test answers: which bookmarks are checked, and what each mend
// leaves in the file.
namespace linkshelf {
namespace {

using namespace fakes;

// With all categories in scope these records are rows 0 to 3. Their four addresses differ, so a
// checker index is also a row index wherever this text is used.
const std::string kFile = CrLf({
    "News?>>",
    "Music?>>",
    "Links-",
    "News>>Daily Paper>http://paper.example/>Morning>1/3/99>12/26/98>>>>",
    "News>>Old Wire>http://wire.example/>>>1/1/98>>>>",
    "Music>>Blue Note>http://bluenote.example/>Jazz>>12/27/98>>>>",
    "Music>>Mailing>mailto:list@example.org>>>12/28/98>>>>",
});

LinkOutcome Moved(std::string to) { return {LinkStatus::MovedPermanently, 200, std::move(to), "1 redirect"}; }
// Differs from Moved in the status alone, so a test that stores one and not the other shows that
// the status decides.
LinkOutcome MovedForNow(std::string to) { return {LinkStatus::MovedTemporarily, 200, std::move(to), "1 redirect"}; }
LinkOutcome Dead() { return {LinkStatus::NotFound, 404, {}, "404 Not Found"}; }
LinkOutcome Fine() { return {LinkStatus::Ok, 200, {}, "200 OK"}; }

// The order of the members matters: the ports are a base and exist before main takes them, and
// feature comes last because it is built from main and checker.
struct CheckLinksTest : ::testing::Test, FakeProgramPorts {
  TempDir dir;
  FakeFeatureHost main{Ports()};
  FakeLinkChecker checker;
  CheckLinksFeature feature{main, checker};

  CheckLinksTest() {
    settings.Set("Settings", "Directory", dir.path().string());
    settings.Set("Settings", "BookmarkFile", "\\Bookmarks.bkm");
    main.dataFile.SetPath(Path());
    Write(kFile);
  }
  std::filesystem::path Path() const { return dir.path() / "Bookmarks.bkm"; }
  void Write(const std::string& bytes) const { testing_support::WriteFile(Path(), bytes); }
  std::string Content() const { return testing_support::ReadFile(Path()); }

  // Runs the menu item; `act` is what the user does in the window.
  void Check(std::function<void(frmCheckLinks&)> act) {
    // The handler has to be registered before the menu item runs, because the window is shown
    // during that run. A failed ASSERT leaves this helper only, and the calling test goes on.
    host.On<frmCheckLinks>(std::move(act));
    ASSERT_TRUE(main.menus.Run("mnuOptionsCheckLinks"));
  }
};

TEST_F(CheckLinksTest, ChecksTheOpenCategoryOrTheWholeCollection) {
  Check([&](frmCheckLinks& form) {
    EXPECT_EQ(form.scope, 0u);
    EXPECT_EQ(form.scopes, (std::vector<std::string>{"All categories", "News", "Music"}));
    EXPECT_EQ(checker.addresses, (std::vector<std::string>{"http://paper.example/", "http://wire.example/",
                                                           "http://bluenote.example/", "mailto:list@example.org"}));
    // Choosing another scope hands the checker a new list, here the two addresses of Music.
    form.cboScope_Click(2);
    EXPECT_EQ(checker.addresses, (std::vector<std::string>{"http://bluenote.example/", "mailto:list@example.org"}));
    form.btnClose_Click();
  });
  main.ResetCategories();
  // The column has to be filled before the click can open a category. The open one then decides
  // the scope: 1 is News, as 0 stands for all categories.
  main.browser.Cat_Click(1);  // News
  Check([&](frmCheckLinks& form) {
    EXPECT_EQ(form.scope, 1u);
    EXPECT_EQ(checker.addresses, (std::vector<std::string>{"http://paper.example/", "http://wire.example/"}));
  });
}

// The window does not block the main window; the menu item brings an open
// one to the front, its check going on, and loads a closed one afresh.
TEST_F(CheckLinksTest, OneWindowBesideTheMainWindow) {
  frmCheckLinks* first = nullptr;
  Check([&](frmCheckLinks& form) {
    first = &form;
    checker.Report(0, Fine());
  });
  Check([&](frmCheckLinks& form) {
    EXPECT_EQ(&form, first);
    EXPECT_TRUE(form.running);
    EXPECT_EQ(form.checked, 1u);
    form.btnClose_Click();
  });
  Check([&](frmCheckLinks& form) { EXPECT_EQ(form.checked, 0u); });
  EXPECT_EQ(host.shown, (std::vector<std::string>{"frmCheckLinks", "frmCheckLinks", "frmCheckLinks"}));
  // The first opening and the one after Close each start a check, while the second finds one
  // running. The single cancel comes from Close; the last window is left open.
  EXPECT_EQ(checker.starts, 2);
  EXPECT_EQ(checker.cancels, 1);
}

// One request for an address however many bookmarks hold it.
TEST_F(CheckLinksTest, AnAddressHeldTwiceIsCheckedOnce) {
  Write(CrLf({"News?>>", "Links-", "News>>One>http://same.example/>>>1>>>>",
              "News>>Other>http://other.example/>>>1>>>>", "News>>Two>http://same.example/>>>2>>>>"}));
  Check([&](frmCheckLinks& form) {
    EXPECT_EQ(checker.addresses, (std::vector<std::string>{"http://same.example/", "http://other.example/"}));
    // The index counts distinct addresses, not rows: address 0 belongs to rows 0 and 2, so one
    // answer completes two bookmarks, and the caption counts both.
    checker.Report(0, Dead());
    EXPECT_EQ(form.checked, 2u);
    EXPECT_TRUE(form.rows[0].outcome && form.rows[2].outcome);
    EXPECT_FALSE(form.rows[1].outcome);
    EXPECT_EQ(form.CountCaptions().front().second, "Not found / Gone: 2");
    form.btnClose_Click();
  });
}

// The check itself never writes, and closing the window stops it.
TEST_F(CheckLinksTest, TheCheckChangesNothingAndStopsWithTheWindow) {
  Check([&](frmCheckLinks& form) {
    checker.Report(0, Moved("https://paper.example/"));
    checker.Report(1, Dead());
    EXPECT_TRUE(form.running);
    EXPECT_EQ(form.lblProgress.caption, "Checking: 2 of 4 done");
    // Statuses without a row get no caption, so two answers of different kinds give two entries.
    EXPECT_EQ(form.CountCaptions(),
              (std::vector<std::pair<LinkStatus, std::string>>{{LinkStatus::MovedPermanently, "Moved permanently: 1"},
                                                               {LinkStatus::NotFound, "Not found / Gone: 1"}}));
    form.btnClose_Click();
  });
  EXPECT_EQ(checker.cancels, 1);
  EXPECT_FALSE(checker.Running());
  EXPECT_EQ(Content(), kFile);

  Check([&](frmCheckLinks& form) {
    // The Cancel button ends the check but not the window, whose progress line can still be read.
    // It adds the second cancel counted below.
    form.btnCancel_Click();
    EXPECT_FALSE(form.running);
    EXPECT_EQ(form.lblProgress.caption, "Cancelled: 0 of 4 checked");
  });
  EXPECT_EQ(checker.cancels, 2);
}

// One mend from check to file: the checker's answers, the rows selected, the click, and what the
// file and the message list must hold afterwards. An empty before means that the file is still as
// it was when checked.
struct MendCase {
  const char* what;
  std::vector<LinkOutcome> outcomes;  // rows 0..3 in file order
  std::vector<std::size_t> selected;
  std::function<void(frmCheckLinks&)> click;
  std::string before;                 // written after the check, before the click ("" = kFile)
  std::vector<std::string> expected;  // the records after the divider
  std::size_t messages;
};

// The cases share one fixture, so the file, messages and calls are put back before each. In the
// case with ">" in the address, the character must be stored as %3E, because a bare ">" would end
// the address field.
TEST_F(CheckLinksTest, EachMendAsTheFileThenHoldsIt) {
  const std::vector<MendCase> cases = {
      {"update the moved ones: the final address, the rest of the record kept",
       {Moved("https://paper.example/today"), Fine(), Moved("https://bluenote.example/"), Fine()},
       {0, 1, 2},
       [](frmCheckLinks& f) { f.btnUpdate_Click(); },
       "",
       {"News>>Daily Paper>https://paper.example/today>Morning>1/3/99>12/26/98>>>>",
        "News>>Old Wire>http://wire.example/>>>1/1/98>>>>",
        "Music>>Blue Note>https://bluenote.example/>Jazz>>12/27/98>>>>",
        "Music>>Mailing>mailto:list@example.org>>>12/28/98>>>>"},
       0},
      {"a move for now is not stored",
       {MovedForNow("http://paper.example/login"), Fine(), Fine(), Fine()},
       {0},
       [](frmCheckLinks& f) { f.btnUpdate_Click(); },
       "",
       {"News>>Daily Paper>http://paper.example/>Morning>1/3/99>12/26/98>>>>",
        "News>>Old Wire>http://wire.example/>>>1/1/98>>>>",
        "Music>>Blue Note>http://bluenote.example/>Jazz>>12/27/98>>>>",
        "Music>>Mailing>mailto:list@example.org>>>12/28/98>>>>"},
       0},
      {"delete the selected ones",
       {Dead(), Dead(), Fine(), Fine()},
       {0, 1},
       [](frmCheckLinks& f) { f.btnDelete_Click(); },
       "",
       {"Music>>Blue Note>http://bluenote.example/>Jazz>>12/27/98>>>>",
        "Music>>Mailing>mailto:list@example.org>>>12/28/98>>>>"},
       0},
      {"an address with \">\" is stored as the batch stores one",
       {Moved("https://paper.example/a>b"), Fine(), Fine(), Fine()},
       {0},
       [](frmCheckLinks& f) { f.btnUpdate_Click(); },
       "",
       {"News>>Daily Paper>https://paper.example/a%3Eb>Morning>1/3/99>12/26/98>>>>",
        "News>>Old Wire>http://wire.example/>>>1/1/98>>>>",
        "Music>>Blue Note>http://bluenote.example/>Jazz>>12/27/98>>>>",
        "Music>>Mailing>mailto:list@example.org>>>12/28/98>>>>"},
       0},
      {"a record changed meanwhile is left alone, and the user told",
       {Dead(), Dead(), Fine(), Fine()},
       {0, 1},
       [](frmCheckLinks& f) { f.btnDelete_Click(); },
       CrLf({"News?>>", "Music?>>", "Links-", "News>>Daily Paper>http://paper.example/>Evening>1/3/99>12/26/98>>>>",
             "News>>Old Wire>http://wire.example/>>>1/1/98>>>>",
             "Music>>Blue Note>http://bluenote.example/>Jazz>>12/27/98>>>>",
             "Music>>Mailing>mailto:list@example.org>>>12/28/98>>>>"}),
       {"News>>Daily Paper>http://paper.example/>Evening>1/3/99>12/26/98>>>>",
        "Music>>Blue Note>http://bluenote.example/>Jazz>>12/27/98>>>>",
        "Music>>Mailing>mailto:list@example.org>>>12/28/98>>>>"},
       1},
      {"the dead ones in two clicks: their count, then Delete",
       {Dead(), Fine(), Dead(), Fine()},
       {},
       [](frmCheckLinks& f) {
         // The case starts with nothing selected, so it is SelectOutcome that picks rows 0 and 2
         // for Delete.
         f.SelectOutcome(LinkStatus::NotFound);
         f.btnDelete_Click();
       },
       "",
       {"News>>Old Wire>http://wire.example/>>>1/1/98>>>>", "Music>>Mailing>mailto:list@example.org>>>12/28/98>>>>"},
       0},
  };
  for (const MendCase& c : cases) {
    SCOPED_TRACE(c.what);
    Write(kFile);
    dialogs.messages.clear();
    main.calls.clear();
    Check([&](frmCheckLinks& form) {
      for (std::size_t i = 0; i < c.outcomes.size(); ++i) checker.Report(i, c.outcomes[i]);
      checker.Finish();
      EXPECT_EQ(form.lblProgress.caption, "Checked 4 bookmarks.");
      // The rows still hold the records as they were checked. Daily Paper now says Evening in the
      // file, so it no longer matches its row, stays, and causes the one message; Old Wire still
      // matches and is deleted.
      if (!c.before.empty()) Write(c.before);
      form.lstLinks_SelectionChanged(c.selected);
      c.click(form);
      form.btnClose_Click();
    });
    // Both category lines stay in every case, even when Delete takes the last record of News.
    std::string expected = CrLf({"News?>>", "Music?>>", "Links-"});
    for (const std::string& line : c.expected) expected += line + "\r\n";
    // A rewrite leaves the normal form, which ends in an empty line.
    const bool changed = expected != (c.before.empty() ? kFile : c.before);
    if (changed) expected += "\r\n";
    EXPECT_EQ(Content(), expected);
    EXPECT_EQ(dialogs.messages.size(), c.messages);
    // At the opening and before the mend the main window's typing is
    // written; then one write, one rebuild of the column, for all the rows.
    const std::vector<std::string> calls =
        changed ? std::vector<std::string>{"commit", "commit", "reset from text"} : std::vector<std::string>{"commit"};
    // When nothing is to be stored, as with a move for now, the single commit is the one made at
    // the opening.
    EXPECT_EQ(main.calls, calls);
  }
}

TEST_F(CheckLinksTest, MendedRowsShowItAndAreNotMendedTwice) {
  Check([&](frmCheckLinks& form) {
    checker.Report(0, Moved("https://paper.example/"));
    checker.Report(1, Dead());
    form.lstLinks_SelectionChanged({0, 1});
    // One updatable row in the selection is enough to enable the button. The click changes row 0,
    // which has moved, and leaves the dead row 1 to be deleted further down.
    EXPECT_TRUE(form.btnUpdate.enabled);
    form.btnUpdate_Click();
    EXPECT_EQ(form.rows[0].mended, "Address updated");
    // The row takes over the new address too, so it agrees with the file again after the mend.
    EXPECT_EQ(form.rows[0].record.address, "https://paper.example/");
    form.lstLinks_SelectionChanged({0, 1});
    EXPECT_FALSE(form.btnUpdate.enabled);
    form.lstLinks_SelectionChanged({1});
    form.btnDelete_Click();
    EXPECT_TRUE(form.rows[1].Deleted());
    form.lstLinks_SelectionChanged({1});
    EXPECT_FALSE(form.btnDelete.enabled);
    // A deleted row has nothing left to open, while row 2 opens its address in the shell.
    form.lstLinks_DblClick(1);
    EXPECT_TRUE(shell.opened.empty());
    form.lstLinks_DblClick(2);
  });
  EXPECT_EQ(shell.opened, std::vector<std::string>{"http://bluenote.example/"});
  // The empty string at the end stands for the empty line that a rewrite leaves.
  EXPECT_EQ(Content(), CrLf({"News?>>", "Music?>>", "Links-",
                             "News>>Daily Paper>https://paper.example/>Morning>1/3/99>12/26/98>>>>",
                             "Music>>Blue Note>http://bluenote.example/>Jazz>>12/27/98>>>>",
                             "Music>>Mailing>mailto:list@example.org>>>12/28/98>>>>", ""}));
}

}  // namespace
}  // namespace linkshelf
