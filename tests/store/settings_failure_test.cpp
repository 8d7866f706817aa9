/*
 * Exercises start-up and the directory dialog when a settings write succeeds or fails, and the
 * removal of leftover temporary files at start-up. The start-up tests build a StartFixture, call
 * Form_Load with the command-line arguments, then look at the recorded writes, the messages shown,
 * the stored settings or the folder. A failure is scripted by putting a text into failWrites of
 * the in-memory store, and that text must turn up in the message shown. The dialog test wires its
 * form directly to a Registry over such a store.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>

#include "fakes/FakeDesktopShortcuts.h"
#include "fakes/FakePorts.h"
#include "forms/dialogs/frmChngDirectory.h"
#include "forms/main/frmMain.h"
#include "store/Registry.h"

namespace linkshelf {
namespace {

using namespace fakes;
namespace fs = std::filesystem;

// Records what each settings write asked for, so a test can tell one write
// of two values from two writes.
class CountingSettings final : public SettingsBackend {
 public:
  MemorySettings store;
  // One entry per call: two SetValue calls give two lists of one pair, one SetValues call with two
  // values gives one list of two pairs.
  std::vector<SettingValues> writes;
  bool KeyExists(std::uint32_t root, const std::string& subkey) override { return store.KeyExists(root, subkey); }
  std::optional<std::string> QueryValue(std::uint32_t root, const std::string& subkey,
                                        const std::string& name) override {
    return store.QueryValue(root, subkey, name);
  }
  bool SetValue(std::uint32_t root, const std::string& subkey, const std::string& name,
                const std::string& value) override {
    // Recorded before the store is asked, so a write that the store refuses is counted too.
    writes.push_back({{name, value}});
    return store.SetValue(root, subkey, name, value);
  }
  void CreateKey(std::uint32_t root, const std::string& subkey) override { store.CreateKey(root, subkey); }
  ActionResult SetValues(std::uint32_t root, const std::string& subkey, const SettingValues& values) override {
    writes.push_back(values);
    return store.SetValues(root, subkey, values);
  }
};

struct StartFixture {
  TempDir dir;
  CountingSettings settings;
  RecordingDialogs dialogs;
  FixedClock clock;
  RecordingShell shell;
  FakeTray tray;
  FakeDesktopShortcuts shortcuts;
  FakeVolumes volumes;
  ScriptedHost host;
  // Built from the members above, so it has to stay declared after them.
  frmMain main{ProgramPorts{settings, dialogs, clock, shell, tray, shortcuts, volumes, host}};
  StartFixture() {
    // Goes to the store directly, past the recording, so that `writes` holds only what the program
    // itself wrote.
    settings.store.Set("Settings", "Directory", dir.path().string());
    std::ofstream(dir.path() / "Bookmarks.bkm", std::ios::binary) << "-Links-\r\n";
  }
};

TEST(StartUp, CommandLineFileIsStoredInOneSettingsWrite) {
  StartFixture f;
  const fs::path other = f.dir.path() / "my.bkm";
  std::ofstream(other, std::ios::binary) << "Travel?>>\r\nLinks-\r\n";
  f.main.Form_Load({other.string()});
  const std::string folder = fs::canonical(f.dir.path()).string() + "/";
  EXPECT_EQ(f.settings.writes, (std::vector<SettingValues>{{{"Directory", folder}, {"BookmarkFile", "my.bkm"}}}));
  EXPECT_TRUE(f.dialogs.messages.empty());
}

TEST(StartUp, FailuresTheUserAskedForAreShown) {
  struct Case {
    const char* what;
    bool fifo;            // the named file is a FIFO
    bool settingsFail;    // the settings cannot be written
    const char* message;  // part of the one message shown
  };
  const Case cases[] = {
      {"settings not writable", false, true, "disk full"},
      {"FIFO named", true, false, "not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartFixture f;
    const fs::path other = f.dir.path() / "my.bkm";
    // Opening a FIFO normally blocks until the other end is opened, so code that opened it without
    // looking at its type could hang here instead of reporting.
    if (c.fifo)
      ASSERT_EQ(::mkfifo(other.c_str(), 0600), 0);
    else
      std::ofstream(other, std::ios::binary) << "Travel?>>\r\nLinks-\r\n";
    if (c.settingsFail) f.settings.store.failWrites = "disk full";
    f.main.Form_Load({other.string()});
    ASSERT_EQ(f.dialogs.messages.size(), 1u);
    EXPECT_NE(f.dialogs.messages[0].text.find(c.message), std::string::npos) << f.dialogs.messages[0].text;
    EXPECT_EQ(f.settings.store.Get("Settings", "Directory"), f.dir.path().string()) << "the old setting stays";
    // The fixture never sets this value, so finding one would mean that half of the pair was
    // stored.
    EXPECT_FALSE(f.settings.store.Get("Settings", "BookmarkFile"));
  }
}

TEST(StartUp, LeftoversOfAnInterruptedWriteGo) {
  StartFixture f;
  std::ofstream(f.dir.path() / ".Bookmarks.bkm.tmp-0123456789") << "half a write";
  // Differs from the file above only in the data file's name; a clean-up that matched on ".tmp-"
  // alone would delete both.
  std::ofstream(f.dir.path() / ".Other.bkm.tmp-0123456789") << "not ours";
  f.main.Form_Load({});
  EXPECT_FALSE(fs::exists(f.dir.path() / ".Bookmarks.bkm.tmp-0123456789"));
  EXPECT_TRUE(fs::exists(f.dir.path() / ".Other.bkm.tmp-0123456789"));
}

TEST(ChangeDirectoryOk, AFailedWriteIsShownAndTheDialogStaysOpen) {
  TempDir dir;
  MemorySettings settings;
  Registry registry{settings};
  RecordingDialogs dialogs;
  FakeVolumes volumes;
  frmChngDirectory form{registry, dialogs, volumes};
  settings.Set("Settings", "Directory", dir.path().string());
  form.Form_Load();
  settings.failWrites = "No space left on device";
  form.Dir1_DblClick(0);
  form.cmdOk_Click();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_NE(dialogs.messages[0].text.find("No space left on device"), std::string::npos);
  EXPECT_EQ(dialogs.messages[0].icon, MsgIcon::Critical);
  EXPECT_FALSE(form.closed);
  EXPECT_EQ(settings.Get("Settings", "Directory"), dir.path().string());

  // The same form is confirmed again without a new choice, so the folder picked before the failure
  // must have survived it.
  settings.failWrites.reset();
  form.cmdOk_Click();
  EXPECT_TRUE(form.closed);
  EXPECT_EQ(settings.Get("Settings", "Directory"), "/");
}

}  // namespace
}  // namespace linkshelf
