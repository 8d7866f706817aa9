/*
 * Drives the main form through its own handlers and menu items over a real bookmark file in a
 * temporary folder, then compares the file's bytes, the menu captions and the category column
 * before and after Undo and Redo. A table of steps runs through one shared check, with and without
 * a change written behind the form's back. Further tests cover refused steps, text still being
 * typed, the end of the redo list and the naming of arranging steps. The last test leaves the form
 * out and works on UndoHistory directly.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "fakes/DataFileFixture.h"
#include "fakes/FakePorts.h"
#include "fakes/FakeProgramPorts.h"
#include "forms/main/ArrangeCommands.h"
#include "forms/main/FileCommands.h"
#include "forms/main/UndoCommands.h"
#include "forms/main/frmMain.h"
#include "store/UndoHistory.h"

namespace linkshelf {
namespace {

using namespace fakes;

// Slots: 1 News (Paper, Radio), 2 Search (Finder). In normal form.
const std::string kData = CrLf({"News?>>", "Search?>>", "Links-", "Search>>Finder>http://a/>Web search>>12/24/98>>>>",
                                "News>>Paper>http://b/>>>12/26/98>>>>", "News>>Radio>http://r/>>>12/27/98>>>>"});
// Other programs' changes: a bookmark appended at the end, a category put
// after the others.
const std::string kElsewhere = "Search>>Elsewhere>http://e/>>>1/1/99>>>>\r\n";
const std::string kElsewhereCategory = "Afar?>>\r\n";
// Check prints the value as a number in its failure trace: 0 is Nothing, 1 AppendedBookmark, 2
// CategoryAdded.
enum class Elsewhere { Nothing, AppendedBookmark, CategoryAdded };

// Member order matters: the FakeProgramPorts base is constructed before main calls Ports(), and
// main before files and undo, which are built from it. The temporary folder is declared first, so
// it is destroyed after them.
class UndoTest : public ::testing::Test, public FakeProgramPorts {
 public:
  TempDir dir;
  frmMain main{Ports()};
  NoProgress progress;
  FileCommands files{main, progress};
  UndoCommands undo{main};

  void SetUp() override {
    // The setting and the file come before Form_Load, so that the form starts on kData in the
    // temporary folder.
    settings.Set("Settings", "Directory", dir.path().string());
    Write(kData);
    main.Form_Load({});
    main.Active = true;
  }
  std::filesystem::path DataPath() const { return dir.path() / "Bookmarks.bkm"; }
  // Replaces the whole file. The temporary stream closes at the end of the statement, so the bytes
  // are there for the next read, and binary mode keeps the CRLF line ends as given.
  void Write(const std::string& bytes) const { std::ofstream(DataPath(), std::ios::binary) << bytes; }
  std::string Content() const {
    std::ifstream in(DataPath(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::string UndoCaption() const { return main.menus.Find("mnuOptionsUndo")->caption; }
  std::string RedoCaption() const { return main.menus.Find("mnuOptionsRedo")->caption; }
  std::vector<std::string> Slots() const {
    std::vector<std::string> out;
    // Stops at the first empty caption, so a slot filled after a gap would not be listed.
    for (int n = 1; n <= kSlots && !main.browser.Slot(n).caption.empty(); ++n)
      out.push_back(main.browser.Slot(n).caption);
    return out;
  }
  // Opens News and selects its k-th bookmark (1 Paper, 2 Radio).
  void SelectNews(int k) {
    // Tag "Y" marks the open category; a test that selects twice must not click News again while
    // it is open.
    if (main.browser.Slot(1).tag != "Y") main.Cat_Click(1);
    main.bookmark_Click(k);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_FALSE(main.details.txtName.caption.empty());
  }
  void Add(const std::string& category, const std::string& name) {
    frmAddBookmark& form = main.AddBookmarkForm();
    form.EnsureLoaded();
    form.cmbCategory.caption = category;
    form.txtName.caption = name;
    form.txtAddress.caption = "http://" + name + "/";
    ASSERT_TRUE(form.btnAdd_Click());
  }
  std::filesystem::path WriteOther(const std::string& name, const std::string& text) const {
    const auto path = dir.path() / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

// kind only labels a failure, make performs the change on the fixture, and caption is what the
// menu must show after "&Undo " or "&Redo ".
struct Step {
  const char* kind;
  std::function<void(UndoTest&)> make;
  std::string caption;
};

// Every kind of change the window makes is undone, in the file as another
// program left it meanwhile too, and redone.
class UndoEveryStep : public UndoTest {
 public:
  // Takes the file before and after the step and puts the same foreign change into both texts.
  // Undo must then give the old text plus that change, and Redo the new text plus it, so neither
  // may simply restore a saved copy of the file.
  void Check(const Step& step, Elsewhere elsewhere) {
    SCOPED_TRACE(std::string(step.kind) + ", changed elsewhere: " + std::to_string(static_cast<int>(elsewhere)));
    const std::string before = Content();
    const std::vector<std::string> slots = Slots();
    step.make(*this);
    dialogs.messages.clear();  // a batch's summary
    std::string after = Content();
    ASSERT_NE(after, before);
    EXPECT_EQ(UndoCaption(), "&Undo " + step.caption);
    std::string expected = before;
    if (elsewhere == Elsewhere::AppendedBookmark) {
      after += kElsewhere;
      expected += kElsewhere;
    } else if (elsewhere == Elsewhere::CategoryAdded) {
      // After the last category line.
      after.insert(after.find("Links-\r\n"), kElsewhereCategory);
      // The divider is looked up in each text separately, because a step that adds or removes a
      // category line moves it.
      expected.insert(expected.find("Links-\r\n"), kElsewhereCategory);
    }
    // The form is not told of this write, so Undo has to work from what is on disk. For
    // Elsewhere::Nothing the same bytes are written again.
    Write(after);
    ASSERT_TRUE(main.menus.Run("mnuOptionsUndo"));
    EXPECT_EQ(Content(), expected);
    // The slots were noted before the foreign category existed, so they are no measure in that
    // case.
    if (elsewhere != Elsewhere::CategoryAdded) {
      EXPECT_EQ(Slots(), slots) << "the column shows the file as it now is";
    }
    EXPECT_EQ(RedoCaption(), "&Redo " + step.caption);
    // The streamed part is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.front().text;
    ASSERT_TRUE(main.menus.Run("mnuOptionsRedo"));
    EXPECT_EQ(Content(), after);
    EXPECT_EQ(UndoCaption(), "&Undo " + step.caption);
  }
};

const std::vector<Step>& Steps() {
  static const std::vector<Step> steps = {
      {"add", [](UndoTest& t) { t.Add("News", "Later"); }, "Add 'Later'"},
      {"add in a new category", [](UndoTest& t) { t.Add("Tools", "Saw"); }, "Add 'Saw'"},
      {"edit",
       [](UndoTest& t) {
         t.SelectNews(1);
         // The field is entered, changed and left again, because Check reads the file right after
         // the step and typing alone may still be unwritten.
         t.main.FocusChanged("txtDescription");
         t.main.details.txtDescription.caption = "Morning news";
         t.main.FocusChanged("");
       },
       "Edit 'Paper'"},
      {"visit",
       [](UndoTest& t) {
         // Differs from Paper's stored 12/26/98. The date stays set for the steps and rounds that
         // follow, as they share one fixture.
         t.clock.date = "2/2/99";
         t.SelectNews(1);
         t.main.btnGo_Click();
       },
       "Visit 'Paper'"},
      {"delete",
       [](UndoTest& t) {
         t.SelectNews(1);
         t.main.mnuDeleteBookmark_Click();
       },
       "Delete 'Paper'"},
      {"delete category",
       [](UndoTest& t) {
         t.main.FocusChanged("Cat2");
         t.main.mnuDeleteCategory_Click();
       },
       "Delete Category 'Search'"},
      {"clear",
       [](UndoTest& t) {
         t.SelectNews(2);
         t.main.mnuBookmarksClear_Click();
       },
       "Clear 'Radio'"},
      {"cut and paste",
       [](UndoTest& t) {
         t.SelectNews(1);
         t.main.mnuBookmarksCut_Click();
         // The right button on slot 2 makes Search the target of the paste. Check undoes once and
         // expects the original file, so cut and paste must form a single step.
         t.main.Cat_MouseDown(2, frmMain::kRightButton);
         t.main.mnuCategoriesPaste_Click();
       },
       "Cut and Paste 'Paper'"},
      {"paste",
       [](UndoTest& t) {
         t.SelectNews(1);
         t.main.mnuBookmarksCopy_Click();
         t.main.Cat_MouseDown(2, frmMain::kRightButton);
         t.main.mnuCategoriesPaste_Click();
       },
       "Paste 'Paper'"},
      {"drop",
       [](UndoTest& t) {
         t.main.Cat_OLEDragDrop(2, {{}, {{"https://dropped.example/", "Dropped"}}, {}});
       },
       "Drop on 'Search'"},
      {"merge",
       [](UndoTest& t) {
         // Brings a new category with Hammer and also a bookmark for the existing News; one Undo
         // must take back both.
         t.files.MergeFile(t.WriteOther("Other.bkm", CrLf({"Tools?>>", "Links-", "Tools>>Hammer>http://h/>>>1/1/99>>>>",
                                                           "News>>Evening>http://ev/>>>1/5/99>>>>"}))
                               .string());
       },
       "Merge 'Other.bkm'"},
      {"import",
       [](UndoTest& t) {
         t.files.ImportNetscapeBookmark(
             t.WriteOther("bookmarks.html",
                          "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>\n<DT><H3>Tools</H3>\n<DL><p>\n"
                          "<DT><A HREF=\"http://saw.example/\">Saw</A>\n</DL><p>\n</DL><p>\n")
                 .string());
       },
       "Import 'bookmarks.html'"},
  };
  return steps;
}

TEST_F(UndoEveryStep, OnTheFileAsTheStepLeftItAndAfterAnotherProgramChangedIt) {
  for (const Elsewhere elsewhere : {Elsewhere::Nothing, Elsewhere::AppendedBookmark, Elsewhere::CategoryAdded}) {
    for (const Step& step : Steps()) {
      // All runs share one form, so each starts by restoring the file and then rebuilding the
      // column from it. Old messages are cleared because Check expects none after Undo.
      Write(kData);
      main.ResetCategories();
      dialogs.messages.clear();
      Check(step, elsewhere);
    }
  }
}

// Radio is deleted and Paper selected before the Undo, which must bring Radio back to row 2
// without closing News or replacing Paper in the details.
TEST_F(UndoTest, TheOpenCategoryAndTheShownBookmarkStay) {
  SelectNews(2);
  main.mnuDeleteBookmark_Click();
  SelectNews(1);
  ASSERT_TRUE(main.menus.Run("mnuOptionsUndo"));
  EXPECT_EQ(main.browser.Slot(1).tag, "Y");
  EXPECT_EQ(main.details.txtName.caption, "Paper");
  EXPECT_EQ(main.browser.Row(2).caption, "Radio");
}

// Typing not yet written is the latest change: Undo takes it back, Redo
// brings it again, and nothing typed is lost on the way.
TEST_F(UndoTest, UndoTakesBackTypingNotYetWritten) {
  SelectNews(1);
  main.FocusChanged("txtName");
  main.details.txtName.caption = "Daily Paper";
  EXPECT_EQ(UndoCaption(), "&Undo");
  ASSERT_FALSE(main.menus.Run("mnuOptionsUndo")) << "nothing to undo yet: the item is disabled";
  // Called directly, since the disabled menu item does not run. The pending name has to be kept as
  // a step here, or the Redo below would have no "Daily Paper" to bring back.
  undo.Undo();
  EXPECT_EQ(Content(), kData);
  EXPECT_EQ(main.browser.Row(1).caption, "Paper");
  undo.Redo();
  EXPECT_NE(Content().find("News>>Daily Paper>"), std::string::npos);
}

TEST_F(UndoTest, AStepWhoseLinesWereChangedElsewhereIsToldAndChangesNothing) {
  SelectNews(1);
  main.mnuDeleteBookmark_Click();
  Add("News", "Later");
  std::string text = Content();
  const std::string line = "News>>Later>http://Later/>";
  // Changes only the address of the newest step's record, so the older deletion of Paper can still
  // be undone.
  text.replace(text.find(line), line.size(), "News>>Later>http://moved.example/>");
  Write(text);
  // Run returns true although the undo is refused: it tells that the item ran, not that the file
  // changed.
  ASSERT_TRUE(main.menus.Run("mnuOptionsUndo"));
  EXPECT_EQ(Content(), text);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text,
            "Linkshelf cannot undo Add 'Later': the bookmark file " + DataPath().string() +
                " no longer holds what that change left; another program may have changed it. Nothing was changed.");
  // The steps before it still undo.
  EXPECT_EQ(UndoCaption(), "&Undo Delete 'Paper'");
  ASSERT_TRUE(main.menus.Run("mnuOptionsUndo"));
  EXPECT_NE(Content().find("News>>Paper>"), std::string::npos);
}

TEST_F(UndoTest, ANewChangeEndsTheRedosAndAnotherFileEndsTheSteps) {
  Add("News", "One");
  ASSERT_TRUE(main.menus.Run("mnuOptionsUndo"));
  EXPECT_EQ(RedoCaption(), "&Redo Add 'One'");
  Add("News", "Two & Three");
  EXPECT_EQ(RedoCaption(), "&Redo");
  EXPECT_FALSE(main.menus.Find("mnuOptionsRedo")->enabled);
  // A single & in a caption marks the access key, as in "&Undo", so one that belongs to a
  // bookmark's name is doubled.
  EXPECT_EQ(UndoCaption(), "&Undo Add 'Two && Three'");
  files.OpenFile(WriteOther("Other.bkm", CrLf({"Links-"})).string());
  EXPECT_EQ(UndoCaption(), "&Undo");
  EXPECT_FALSE(main.menus.Find("mnuOptionsUndo")->enabled);
}

// Each arranging write is a step of its own, named for what it did, also
// when the details had the focus just before (their "Edit" must not linger).
TEST_F(UndoTest, ArrangingStepsAreNamedForWhatTheyDid) {
  ArrangeCommands arrange{main};
  SelectNews(1);
  main.FocusChanged("txtDescription");
  ASSERT_TRUE(main.menus.Run("mnuMoveDown"));
  EXPECT_EQ(UndoCaption(), "&Undo Move 'Paper'");
  // The move left Radio before Paper, which gives the sort something to change and so a step of
  // its own.
  ASSERT_TRUE(main.menus.Run("mnuSortCategory"));
  EXPECT_EQ(UndoCaption(), "&Undo Sort Category 'News'");
  ASSERT_TRUE(main.menus.Run("mnuOptionsUndo"));
  EXPECT_EQ(UndoCaption(), "&Undo Move 'Paper'");
  ASSERT_TRUE(main.menus.Run("mnuOptionsUndo"));
  EXPECT_EQ(Content(), kData);
  EXPECT_EQ(RedoCaption(), "&Redo Move 'Paper'");
}

// The history keeps the last kMaxSteps steps, each undone in turn.
TEST(UndoHistoryLimit, TheLastHundredStepsUndo) {
  DataFileFixture f;
  f.Write(CrLf({"Links-"}));
  UndoHistory history(f.file);
  constexpr int kWrites = 120;
  // texts[0] is the file before any write and texts[i + 1] the file after write i.
  std::vector<std::string> texts{f.Content()};
  for (int i = 0; i < kWrites; ++i) {
    f.file.NewAction();
    f.file.Update([&](ReadResult& read) {
      read.bytes += "A>>n" + std::to_string(i) + ">http://x/>>>1>>>>\r\n";
      return true;
    });
    texts.push_back(f.Content());
  }
  ASSERT_EQ(history.Steps(), UndoHistory::kMaxSteps);
  // No name is passed with the writes, so the caption has to come from the record that was added;
  // the last of 120 is n119.
  EXPECT_EQ(history.NextUndo(), "Add 'n119'");
  for (std::size_t i = 0; i < UndoHistory::kMaxSteps; ++i) ASSERT_EQ(history.Undo(), UndoOutcome::Done);
  // With a limit of 100 this is texts[20]: n0 to n19 remain because their steps were dropped. The
  // Redo below brings back n20, giving texts[21].
  EXPECT_EQ(f.Content(), texts[kWrites - UndoHistory::kMaxSteps]);
  EXPECT_EQ(history.Undo(), UndoOutcome::Nothing);
  EXPECT_EQ(history.Redo(), UndoOutcome::Done);
  EXPECT_EQ(f.Content(), texts[kWrites - UndoHistory::kMaxSteps + 1]);
}

}  // namespace
}  // namespace linkshelf
