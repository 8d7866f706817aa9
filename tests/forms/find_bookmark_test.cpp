/*
 * Checks the Find dialog against a real data file with recorded settings, dialogs and shell calls.
 * A search fills the form's entries with the matching bookmarks, followed by an entry for each web
 * search engine switched on. It runs either at once, by button or Enter, or as typed search: a job
 * is taken from the form, run, and handed back with its result, which counts only if the text has
 * not moved on. The remaining tests cover opening entries, layout, and what closing keeps or
 * forgets.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fakes/DataFileFixture.h"
#include "forms/dialogs/frmFindBookmark.h"

namespace linkshelf {
namespace {

using fakes::CrLf;

// The form is built from parts of fx, so fx must be declared first. Music has no heading line in
// the data, only a link line, and its bookmark must be found all the same.
struct FindForm : ::testing::Test {
  fakes::DataFileFixture fx;
  frmFindBookmark form{fx.registry, fx.file, fx.dialogs, fx.shell};

  void SetUp() override {
    fx.Write(CrLf({"News?>>", "Links-", "News>>Daily Paper>http://paper.example/>>1/3/99>12/26/98>>>>",
                   "Music>>Blue Note>http://bluenote.example/>Jazz clubs>>12/27/98>>>>"}));
    form.Form_Load();
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& e : form.entries) names.emplace_back(e.name());
    return names;
  }
  void Search(const std::string& text) {
    form.txtSrchString.caption = text;
    form.cmdSearch_Click();
  }
};

TEST_F(FindForm, HasTheDesignedControls) {
  EXPECT_EQ(form.Caption, "Find Bookmark");
  EXPECT_EQ(form.cmdSearch.caption, "Search");
  EXPECT_EQ(form.lstBookmarks.place.top, 720);
  std::vector<std::string> captions;
  for (const auto& c : form.columns) {
    captions.push_back(c.caption);
    // 1440 twips make one inch.
    EXPECT_EQ(c.width, 1440);
  }
  EXPECT_EQ(captions, (std::vector<std::string>{"Name", "Address", "Category", "Last Visit"}));
}

TEST_F(FindForm, SearchesTheCurrentFileAndTheSwitchedOnEnginesAfresh) {
  // "Jazz" stands only in Blue Note's description, so this hit shows that descriptions are
  // searched and that case does not matter.
  Search("jazz");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Blue Note"}));
  EXPECT_EQ(form.entries[0].category(), "Music");

  // Changes made in the meantime show at the next search.
  fx.settings.Set("Search", "YEngine", "1");
  fx.Write(CrLf({"Links-", "Music>>Jazz Radio>http://radio.example/>>>1/1/99>>>>"}));
  Search("jazz");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Jazz Radio", "Search Yahoo!"}));
  EXPECT_EQ(form.entries[1].address(), "https://search.yahoo.com/search?p=jazz");
}

TEST_F(FindForm, AnEmptyTextKeepsTheList) {
  Search("paper");
  const auto version = form.listVersion;
  Search("");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Daily Paper"}));
  // An unchanged version means the list was left untouched, not rebuilt with the same content.
  EXPECT_EQ(form.listVersion, version);
}

TEST_F(FindForm, EnterAndCtrlEnterSearchOtherKeysDoNot) {
  form.txtSrchString.caption = "paper";
  for (int key : {65, 9, 27}) {
    form.txtSrchString_KeyPress(key);
    EXPECT_TRUE(form.entries.empty()) << key;
  }
  for (int key : {13, 10}) {
    // Emptied before each key, so that the result of 13 cannot pass for that of 10.
    form.entries.clear();
    form.txtSrchString_KeyPress(key);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Daily Paper"})) << key;
  }
}

TEST_F(FindForm, ClickingAnEntryOpensItsAddressAndRecordsNoVisit) {
  fx.settings.Set("Search", "LEngine", "1");
  // The file's bytes are kept to compare after the clicks; a visit date written to the bookmark
  // would change them.
  const std::string before = fx.Content();
  Search("paper");
  ASSERT_EQ(form.entries.size(), 2u);
  form.lstBookmarks_ItemClick(0);
  form.lstBookmarks_ItemClick(1);
  form.lstBookmarks_ItemClick(2);  // past the end: nothing
  EXPECT_EQ(fx.shell.opened,
            (std::vector<std::string>{"http://paper.example/", "https://search.lycos.com/web/?q=paper"}));
  EXPECT_EQ(fx.Content(), before);

  // The shell's own words must reach the user unaltered.
  fx.shell.refusal = "No program on this desktop could open \"http://paper.example/\".";
  form.lstBookmarks_ItemClick(0);
  ASSERT_EQ(fx.dialogs.messages.size(), 1u);
  EXPECT_EQ(fx.dialogs.messages[0].text, fx.shell.refusal);
}

TEST_F(FindForm, AnEntryWithoutAnAddressOpensNothing) {
  // The line has no ">" to split it into fields, yet it is listed and can be found by its text.
  fx.Write(CrLf({"Links-", "broken line"}));
  Search("broken");
  ASSERT_EQ(form.entries.size(), 1u);
  form.lstBookmarks_ItemClick(0);
  EXPECT_TRUE(fx.shell.opened.empty());
}

TEST_F(FindForm, AMissingFileListsOnlyTheWebSearchesAnUnreadableOneSaysSo) {
  fx.settings.Set("Search", "AEngine", "1");
  std::filesystem::remove(fx.path());
  Search("paper");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Search AltaVista"}));
  EXPECT_TRUE(fx.dialogs.messages.empty());

  // A directory under the file's name exists but cannot be read as a file, which sets it apart
  // from the missing file above: the user gets a message naming the path, and the web searches are
  // still listed.
  std::filesystem::create_directory(fx.path());
  Search("paper");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Search AltaVista"}));
  ASSERT_EQ(fx.dialogs.messages.size(), 1u);
  EXPECT_NE(fx.dialogs.messages[0].text.find(fx.path().string()), std::string::npos);
}

// A file written in Windows-1252 is searched and listed as the program reads
// it everywhere else: typed text finds its letters, and they show as letters.
TEST_F(FindForm, SearchesAWindows1252FileInItsDecodedText) {
  // In Windows-1252 the bytes FC, E9 and DF are ü, é and ß. The last literal is split before the
  // "e" because a hex escape takes in every hex digit that follows, and \xDFe would be read as one
  // number.
  fx.Write(CrLf({"Essen?>>", "Links-", "Essen>>Men\xFC>http://menu.example/>>>1/1/99>>>>",
                 "Essen>>Caf\xE9 Central>http://cafe.example/>Gr\xFC\xDF"
                 "e>>1/2/99>>>>"}));
  Search("Men\u00FC");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Men\u00FC"}));
  // Neither name contains this text; the category Essen brings in both.
  Search("essen");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Men\u00FC", "Caf\u00E9 Central"}));
  Search("gr\u00FC\u00DFe");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Caf\u00E9 Central"}));
  EXPECT_TRUE(fx.dialogs.messages.empty());
}

TEST_F(FindForm, ResizingKeepsTheDesignAtDesignSizeAndScalesTheRest) {
  struct Case {
    int clientWidth, clientHeight;
    Twips text, button, list;
  };
  // Widths scale by (clientWidth + 120) / 4800 and the list's height by (clientHeight + 405) /
  // 3600, rounded. 9480 gives 9600 / 4800 = 2, so the text box grows from 2775 to 5550. A client
  // size of 0 gives 0.025 and 0.1125, so the list is 111 by 272 and never vanishes. Tops and the
  // heights of the text box and button stay fixed.
  const Case cases[] = {
      {4680, 3195, {120, 240, 2775, 375}, {3000, 240, 1575, 375}, {120, 720, 4455, 2415}},
      {9480, 6795, {240, 240, 5550, 375}, {6000, 240, 3150, 375}, {240, 720, 8910, 4830}},
      {0, 0, {3, 240, 69, 375}, {75, 240, 39, 375}, {3, 720, 111, 272}},
  };
  for (const auto& c : cases) {
    form.Form_Resize(c.clientWidth, c.clientHeight);
    const auto same = [](const Twips& a, const Twips& b) {
      return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
    };
    EXPECT_TRUE(same(form.txtSrchString.place, c.text)) << c.clientWidth;
    EXPECT_TRUE(same(form.cmdSearch.place, c.button)) << c.clientWidth;
    EXPECT_TRUE(same(form.lstBookmarks.place, c.list)) << c.clientWidth;
  }
}

// What the view does as the user types: a change, the pause, the job run
// on another thread, its result handed back.
TEST_F(FindForm, TypedSearchListsWhatTheTextFindsAndDropsAnOvertakenResult) {
  fx.settings.Set("Search", "YEngine", "1");
  // The words are in another order and case than in "Daily Paper", and still find it.
  form.txtSrchString.caption = "paper DAILY";
  form.txtSrchString_Change();
  const auto job = form.TypedSearchJob();
  const std::size_t version = form.listVersion;
  // Run is called in place here, so the steps of the hand-over are checked without a second
  // thread.
  form.TypedSearchDone(job, job.Run());
  EXPECT_EQ(Names(), (std::vector<std::string>{"Daily Paper", "Search Yahoo!"}));
  EXPECT_GT(form.listVersion, version);

  // Typed on while the search ran: its result is not the text's any more.
  form.txtSrchString.caption = "jazz";
  const auto stale = form.TypedSearchJob();
  form.txtSrchString.caption = "jazz radio";
  form.txtSrchString_Change();
  // The result for "jazz" would have listed Blue Note, so the unchanged names prove that it was
  // dropped.
  form.TypedSearchDone(stale, stale.Run());
  EXPECT_EQ(Names(), (std::vector<std::string>{"Daily Paper", "Search Yahoo!"}));

  // Enter searched meanwhile: its list stands.
  const auto beforeEnter = form.TypedSearchJob();
  Search("jazz");
  form.TypedSearchDone(beforeEnter, beforeEnter.Run());
  EXPECT_EQ(Names(), (std::vector<std::string>{"Blue Note", "Search Yahoo!"}));
  EXPECT_TRUE(fx.dialogs.messages.empty());
}

// The same unreadable file makes the button's search show a message; typed search must stay silent
// about it.
TEST_F(FindForm, TypedSearchOfAnUnreadableFileListsTheWebSearchesWithoutAMessage) {
  std::filesystem::remove(fx.path());
  std::filesystem::create_directory(fx.path());
  fx.settings.Set("Search", "YEngine", "1");
  form.txtSrchString.caption = "paper";
  form.txtSrchString_Change();
  const auto job = form.TypedSearchJob();
  form.TypedSearchDone(job, job.Run());
  EXPECT_EQ(Names(), (std::vector<std::string>{"Search Yahoo!"}));
  EXPECT_TRUE(fx.dialogs.messages.empty());
}

TEST_F(FindForm, TheWindowComesBackAtTheSizeItWasClosedAt) {
  form.Form_Resize(7200, 5100);
  form.Form_Unload();
  EXPECT_EQ(fx.settings.Get("Find", "Width"), "7200");
  EXPECT_EQ(fx.settings.Get("Find", "Height"), "5100");
  frmFindBookmark next{fx.registry, fx.file, fx.dialogs, fx.shell};
  next.Form_Load();
  EXPECT_EQ(next.size.width, 7200);
  EXPECT_EQ(next.size.height, 5100);
  // By the layout's scaling, (7200 + 120) / 4800 = 1.525, and 4455 times that rounds to 6794.
  EXPECT_EQ(next.lstBookmarks.place.width, 6794);  // laid out for that size

  // A size that cannot be kept is told, not lost without a word.
  fx.settings.failWrites = "disk full";
  next.Form_Resize(6000, 4000);
  next.Form_Unload();
  ASSERT_EQ(fx.dialogs.messages.size(), 1u);
  EXPECT_NE(fx.dialogs.messages[0].text.find("disk full"), std::string::npos);
  // Ends the scripted failure before the loop below stores its values.
  fx.settings.failWrites.reset();

  // Zero, negative, not a number, too large and empty: each falls back to the design width,
  // whereas 7200 was taken above.
  for (const char* stored : {"0", "-5", "wide", "999999", ""}) {
    fx.settings.Set("Find", "Width", stored);
    next.Form_Load();
    EXPECT_EQ(next.size.width, frmFindBookmark::kDesignWidth) << stored;
  }
}

// A form can be loaded again after Form_Unload, so anything left here would show up at the next
// opening.
TEST_F(FindForm, ClosingForgetsTheTextAndTheList) {
  Search("paper");
  form.Form_Unload();
  EXPECT_EQ(form.txtSrchString.caption, "");
  EXPECT_TRUE(form.entries.empty());
}

}  // namespace
}  // namespace linkshelf
