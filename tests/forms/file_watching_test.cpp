/*
 * Runs the watching of the data file against a real temporary folder, while the test itself
 * decides when the watcher reports. Watch hands over a path and a callback. A test then changes
 * the file on disk, calls Fire, and checks the window, the file's bytes and the recorded dialogs.
 * The data must be written and the main window loaded before a report means anything, which SetUp
 * does. The last test needs no window and checks just which file names count as conflict copies.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "fakes/DataFileFixture.h"
#include "fakes/FakePorts.h"
#include "fakes/FakeProgramPorts.h"
#include "forms/main/FileCommands.h"
#include "forms/main/FileWatching.h"
#include "forms/main/frmMain.h"

namespace linkshelf {
namespace {

using namespace fakes;

// The watcher port as a test drives it: the test says when the folder changed.
class FakeWatcher final : public FileWatcher {
 public:
  // Each Watch call overwrites this, so it holds the latest file asked for and not a list.
  std::optional<std::filesystem::path> watched;
  std::function<void()> changed;
  void Watch(const std::optional<std::filesystem::path>& file, std::function<void()> call) override {
    watched = file;
    changed = std::move(call);
  }
  // Runs the callback on the spot, so checks right after Fire see its outcome. Before the first
  // Watch the function is empty, and calling it would throw std::bad_function_call.
  void Fire() const { changed(); }
};

const std::string kData = CrLf({"News?>>", "Search?>>", "Links-", "Search>>Finder>http://a/>>>12/24/98>>>>",
                                "News>>Paper>http://b/>>>12/26/98>>>>", "News>>Radio>http://r/>>>12/27/98>>>>"});
const std::string kPaper = "News>>Paper>http://b/>>>12/26/98>>>>\r\n";

// Members are built in the order declared and destroyed in reverse, so watching, made from main,
// watcher and files, has to stay below them. It exists before SetUp loads the data, so the path
// reaches the watcher only through that load.
class FileWatchingTest : public ::testing::Test, public FakeProgramPorts {
 protected:
  TempDir dir;
  FakeWatcher watcher;
  frmMain main{Ports()};
  NoProgress progress;
  FileCommands files{main, progress};
  FileWatching watching{main, watcher, files};

  void SetUp() override {
    settings.Set("Settings", "Directory", dir.path().string());
    Write(kData);
    main.Form_Load({});
    main.Active = true;
  }
  std::filesystem::path DataPath() const { return dir.path() / "Bookmarks.bkm"; }
  // Another program's write: a new file renamed over the old one.
  void Write(const std::string& bytes) const {
    const auto temporary = dir.path() / ".incoming";
    // The unnamed stream is closed at the end of this statement, so the bytes are written out
    // before the rename puts them in place.
    std::ofstream(temporary, std::ios::binary) << bytes;
    std::filesystem::rename(temporary, DataPath());
  }
  std::string Content() const {
    std::ifstream in(DataPath(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void SelectNews(int k) {
    // Skips the click if the slot is already tagged "Y". Relies on News being slot 1, as in kData;
    // there k = 1 is Paper and k = 2 is Radio.
    if (main.browser.Slot(1).tag != "Y") main.Cat_Click(1);
    main.bookmark_Click(k);
  }
};

TEST_F(FileWatchingTest, TheFileInUseAndItsFolderAreWatched) {
  EXPECT_EQ(watcher.watched, DataPath());
  const auto other = dir.path() / "Other.bkm";
  std::ofstream(other, std::ios::binary) << CrLf({"Links-"});
  files.OpenFile(other.string());
  EXPECT_EQ(watcher.watched, other);
}

// Tools pushes News from slot 1 to slot 2, so Radio, clicked at index 2, must be found again at
// row 3, with the added Later at row 4. A selection kept by its number alone would land on the
// wrong bookmark.
TEST_F(FileWatchingTest, AChangeElsewhereRebuildsTheColumnKeepingTheOpenCategoryAndTheSelection) {
  SelectNews(2);
  Write("Tools?>>\r\n" + kData + "News>>Later>http://l/>>>1/1/99>>>>\r\n");
  watcher.Fire();
  EXPECT_EQ(main.browser.Slot(1).caption, "Tools");
  EXPECT_EQ(main.browser.Slot(2).caption, "News");
  EXPECT_EQ(main.browser.OpenSlot(), 2);
  EXPECT_EQ(main.browser.Row(4).caption, "Later");
  EXPECT_EQ(main.details.txtName.caption, "Radio");
  EXPECT_EQ(main.browser.Row(3).foreColor, ForeColor::Red);
  EXPECT_TRUE(dialogs.messages.empty());
}

// A reload here could save the typing too early or wipe it. The unchanged bytes rule out the
// first, the caption the second.
TEST_F(FileWatchingTest, AnEventWithoutAChangeOfTheFileLeavesTheWindowAlone) {
  SelectNews(1);
  main.FocusChanged("txtDescription");
  main.details.txtDescription.caption = "typed";
  // Our own writes, and other files of the folder, are no news.
  std::ofstream(dir.path() / "unrelated.txt") << "x";
  watcher.Fire();
  EXPECT_EQ(Content(), kData) << "the typing is still pending";
  EXPECT_EQ(main.details.txtDescription.caption, "typed");
}

TEST_F(FileWatchingTest, TypingPendingGoesIntoTheNewContent) {
  SelectNews(1);
  main.FocusChanged("txtDescription");
  main.details.txtDescription.caption = "typed";
  const std::string elsewhere = kData + "Search>>Elsewhere>http://e/>>>1/1/99>>>>\r\n";
  Write(elsewhere);
  watcher.Fire();
  // Both sides must survive: Paper's line gains "typed" after its address, and the line added by
  // the other program is still there, so the file is not written back from the older content.
  EXPECT_NE(Content().find("News>>Paper>http://b/>typed>>12/26/98>>>>\r\n"), std::string::npos);
  EXPECT_NE(Content().find("Search>>Elsewhere>"), std::string::npos);
  EXPECT_EQ(main.details.txtName.caption, "Paper");
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(FileWatchingTest, TypingForABookmarkDeletedElsewhereIsToldAndChangesNothing) {
  SelectNews(1);
  main.FocusChanged("txtDescription");
  main.details.txtDescription.caption = "typed";
  std::string elsewhere = kData;
  // Takes out the whole line with its line end, leaving valid data. Were kPaper not a literal part
  // of kData, find would give npos and erase would throw.
  elsewhere.erase(elsewhere.find(kPaper), kPaper.size());
  Write(elsewhere);
  watcher.Fire();
  EXPECT_EQ(Content(), elsewhere);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, "This bookmark was changed outside Linkshelf; the change was not saved.");
}

// The second Fire finds the file still gone and stays silent. Reading it again ends that silence,
// so the next removal brings the second message.
TEST_F(FileWatchingTest, AFileGoneIsToldOnceUntilItIsBack) {
  std::filesystem::remove(DataPath());
  watcher.Fire();
  watcher.Fire();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text,
            "Linkshelf can no longer read the bookmark file " + DataPath().string() +
                ": it has been deleted or moved. The window keeps showing the bookmarks as it last read them.");
  EXPECT_EQ(main.browser.Slot(1).caption, "News") << "the column keeps what it showed";
  Write("Back?>>\r\nLinks-\r\n");
  watcher.Fire();
  EXPECT_EQ(main.browser.Slot(1).caption, "Back");
  std::filesystem::remove(DataPath());
  watcher.Fire();
  EXPECT_EQ(dialogs.messages.size(), 2u);
}

TEST_F(FileWatchingTest, AConflictCopyIsOfferedOnceForMerge) {
  std::ofstream(dir.path() / "Bookmarks.sync-conflict-20240101-101010-ABCDEFG.bkm", std::ios::binary)
      << CrLf({"Tools?>>", "Links-", "Tools>>Saw>http://s/>>>1/1/99>>>>"});
  // One scripted yes for the one expected question. The Saw line in the data file shows that the
  // answer led to a merge, and the later Fire must not ask again.
  dialogs.askAnswers = {true};
  watcher.Fire();
  ASSERT_EQ(dialogs.questions.size(), 1u);
  EXPECT_NE(dialogs.questions[0].text.find("Bookmarks.sync-conflict-20240101-101010-ABCDEFG.bkm"), std::string::npos);
  EXPECT_NE(Content().find("Tools>>Saw>http://s/>"), std::string::npos);
  watcher.Fire();
  EXPECT_EQ(dialogs.questions.size(), 1u);
}

TEST(ConflictCopies, TheSyncToolsNames) {
  const std::filesystem::path file = "/data/Bookmarks.bkm";
  struct Case {
    const char* name;
    bool conflict;
  };
  // A copy keeps the stem and the .bkm extension and sets its conflict marker off from the stem.
  // "Bookmarksconflict.bkm" fails for want of a separator, "Bookmarks.sync-conflict-1.bak" by its
  // extension and "Other (conflicted copy).bkm" by its stem.
  for (const Case& c : {Case{"Bookmarks.sync-conflict-20240101-101010-ABCDEFG.bkm", true},
                        Case{"Bookmarks (Ann's conflicted copy 2024-01-01).bkm", true},
                        Case{"Bookmarks (conflicted copy 2024-01-01 101010).bkm", true},
                        Case{"Bookmarks_conflict-20240101-101010.bkm", true}, Case{"Bookmarks.bkm", false},
                        Case{"Bookmarks.sync-conflict-1.bak", false}, Case{"Other (conflicted copy).bkm", false},
                        Case{"Bookmarks2.bkm", false}, Case{"Bookmarksconflict.bkm", false}}) {
    EXPECT_EQ(IsConflictCopyOf(c.name, file), c.conflict) << c.name;
  }
}

}  // namespace
}  // namespace linkshelf
