/*
 * Drives the change-directory dialog by calling its event handlers directly, against real
 * temporary folders and in-memory fakes for settings, message boxes and volumes. The usual path is
 * to store a start folder under Settings/Directory, call Form_Load, move through the folder list,
 * the path box or the drive list, and then compare openPath, the messages and the stored value.
 * Moving about changes the form alone; the setting is written when OK accepts the open folder. The
 * last two tests build their own form, one for the length limit of a stored value and one with a
 * folder lister that fails.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "fakes/FakePorts.h"
#include "forms/dialogs/frmChngDirectory.h"
#include "store/Registry.h"

namespace linkshelf {
namespace {

using namespace fakes;

class ChangeDirectoryTest : public ::testing::Test {
 protected:
  // Paths are compared as plain strings, so root is kept in canonical form; a temporary folder
  // reached through a symbolic link could otherwise differ from the path the dialog reports.
  void SetUp() override {
    root = std::filesystem::canonical(dir.path()).string();
    // In ASCII order Beta would come before alpha, so this pair tells a sort that ignores case
    // from a plain one.
    for (const char* sub : {"data", "data/Beta", "data/alpha", "data/.hidden", "other"})
      std::filesystem::create_directories(dir.path() / sub);
  }
  // Gives the first row with that label, or -1. Parents stand above the subfolders in the list, so
  // a parent of the same name would be found first.
  int IndexOf(const frmChngDirectory& form, const std::string& label) {
    for (std::size_t i = 0; i < form.dirEntries.size(); ++i)
      if (form.dirEntries[i].label == label) return static_cast<int>(i);
    return -1;
  }
  TempDir dir;
  std::string root;
  // Members are built in the order written: the registry needs the settings, and the form needs
  // the registry, the dialogs and the volumes, so the form has to stay last.
  MemorySettings settings;
  Registry registry{settings};
  RecordingDialogs dialogs;
  FakeVolumes volumes;
  frmChngDirectory form{registry, dialogs, volumes};
};

TEST_F(ChangeDirectoryTest, StoredDirectoryOpensWithParentsAndSubdirectories) {
  settings.Set("Settings", "Directory", root + "/data");
  form.Form_Load();
  EXPECT_EQ(form.openPath, root + "/data");
  ASSERT_GE(form.dirEntries.size(), 3u);
  EXPECT_EQ(form.dirEntries.front().label, "/");
  // After loading, dirIndex is the row of the open folder. For /tmp/x/data the rows are /, tmp, x,
  // data, alpha, Beta: open is 3 and the size is 3 + 3 = 6.
  const int open = form.dirIndex;
  EXPECT_EQ(form.dirEntries[static_cast<std::size_t>(open)].label, "data");
  // Subdirectories follow the open one, by name ignoring case, dot-folders left out.
  ASSERT_EQ(form.dirEntries.size(), static_cast<std::size_t>(open) + 3);
  EXPECT_EQ(form.dirEntries[static_cast<std::size_t>(open) + 1].label, "alpha");
  EXPECT_EQ(form.dirEntries[static_cast<std::size_t>(open) + 2].label, "Beta");
  EXPECT_EQ(IndexOf(form, ".hidden"), -1);

  form.cmdOk_Click();
  EXPECT_TRUE(form.closed);
  EXPECT_EQ(settings.Get("Settings", "Directory"), root + "/data");
}

TEST_F(ChangeDirectoryTest, DoubleClickOpensAndOkStoresOnlyTheOpenDirectory) {
  settings.Set("Settings", "Directory", root + "/data");
  form.Form_Load();
  const int beta = IndexOf(form, "Beta");
  form.dirIndex = beta;  // highlighting alone opens nothing
  form.cmdOk_Click();
  EXPECT_EQ(settings.Get("Settings", "Directory"), root + "/data");

  // A double-click rebuilds the list around the opened folder, so the row of "data" is looked up
  // again below instead of being reused.
  form.Dir1_DblClick(beta);
  EXPECT_EQ(form.openPath, root + "/data/Beta");
  form.Dir1_DblClick(IndexOf(form, "data"));  // a parent
  EXPECT_EQ(form.openPath, root + "/data");
  form.Dir1_DblClick(0);
  form.cmdOk_Click();
  EXPECT_EQ(settings.Get("Settings", "Directory"), "/") << "the root keeps its slash";
}

TEST_F(ChangeDirectoryTest, CancelAndCloseBoxStoreNothing) {
  // Both handlers must keep the same signature, since the braced list of member pointers needs one
  // common type.
  for (auto close : {&frmChngDirectory::cmdCancel_Click, &frmChngDirectory::Form_Unload}) {
    // Fresh settings in each round: a key left by the first handler would hide a mistake in the
    // second.
    MemorySettings fresh;
    Registry reg{fresh};
    frmChngDirectory dialog{reg, dialogs, volumes};
    dialog.Form_Load();
    // Opening the root first gives the dialog a changed folder that a wrong close could store.
    dialog.Dir1_DblClick(0);
    (dialog.*close)();
    EXPECT_TRUE(dialog.closed);
    EXPECT_FALSE(fresh.Get("Settings", "Directory"));
  }
}

// Never the working directory (a source checkout under ./run.sh).
TEST_F(ChangeDirectoryTest, FirstRunStartsInTheDocumentsFolderElseAtHome) {
  struct Case {
    const char* what;
    std::string documents, home, opened;
  };
  // The order of choice is the documents folder, then home, then the root; a folder that is
  // missing or not absolute is passed over. No directory is stored in this test, so each load
  // counts as a first run.
  const std::vector<Case> cases = {
      {"documents folder", root + "/data", root + "/other", root + "/data"},
      {"documents folder missing", root + "/Documents", root + "/other", root + "/other"},
      {"neither known", "", "", "/"},
      {"relative names are not taken", "data", "other", "/"},
  };
  const auto cwd = std::filesystem::current_path();
  // The working directory is an existing folder that no case expects, so a dialog starting there
  // would fail all four.
  std::filesystem::current_path(root + "/data/Beta");
  for (const auto& c : cases) {
    volumes.documents = c.documents;
    volumes.home = c.home;
    form.Form_Load();
    EXPECT_EQ(form.openPath, c.opened) << c.what;
    EXPECT_EQ(form.txtPath.caption, c.opened) << c.what;
  }
  // The working directory belongs to the whole process and has to be put back for later tests. The
  // loop uses EXPECT, not ASSERT, so a failed case still reaches this line.
  std::filesystem::current_path(cwd);
}

TEST_F(ChangeDirectoryTest, ATypedOrPastedFolderOpensOnEnter) {
  // An existing path that is not a folder. The unnamed stream closes at the end of the statement,
  // so the file is complete before the dialog looks at it.
  std::ofstream(root + "/data/notes.txt") << "x";
  struct Case {
    const char* what;
    std::string typed;
    std::string opened;  // empty: refused with a message, the list stays
  };
  const std::vector<Case> cases = {
      {"whole path", root + "/other", root + "/other"},
      {"blanks of a paste", "  " + root + "/other/\n", root + "/other"},
      {"under the open directory", "Beta", root + "/data/Beta"},
      {"the parent", "..", root},
      {"home", "~/data", root + "/data"},
      {"missing", root + "/none", ""},
      {"a file", root + "/data/notes.txt", ""},
  };
  for (const auto& c : cases) {
    settings.Set("Settings", "Directory", root + "/data");
    volumes.home = root;
    dialogs.messages.clear();
    // Reloading returns the form to root/data, from which the relative cases count: "Beta" becomes
    // root/data/Beta and ".." becomes root.
    form.Form_Load();
    form.txtPath_Change(c.typed);
    // 13 is the key code of Enter. It opens the typed folder but leaves the dialog up, as the last
    // check of the loop shows.
    form.txtPath_KeyPress(13);
    EXPECT_EQ(form.openPath, c.opened.empty() ? root + "/data" : c.opened) << c.what;
    EXPECT_EQ(dialogs.messages.size(), c.opened.empty() ? 1u : 0u) << c.what;
    EXPECT_FALSE(form.closed) << c.what;
  }
}

// OK first tries to open text still waiting in the path box. If that fails it reports once, stores
// nothing and stays open, so the user can correct the text and press OK again.
TEST_F(ChangeDirectoryTest, OkTakesATypedFolderOnlyOnceItOpens) {
  settings.Set("Settings", "Directory", root + "/data");
  form.Form_Load();
  form.txtPath_Change(root + "/none");
  form.cmdOk_Click();
  EXPECT_FALSE(form.closed);
  EXPECT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(settings.Get("Settings", "Directory"), root + "/data");

  form.txtPath_Change(root + "/other");
  form.cmdOk_Click();
  EXPECT_TRUE(form.closed);
  EXPECT_EQ(settings.Get("Settings", "Directory"), root + "/other");
}

TEST_F(ChangeDirectoryTest, NewFolderMakesAFolderInTheOpenDirectoryAndOpensIt) {
  struct Case {
    const char* what;
    // No value means the input box was cancelled; an empty string means it was confirmed with
    // nothing typed. Both leave the open folder alone without a message.
    std::optional<std::string> answer;
    std::string opened;
    std::size_t messages;
  };
  const std::vector<Case> cases = {
      {"a new name", "Bookmarks", root + "/data/Bookmarks", 0},
      {"one that is there", "Beta", root + "/data/Beta", 0},
      {"cancelled", std::nullopt, root + "/data", 0},
      {"nothing typed", "", root + "/data", 0},
      {"a path", "a/b", root + "/data", 1},
      {"the parent", "..", root + "/data", 1},
  };
  for (const auto& c : cases) {
    settings.Set("Settings", "Directory", root + "/data");
    form.Form_Load();
    // Cleared after loading, so the count covers the click alone.
    dialogs.messages.clear();
    dialogs.inputAnswers.push_back(c.answer);
    form.cmdNewFolder_Click();
    EXPECT_EQ(form.openPath, c.opened) << c.what;
    EXPECT_EQ(dialogs.messages.size(), c.messages) << c.what;
    // The answer "a/b" must be refused as a whole, without leaving its first part behind as a
    // folder.
    EXPECT_FALSE(std::filesystem::exists(root + "/data/a")) << c.what;
  }
  EXPECT_TRUE(std::filesystem::is_directory(root + "/data/Bookmarks"));
  EXPECT_EQ(settings.Get("Settings", "Directory"), root + "/data") << "nothing is stored before OK";
}

TEST_F(ChangeDirectoryTest, VolumesListRootFirstAndSelectTheOneHoldingTheDirectory) {
  // The root moves to the front and the others keep their order: /, root/other, root. The stored
  // folder lies under both / and root, and the longer match wins, so driveIndex is 2.
  volumes.volumes = {root + "/other", "/", root};
  settings.Set("Settings", "Directory", root + "/data");
  form.Form_Load();
  ASSERT_EQ(form.drives.size(), 3u);
  EXPECT_EQ(form.drives[0], "/");
  EXPECT_EQ(form.drives[static_cast<std::size_t>(form.driveIndex)], root);

  form.Drive1_Change(1);  // root + "/other"
  EXPECT_EQ(form.openPath, root + "/other");
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(ChangeDirectoryTest, UnavailableVolumeAsksForADiskThenShowsTheRoot) {
  volumes.volumes = {"/", root + "/gone"};
  form.Form_Load();
  // Row 1 names a folder that was never created, which stands for a drive without a disk. The
  // selection then falls back to row 0.
  form.Drive1_Change(1);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, "Please insert a disk into drive " + root + "/gone before trying to access it.");
  EXPECT_EQ(dialogs.messages[0].title, "Error");
  EXPECT_EQ(form.driveIndex, 0);
  EXPECT_EQ(form.openPath, "/");
}

TEST_F(ChangeDirectoryTest, StoredDirectoryThatIsGoneStartsWhereAFirstRunDoes) {
  settings.Set("Settings", "Directory", root + "/removed");
  volumes.documents = root + "/other";
  form.Form_Load();
  EXPECT_EQ(form.openPath, root + "/other");
}

}  // namespace
}  // namespace linkshelf

namespace linkshelf {
namespace {

// A path the settings cannot give back would leave the program with no data
// file: OK refuses it, says why, and the dialog stays open.
TEST(ChangeDirectoryLimits, APathTooLongToKeepIsRefused) {
  TempDir dir;
  MemorySettings settings;
  Registry registry{settings};
  RecordingDialogs dialogs;
  FakeVolumes volumes;
  std::filesystem::path deep = std::filesystem::canonical(dir.path());
  while (deep.string().size() < kMaxValueLength + 10) deep /= std::string(40, 'd');
  // Each step adds a slash and 40 letters, 41 characters. With a base of 20 and a limit of 254,
  // deep grows 20, 61, 102, 143, 184, 225, 266 and fits stops at 225. Since fits is a leading part
  // of deep, this call creates both.
  std::filesystem::create_directories(deep);
  struct Case {
    std::filesystem::path folder;
    bool stored;
  };
  std::filesystem::path fits = std::filesystem::canonical(dir.path());
  while (fits.string().size() + 41 < kMaxValueLength) fits /= std::string(40, 'd');
  for (const Case& c : {Case{deep, false}, Case{fits, true}}) {
    settings.keys.clear();
    dialogs.messages.clear();
    // A short folder that can be stored, so the dialog has a valid start and the refused round has
    // an old value to keep.
    const std::string start = std::filesystem::canonical(dir.path()).string();
    settings.Set("Settings", "Directory", start);
    frmChngDirectory form{registry, dialogs, volumes};
    form.Form_Load();
    // Down to the folder, as the user would go.
    while (form.openPath != c.folder.string()) {
      // Each level holds one subfolder. Parents and the current folder are marked open, so the
      // first row not marked is the next level down.
      const std::size_t before = form.openPath.size();
      for (std::size_t i = 0; i < form.dirEntries.size(); ++i)
        if (!form.dirEntries[i].open) {
          form.Dir1_DblClick(static_cast<int>(i));
          break;
        }
      // Ends the test if a double-click does not go deeper; the surrounding loop would otherwise
      // never finish.
      ASSERT_GT(form.openPath.size(), before);
    }
    form.cmdOk_Click();
    EXPECT_EQ(form.closed, c.stored) << c.folder.string().size();
    if (c.stored) {
      EXPECT_TRUE(dialogs.messages.empty());
      // Read back through the registry, because the point is that the value can be fetched again,
      // not merely that it was written.
      EXPECT_EQ(registry.GetAppSetting(kAppName, "Settings", "Directory"), c.folder.string());
    } else {
      ASSERT_EQ(dialogs.messages.size(), 1u);
      EXPECT_NE(dialogs.messages[0].text.find("at most 254 characters"), std::string::npos);
      EXPECT_EQ(settings.Get("Settings", "Directory"), start) << "the old setting stays";
    }
  }
}

// A folder whose listing fails part way opens with what was listed and a
// message, instead of an exception escaping into the view.
TEST(ChangeDirectoryLimits, AFolderThatCannotBeListedShowsEmptyWithAMessage) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "data" / "inside");
  MemorySettings settings;
  Registry registry{settings};
  RecordingDialogs dialogs;
  FakeVolumes volumes;
  const std::string data = std::filesystem::canonical(dir.path() / "data").string();
  settings.Set("Settings", "Directory", data);
  // The fourth argument replaces the folder lister. It passes on the real listing except for the
  // data folder, where it reports no names and an error. The lambda holds data by reference, so
  // data must outlive the form.
  frmChngDirectory form{registry, dialogs, volumes, [&](const std::filesystem::path& folder) {
                          FolderListing listing = ListSubfolders(folder);
                          if (folder == data) listing = {{}, "Permission denied"};
                          return listing;
                        }};
  form.Form_Load();
  EXPECT_EQ(form.openPath, data);
  EXPECT_EQ(form.dirEntries.back().label, "data") << "no subfolders listed";
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, "The directory " + data + " cannot be listed: Permission denied.");

  // The real listing reads the folder to its end.
  EXPECT_EQ(ListSubfolders(data).names, std::vector<std::string>{"inside"});
  // An empty error text means success; a missing folder is reported through that text and not by
  // an exception.
  EXPECT_TRUE(ListSubfolders(data).error.empty());
  EXPECT_FALSE(ListSubfolders(dir.path() / "missing").error.empty());
}

}  // namespace
}  // namespace linkshelf
