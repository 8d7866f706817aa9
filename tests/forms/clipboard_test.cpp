/*
 * Runs the main form's bookmark clipboard and its link drops against a real data file in a
 * temporary folder, then checks the bytes or records left in it. A right-click picks the bookmark
 * row or category button and leaves the menu's name in popupRequest; the test then runs the menu
 * item by name. Copy and cut leave the file alone and fill lblBookmarkClipBoard: the caption holds
 * the record's line, and the tag is "1" for a cut still to be completed and "0" otherwise. Paste
 * does the writing. Several tests rewrite the file between these steps, as another program might.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "exchange/FavoritesCommands.h"
#include "fakes/DataFileFixture.h"
#include "fakes/FakeProgramPorts.h"
#include "forms/main/frmMain.h"
#include "store/Record.h"

namespace linkshelf {
namespace {

using namespace fakes;

// Slots: 1 News (Paper, Radio), 2 Search (Finder), 3 Tools (Hammer, Saw), 4 FAQ? (nothing).
const std::string kData = CrLf({"News?>>", "Search?>>", "Tools?>>",
                                "FAQ?"
                                "?>>",
                                "Links-", "Search>>Finder>http://a/>Web search>01/02/99>12/24/98>>>>",
                                "News>>Paper>http://b/>>>12/26/98>>>>", "News>>Radio>http://r/>>>12/27/98>>>>",
                                "Tools>>Hammer>http://h/>>>12/28/98>>>>", "Tools>>Saw>http://s/>>>12/29/98>>>>"});

// The ports are a base class because bases are built before members: main is constructed from
// Ports() and needs them ready.
class ClipboardTest : public ::testing::Test, protected FakeProgramPorts {
 protected:
  TempDir dir;
  frmMain main{Ports()};

  // The setting and the file have to be in place before Form_Load, which reads the categories
  // through them.
  void SetUp() override {
    settings.Set("Settings", "Directory", dir.path().string());
    Write(kData);
    main.Form_Load({});
    main.Active = true;
  }
  std::filesystem::path DataPath() const { return dir.path() / "Bookmarks.bkm"; }
  // Replaces the whole file. Binary mode keeps the CR LF pairs as they are, which the byte
  // comparisons rely on.
  void Write(const std::string& bytes) const { std::ofstream(DataPath(), std::ios::binary) << bytes; }
  std::string Content() const {
    std::ifstream in(DataPath(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The file's records in file order.
  std::vector<Record> Records() const {
    std::vector<Record> out;
    const std::string text = Content();
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find("\r\n", start);
      // A last line without a line break ends at the end of the text; start then lands beyond it
      // and the loop stops.
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(start, end - start);
      // Category lines are skipped by their "?>>" mark, and a line that does not parse as a
      // record, such as the divider, is dropped. The starting file therefore gives five records.
      if (line.find("?>>") == std::string::npos)
        if (auto record = ParseRecordLine(line)) out.push_back(*record);
      start = end + 2;
    }
    return out;
  }
  // Gives "category/name" for each record in file order, so one comparison shows additions,
  // removals and moves together.
  std::vector<std::string> Keys() const {
    std::vector<std::string> keys;
    for (const Record& r : Records()) keys.push_back(r.category + "/" + r.name);
    return keys;
  }
  // Opens slot n and right-clicks its k-th bookmark row (counted from the slot's first row).
  void RightClickBookmark(int slot, int nth) {
    // A tag of "Y" marks a slot that is already open, which is not clicked a second time.
    if (main.browser.Slot(slot).tag != "Y") main.Cat_Click(slot);
    // The first bookmark of slot n sits in row n. The second of slot 1 is row 1 + 2 - 1 = 2,
    // Radio; the first of slot 3 is row 3, Hammer.
    main.bookmark_MouseDown(slot + nth - 1, frmMain::kRightButton);
    // Taking the request and emptying it in one step keeps an old menu name from satisfying the
    // next check. A failed ASSERT here leaves this helper, not the calling test.
    ASSERT_EQ(std::exchange(main.popupRequest, {}), "mnuBookmarks");
  }
  void PasteOn(int slot) {
    // The right-click sets the category that the paste goes to; without it the menu item would
    // have no fresh target.
    main.Cat_MouseDown(slot, frmMain::kRightButton);
    ASSERT_EQ(std::exchange(main.popupRequest, {}), "mnuCategories");
    ASSERT_TRUE(main.menus.Run("mnuCategoriesPaste"));
  }
};

TEST_F(ClipboardTest, RightClickSelectsTheRowAndAsksForTheBookmarkMenu) {
  main.Cat_Click(1);
  main.bookmark_MouseDown(2, frmMain::kRightButton);
  EXPECT_EQ(main.popupRequest, "mnuBookmarks");
  EXPECT_EQ(main.details.txtName.caption, "Radio");
  EXPECT_EQ(main.browser.Row(2).foreColor, ForeColor::Red);
  EXPECT_EQ(main.browser.Row(1).foreColor, ForeColor::Black);
}

TEST_F(ClipboardTest, OtherButtonsAndEmptyPlacesPopUpNothing) {
  main.Cat_Click(1);
  const int left = 1, middle = 4;
  for (int button : {left, middle}) {
    main.bookmark_MouseDown(1, button);
    main.Cat_MouseDown(1, button);
  }
  // Slot 1 is open with two bookmarks, so row 5 holds none. Likewise slot 9 lies beyond the four
  // categories.
  main.bookmark_MouseDown(5, frmMain::kRightButton);  // a row without a bookmark
  main.Cat_MouseDown(9, frmMain::kRightButton);       // a slot without a category
  EXPECT_EQ(main.popupRequest, "");
  // The other buttons must not select a bookmark either, so the details stay empty.
  EXPECT_EQ(main.details.txtName.caption, "");
}

TEST_F(ClipboardTest, PasteIsDisabledUntilTheFirstCopyOrCutAndStaysEnabled) {
  for (const char* first : {"mnuBookmarksCopy", "mnuBookmarksCut"}) {
    // A new form for each command, because Paste stays enabled once a copy or cut has been made on
    // a form.
    frmMain fresh{Ports()};
    fresh.Form_Load({});
    EXPECT_FALSE(fresh.FindMenu("mnuCategoriesPaste")->enabled);
    fresh.Cat_MouseDown(2, frmMain::kRightButton);
    // Run returns false for a disabled item, so the command is blocked as well as greyed out.
    EXPECT_FALSE(fresh.menus.Run("mnuCategoriesPaste")) << first;
    for (const char* item : {"mnuBookmarksCut", "mnuBookmarksCopy", "mnuBookmarksClear"})
      EXPECT_TRUE(fresh.FindMenu(item)->enabled) << item;
    fresh.Cat_Click(2);
    // Finder is the first bookmark of slot 2 and so sits in row 2.
    fresh.bookmark_MouseDown(2, frmMain::kRightButton);
    ASSERT_TRUE(fresh.menus.Run(first));
    EXPECT_TRUE(fresh.FindMenu("mnuCategoriesPaste")->enabled) << first;
    EXPECT_TRUE(fresh.lblBookmarkClipBoard.caption.starts_with("Search>>Finder>")) << first;
    Write(kData);
  }
}

TEST_F(ClipboardTest, CopyThenPasteAddsToTheRightClickedCategoryWithTheAddDateOnly) {
  RightClickBookmark(2, 1);  // Search: Finder
  ASSERT_TRUE(main.menus.Run("mnuBookmarksCopy"));
  // The clipboard keeps the whole line, including the visit date 01/02/99 that the paste leaves
  // out.
  EXPECT_EQ(main.lblBookmarkClipBoard.caption, "Search>>Finder>http://a/>Web search>01/02/99>12/24/98>>>>");
  EXPECT_EQ(main.lblBookmarkClipBoard.tag, "0");
  // Another button has the focus; the right-clicked one is the target.
  main.FocusChanged("Cat1");
  PasteOn(3);  // Tools
  const std::vector<Record> records = Records();
  // The fifth field, the visit date, is empty in the copy, while the add date 12/24/98 is carried
  // over. The new record goes to the end of the file.
  EXPECT_EQ(records.back(), (Record{"Tools", "Finder", "http://a/", "Web search", "", "12/24/98"}));
  EXPECT_EQ(Keys(), (std::vector<std::string>{"Search/Finder", "News/Paper", "News/Radio", "Tools/Hammer", "Tools/Saw",
                                              "Tools/Finder"}));
  EXPECT_EQ(main.lblBookmarkClipBoard.tag, "0");
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(ClipboardTest, CutThenPasteMovesOnceAndASecondPasteOnlyCopies) {
  RightClickBookmark(1, 1);  // News: Paper
  ASSERT_TRUE(main.menus.Run("mnuBookmarksCut"));
  EXPECT_EQ(main.lblBookmarkClipBoard.tag, "1");
  EXPECT_EQ(Keys().size(), 5u) << "a cut removes nothing until the paste";
  PasteOn(3);
  // The paste appends the new record and takes the old one out, so the count stays at five.
  EXPECT_EQ(Keys(),
            (std::vector<std::string>{"Search/Finder", "News/Radio", "Tools/Hammer", "Tools/Saw", "Tools/Paper"}));
  // Completing the move turns the cut into a copy. Without that, the next paste would look for a
  // source that is already gone.
  EXPECT_EQ(main.lblBookmarkClipBoard.tag, "0");
  PasteOn(2);
  EXPECT_EQ(Keys(), (std::vector<std::string>{"Search/Finder", "News/Radio", "Tools/Hammer", "Tools/Saw", "Tools/Paper",
                                              "Search/Paper"}));
}

TEST_F(ClipboardTest, CutIntoItsOwnCategoryMovesItToTheEnd) {
  RightClickBookmark(1, 1);  // News: Paper
  ASSERT_TRUE(main.menus.Run("mnuBookmarksCut"));
  PasteOn(1);
  EXPECT_EQ(Keys(),
            (std::vector<std::string>{"Search/Finder", "News/Radio", "Tools/Hammer", "Tools/Saw", "News/Paper"}));
}

// A paste into a category that holds the address already adds nothing and
// says so; a cut then keeps its source and stays on the clipboard. Its own
// category holds the address only through the source when the source is
// still there: that paste is the move above.
TEST_F(ClipboardTest, PasteIntoACategoryHoldingTheAddressAddsNothing) {
  const struct {
    const char* what;
    const char* command;
    std::string changedLine;  // what the cut's source is renamed to meanwhile; empty: left
    const char* tag;          // the clipboard afterwards
  } cases[] = {
      {"a copy into its own category", "mnuBookmarksCopy", "", "0"},
      {"a cut whose source was renamed", "mnuBookmarksCut", "News>>Gazette>http://b/>>>12/26/98>>>>", "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Write(kData);
    // One form serves both rounds, so its category column is rebuilt after the file is put back.
    main.ResetCategories();
    dialogs.messages.clear();
    RightClickBookmark(1, 1);  // News: Paper
    ASSERT_TRUE(main.menus.Run(c.command));
    std::string before = kData;
    if (!c.changedLine.empty()) {
      const std::string source = "News>>Paper>http://b/>>>12/26/98>>>>";
      // The text replaced here stops before the line break, so the neighbouring lines stay intact.
      before.replace(before.find(source), source.size(), c.changedLine);
      Write(before);
    }
    PasteOn(1);
    EXPECT_EQ(Content(), before);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].details, "Paper <http://b/>: Skipped, already in category News");
    // A cut that added nothing keeps its tag "1" and can still be pasted into another category.
    EXPECT_EQ(main.lblBookmarkClipBoard.tag, c.tag);
  }
}

// The later copy replaces both the line and the tag, so News/Paper is no longer due for removal.
TEST_F(ClipboardTest, CopyAfterCutReplacesTheCutAndRemovesNothing) {
  RightClickBookmark(1, 1);  // News: Paper
  ASSERT_TRUE(main.menus.Run("mnuBookmarksCut"));
  RightClickBookmark(2, 1);  // Search: Finder
  ASSERT_TRUE(main.menus.Run("mnuBookmarksCopy"));
  PasteOn(3);
  EXPECT_EQ(Keys(), (std::vector<std::string>{"Search/Finder", "News/Paper", "News/Radio", "Tools/Hammer", "Tools/Saw",
                                              "Tools/Finder"}));
}

TEST_F(ClipboardTest, RefusedPasteKeepsTheSourceAndTheCut) {
  RightClickBookmark(1, 1);  // News: Paper
  ASSERT_TRUE(main.menus.Run("mnuBookmarksCut"));
  const std::string before = Content();
  // "FAQ?>>Paper>..." would read as a category line.
  PasteOn(4);
  EXPECT_EQ(Content(), before);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, "Disallowed character: ?> in Bookmark");
  EXPECT_EQ(main.lblBookmarkClipBoard.tag, "1");
  // The cut survived the refusal and still moves the bookmark when the target is a valid one.
  PasteOn(3);
  EXPECT_EQ(Keys(),
            (std::vector<std::string>{"Search/Finder", "News/Radio", "Tools/Hammer", "Tools/Saw", "Tools/Paper"}));
}

// The cut's source changed after the cut: the paste adds the clipboard's
// bookmark and removes no record at all, even when the pasted record itself
// would match the old key.
TEST_F(ClipboardTest, CutWhoseSourceChangedRemovesNothing) {
  struct Case {
    const char* what;
    std::string changedLine;  // the source record's line afterwards; empty: deleted
    int target;
  };
  // In the last two cases the pasted record goes back into News with the very name and address of
  // the cut one. Removing by that key after adding would delete the new record.
  const std::vector<Case> cases = {
      {"renamed, pasted elsewhere", "News>>Gazette>http://b/>>>12/26/98>>>>", 3},
      {"new address, pasted into its own category", "News>>Paper>http://b2/>>>12/26/98>>>>", 1},
      {"deleted, pasted into its own category", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(kData);
    main.ResetCategories();
    RightClickBookmark(1, 1);  // News: Paper
    ASSERT_TRUE(main.menus.Run("mnuBookmarksCut"));
    std::string changed = kData;
    // The line break is part of the match here, so the deleted case leaves no blank line behind.
    const std::string source = "News>>Paper>http://b/>>>12/26/98>>>>\r\n";
    changed.replace(changed.find(source), source.size(), c.changedLine.empty() ? "" : c.changedLine + "\r\n");
    Write(changed);
    const std::size_t before = Records().size();
    PasteOn(c.target);
    const std::vector<Record> after = Records();
    // One more record than before: 5 + 1 when the source was altered and 4 + 1 when it was
    // deleted.
    ASSERT_EQ(after.size(), before + 1);
    EXPECT_EQ(after.back().name, "Paper");
    EXPECT_EQ(after.back().address, "http://b/");
    EXPECT_EQ(main.lblBookmarkClipBoard.tag, "0");
  }
}

TEST_F(ClipboardTest, ACutPastedAfterAnotherFileWasOpenedRemovesNothingThere) {
  RightClickBookmark(1, 1);  // News: Paper
  ASSERT_TRUE(main.menus.Run("mnuBookmarksCut"));
  // The same bookmarks in another folder, now the data file.
  TempDir other;
  std::ofstream(other.path() / "Bookmarks.bkm", std::ios::binary) << kData;
  // The new file holds a record identical to the cut one. Matching by content alone would remove
  // it, so the cut has to stay tied to the file it came from.
  main.dataFile.SetPath(other.path() / "Bookmarks.bkm");
  main.ResetCategories();
  PasteOn(3);
  std::ifstream in(other.path() / "Bookmarks.bkm", std::ios::binary);
  const std::string after{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(after, kData + "Tools>>Paper>http://b/>>>12/26/98>>>>\r\n");
  EXPECT_EQ(Content(), kData) << "the file it was cut from keeps it too";
}

TEST_F(ClipboardTest, ClearDeletesWithoutAskingAndReopensTheSlot) {
  RightClickBookmark(3, 1);  // Tools: Hammer, in slot 3
  ASSERT_TRUE(main.menus.Run("mnuBookmarksClear"));
  EXPECT_EQ(Keys(), (std::vector<std::string>{"Search/Finder", "News/Paper", "News/Radio", "Tools/Saw"}));
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(main.browser.Slot(3).tag, "Y");
  // With Hammer gone, Saw moves up into row 3, the first row of slot 3, and the slot is open again
  // without a click.
  EXPECT_EQ(main.browser.Row(3).caption, "Saw");
  EXPECT_EQ(main.browser.OpenSlot(), 3);
}

TEST_F(ClipboardTest, ClearOfABookmarkGoneFromTheFileSaysSoAndRemovesNothing) {
  RightClickBookmark(1, 2);  // News: Radio
  // Radio disappears from the file while the form still shows it as the clicked row.
  Write(CrLf({"News?>>", "Links-", "News>>Paper>http://b/>>>12/26/98>>>>"}));
  ASSERT_TRUE(main.menus.Run("mnuBookmarksClear"));
  EXPECT_EQ(Keys(), std::vector<std::string>{"News/Paper"});
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_NE(dialogs.messages[0].text.find("no longer in the bookmark file"), std::string::npos);
}

// A drop on a button: web links go into its category dated today; only what
// was not plain is told, and each such item is named.
TEST_F(ClipboardTest, WebLinksDroppedOnAButtonGoIntoItsCategoryDatedToday) {
  struct Case {
    const char* what;
    DroppedItems drop;
    std::vector<Record> added;
    std::string message;  // empty: none
    std::string details;
  };
  // ">" separates the fields of a record, so a title gets another character in its place and an
  // address gets "%3E", and the user is told that the text was changed.
  const std::string changed = "stored with \"\xE2\x80\xBA\" in place of \">\" (an address with \"%3E\")";
  const std::vector<Case> cases = {
      {"a plain link",
       {{}, {{"https://dropped.example/a?b=c", "Dropped page"}}, {}},
       {{"Tools", "Dropped page", "https://dropped.example/a?b=c", "", "", "03/04/26"}},
       "",
       ""},
      {"a page title and an address holding \">\"",
       {{}, {{"https://x.example/a>b", "Settings > Privacy"}}, {}},
       {{"Tools", "Settings \xE2\x80\xBA Privacy", "https://x.example/a%3Eb", "", "", "03/04/26"}},
       "1 bookmark was added to Tools. 1 of them was " + changed + ". The details list each with the reason.",
       "Settings \xE2\x80\xBA Privacy <https://x.example/a%3Eb>: " + changed},
      {"a link the format cannot hold is named",
       {{}, {{"https://y.example/?", "Y"}, {"https://z.example/", "Z"}}, {}},
       {{"Tools", "Z", "https://z.example/", "", "", "03/04/26"}},
       "1 bookmark was added to Tools. 1 item was not added. The details list each with the reason.",
       "Y <https://y.example/?>: Disallowed character: ?> in Bookmark"},
      {"a file of this computer is told, not added",
       {{"/home/me/report.pdf"}, {}, {}},
       {},
       "0 bookmarks were added to Tools. 1 item was not added. The details list each with the reason.",
       std::string("/home/me/report.pdf: ") + kDroppedFileReason},
  };
  for (const Case& c : cases) {
    Write(kData);
    dialogs.messages.clear();
    // A fixed clock makes the add date of the new records predictable.
    clock.date = "03/04/26";
    main.Cat_OLEDragDrop(3, c.drop);
    const std::vector<Record> records = Records();
    // The first five records are those of the starting file, so whatever follows them came from
    // the drop.
    EXPECT_EQ(std::vector<Record>(records.begin() + 5, records.end()), c.added) << c.what;
    EXPECT_EQ(main.browser.Slot(3).caption, "Tools") << c.what;
    if (c.message.empty()) {
      EXPECT_TRUE(dialogs.messages.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(dialogs.messages.size(), 1u) << c.what;
    EXPECT_EQ(dialogs.messages[0].text, c.message) << c.what;
    EXPECT_EQ(dialogs.messages[0].details, c.details) << c.what;
  }

  Write(kData);
  // Slot 9 has no category, so the drop has nowhere to go and the file must stay byte for byte the
  // same.
  main.Cat_OLEDragDrop(9, {{}, {{"https://y.example/", "no category here"}}, {}});
  EXPECT_EQ(Content(), kData);
}

}  // namespace
}  // namespace linkshelf
