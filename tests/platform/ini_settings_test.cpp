/*
 * Exercises IniSettings, which keeps registry-style values, addressed by root, subkey and name, in
 * an INI text file. Most tests write through one object and then compare the exact bytes on disk,
 * or read back through a second object on the same path, which can know nothing but what the file
 * holds. The fixture supplies temporary folders: a default-constructed IniSettings finds its file
 * through the environment, while others get the path from file(). SetValue needs an existing key,
 * so CreateKey comes first in the usual order of calls. The last test drives the same file through
 * Registry, which adds rules of its own on reading.
 */
#include "platform/linux/IniSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>

#include "fakes/FakePorts.h"
#include "store/Registry.h"
#include "support/Files.h"

namespace linkshelf {
namespace {

using testing_support::Entries;
using testing_support::ReadFile;

namespace fs = std::filesystem;
using fakes::TempDir;

// The part up to Linkshelf is left out in the file, so under HKEY_LOCAL_MACHINE this key appears
// as the short header [Settings].
constexpr const char* kSettingsKey = "Software\\Quillmoor\\Linkshelf\\Settings";

// Binary mode keeps CR LF pairs and byte-order marks as given. The unnamed stream is destroyed at
// the end of the statement, so the bytes are flushed and the file is closed before the caller
// reads it.
void WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Points XDG_CONFIG_HOME and HOME at temporary folders for the test and puts
// back what was there, so no test ever sees or touches the real home.
class IniSettingsTest : public ::testing::Test {
 protected:
  // Both variables must be saved before either is changed, or TearDown would put back the
  // temporary paths. HOME and XDG_CONFIG_HOME get separate folders so that a test can tell which
  // of them was used.
  void SetUp() override {
    Save("XDG_CONFIG_HOME", savedXdg_);
    Save("HOME", savedHome_);
    ::setenv("HOME", home_.path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
  }
  // Runs before the TempDir members are destroyed, so the environment stops naming these folders
  // while they still exist.
  void TearDown() override {
    Restore("XDG_CONFIG_HOME", savedXdg_);
    Restore("HOME", savedHome_);
  }

  // Lies outside both environment folders, for tests that pass a path explicitly. The file does
  // not exist until a test or a successful write creates it.
  fs::path file() const { return dir_.path() / "Linkshelf.conf"; }

  TempDir home_;
  TempDir config_;
  TempDir dir_;

 private:
  // Copies the text, because the pointer from getenv may become invalid once setenv changes the
  // variable. An unset variable leaves the slot at nullopt, which keeps it apart from one that is
  // set but empty.
  static void Save(const char* name, std::optional<std::string>& slot) {
    if (const char* value = std::getenv(name)) slot = value;
  }
  // A variable that was unset before is removed again; setting it to an empty string would leave a
  // different state behind.
  static void Restore(const char* name, const std::optional<std::string>& slot) {
    if (slot)
      ::setenv(name, slot->c_str(), 1);
    else
      ::unsetenv(name);
  }
  std::optional<std::string> savedXdg_;
  std::optional<std::string> savedHome_;
};

// XDG_CONFIG_HOME counts if it holds an absolute path; unset, empty and relative values fall back
// to .config under HOME. For example, "relative/config" gives
// <home>/.config/Quillmoor/Linkshelf.conf and is not resolved against the working directory.
TEST_F(IniSettingsTest, DefaultLocationFollowsXdg) {
  struct Case {
    const char* what;
    std::optional<std::string> xdg;  // nullopt: unset
    fs::path expected;
  };
  const Case cases[] = {
      {"XDG_CONFIG_HOME set", config_.path().string(), config_.path() / "Quillmoor" / "Linkshelf.conf"},
      {"XDG_CONFIG_HOME unset", std::nullopt, home_.path() / ".config" / "Quillmoor" / "Linkshelf.conf"},
      {"XDG_CONFIG_HOME empty", "", home_.path() / ".config" / "Quillmoor" / "Linkshelf.conf"},
      {"XDG_CONFIG_HOME relative", "relative/config", home_.path() / ".config" / "Quillmoor" / "Linkshelf.conf"},
  };
  // The variable changes between rounds of one process, so a default path remembered from the
  // first round would fail the second.
  for (const auto& c : cases) {
    if (c.xdg)
      ::setenv("XDG_CONFIG_HOME", c.xdg->c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
    // Compared as strings because fs::path equality works element by element and would accept a
    // doubled separator.
    EXPECT_EQ(IniSettings::DefaultPath().string(), c.expected.string()) << c.what;
    EXPECT_EQ(IniSettings().Path().string(), c.expected.string()) << c.what;
  }
}

// Looking up a key in a missing file answers false and leaves the disk alone; the Quillmoor folder
// appears with the first write. The file lists values in the order they were first set.
TEST_F(IniSettingsTest, FirstWriteCreatesTheFolderAndAReadableFile) {
  IniSettings settings;
  const fs::path expected = config_.path() / "Quillmoor" / "Linkshelf.conf";
  EXPECT_FALSE(settings.KeyExists(HKEY_LOCAL_MACHINE, kSettingsKey));
  EXPECT_FALSE(fs::exists(expected)) << "a read creates nothing";

  settings.CreateKey(HKEY_LOCAL_MACHINE, kSettingsKey);
  EXPECT_TRUE(settings.SetValue(HKEY_LOCAL_MACHINE, kSettingsKey, "Directory", "/home/jane/Bookmarks"));
  EXPECT_TRUE(settings.SetValue(HKEY_LOCAL_MACHINE, kSettingsKey, "BookmarkFile", "\\Bookmarks.bkm"));
  EXPECT_EQ(ReadFile(expected), "[Settings]\nDirectory=/home/jane/Bookmarks\nBookmarkFile=\\Bookmarks.bkm\n");
  EXPECT_EQ(Entries(expected.parent_path()), std::set<std::string>{"Linkshelf.conf"}) << "no temporary file left";
  EXPECT_TRUE(fs::is_empty(home_.path())) << "nothing beside XDG_CONFIG_HOME";
  // A new object has no memory of the writes above, so this answer has to come from the default
  // file.
  EXPECT_EQ(IniSettings().QueryValue(HKEY_LOCAL_MACHINE, kSettingsKey, "Directory"), "/home/jane/Bookmarks");
}

// Without the key, SetValue returns false and makes no file. Once the key exists, a value that was
// not set reads as nullopt, not as an empty string, and a second SetValue replaces the line, so
// the file ends with one Directory entry.
TEST_F(IniSettingsTest, SetValueNeedsTheKey) {
  IniSettings settings(file());
  EXPECT_FALSE(settings.SetValue(HKEY_LOCAL_MACHINE, kSettingsKey, "Directory", "/x"));
  EXPECT_FALSE(fs::exists(file()));
  settings.CreateKey(HKEY_LOCAL_MACHINE, kSettingsKey);
  EXPECT_EQ(settings.QueryValue(HKEY_LOCAL_MACHINE, kSettingsKey, "Directory"), std::nullopt);
  EXPECT_TRUE(settings.SetValue(HKEY_LOCAL_MACHINE, kSettingsKey, "Directory", "/x"));
  EXPECT_TRUE(settings.SetValue(HKEY_LOCAL_MACHINE, kSettingsKey, "Directory", "/y"));
  EXPECT_EQ(settings.QueryValue(HKEY_LOCAL_MACHINE, kSettingsKey, "Directory"), "/y");
  settings.CreateKey(HKEY_LOCAL_MACHINE, kSettingsKey);  // an existing key stays untouched
  EXPECT_EQ(ReadFile(file()), "[Settings]\nDirectory=/y\n");
}

// A value is quoted where its plain form would not read back the same: blanks at either end,
// control characters, or a quote at the start. Backslash escapes count only inside quotes, so
// C:\new\table stays plain and its \n is not taken for a line break.
TEST_F(IniSettingsTest, AwkwardValuesRoundTrip) {
  struct Case {
    std::string value;
    std::string line;  // how it stands in the file; empty: not checked
  };
  // The four characters "\n", quotes included, show why a leading quote forces quoting: written
  // plainly, they would read back as one line break. The value with a zero byte passes its length,
  // 3 + 1 + 4 = 8, because construction from the bare literal would stop at the zero.
  const Case cases[] = {
      {"", "v="},
      {"plain text", "v=plain text"},
      {"\\Bookmarks.bkm", "v=\\Bookmarks.bkm"},
      {"C:\\new\\table", "v=C:\\new\\table"},
      {"http://example.com/?q=a%20b&x=1#frag", "v=http://example.com/?q=a%20b&x=1#frag"},
      {"http://search.example/?q=!SEARCH!", "v=http://search.example/?q=!SEARCH!"},
      {"=", "v=="},
      {"a=b", "v=a=b"},
      {";not a comment", "v=;not a comment"},
      {"#not a comment", "v=#not a comment"},
      {"[Settings]", "v=[Settings]"},
      {"K\xC3\xA4se \xE2\x9C\x93 \xE6\x97\xA5\xE6\x9C\xAC", "v=K\xC3\xA4se \xE2\x9C\x93 \xE6\x97\xA5\xE6\x9C\xAC"},
      {"mid\"quote", "v=mid\"quote"},
      {" lead", "v=\" lead\""},
      {"trail ", "v=\"trail \""},
      {"  ", "v=\"  \""},
      {"\ttab", "v=\"\\ttab\""},
      {"line1\r\nline2", "v=\"line1\\r\\nline2\""},
      {"\n", ""},
      {"\r", ""},
      {"\"quoted\"", "v=\"\\\"quoted\\\"\""},
      {"\"", ""},
      {"\"\\n\"", ""},
      {"\\", "v=\\"},
      {" \\ ", ""},
      {"\x01\x1F\x7F", "v=\"\\x01\\x1F\\x7F\""},
      {std::string("nul\0byte", 8), ""},
      {std::string(300, 'x'), ""},
      {"Error", "v=Error"},
  };
  IniSettings settings(file());
  settings.CreateKey(HKEY_LOCAL_MACHINE, kSettingsKey);
  // Each round overwrites the same name, so the file stays at one header and one entry and can be
  // compared whole.
  for (const auto& c : cases) {
    // Stops the test on failure, since the checks below would otherwise read the value of the
    // round before.
    ASSERT_TRUE(settings.SetValue(HKEY_LOCAL_MACHINE, kSettingsKey, "v", c.value));
    EXPECT_EQ(IniSettings(file()).QueryValue(HKEY_LOCAL_MACHINE, kSettingsKey, "v"), c.value);
    if (!c.line.empty()) {
      EXPECT_EQ(ReadFile(file()), "[Settings]\n" + c.line + "\n");
    }
  }
}

// Names and section titles contain characters that mean something in the file: equals signs,
// comment marks, brackets, quotes, outer blanks and a line break. The empty string is a valid
// value name too.
TEST_F(IniSettingsTest, AwkwardNamesAndSectionsRoundTrip) {
  const std::string names[] = {"", "1A", "a=b", ";x", "#x", "[x]", " x ", "\"x", "line\nbreak", "K\xC3\xA4se"};
  const std::string sections[] = {"Settings",    "QuickLinks", "A\\B",     " spaced ",
                                  "br]acket",    "[bracket",   "\"quoted", "HKEY_CLASSES_ROOT\\.bkm",
                                  "HKEY_NOWHERE"};
  // The whole grid goes into one file before it is read again. Each value spells out its own
  // place, such as "Settings|1A", so two names or sections that ran together would show up as a
  // wrong string.
  IniSettings settings(file());
  for (const auto& section : sections) {
    const std::string subkey = "Software\\Quillmoor\\Linkshelf\\" + section;
    settings.CreateKey(HKEY_LOCAL_MACHINE, subkey);
    for (const auto& name : names)
      ASSERT_TRUE(settings.SetValue(HKEY_LOCAL_MACHINE, subkey, name, section + "|" + name)) << section;
  }
  // A program section that looks like a key path of its own must not stand
  // for that other key.
  EXPECT_FALSE(settings.KeyExists(HKEY_CLASSES_ROOT, ".bkm"));

  // Read after the last write, so this also shows that later rewrites left the earlier sections
  // intact.
  IniSettings reread(file());
  for (const auto& section : sections) {
    const std::string subkey = "Software\\Quillmoor\\Linkshelf\\" + section;
    EXPECT_TRUE(reread.KeyExists(HKEY_LOCAL_MACHINE, subkey)) << section;
    for (const auto& name : names)
      EXPECT_EQ(reread.QueryValue(HKEY_LOCAL_MACHINE, subkey, name), section + "|" + name) << section << "/" << name;
  }
}

// One object stays alive while the file is replaced beneath it, so each query has to look at the
// current file content.
TEST_F(IniSettingsTest, HandEditsAreSeenByTheNextRead) {
  IniSettings settings(file());
  settings.CreateKey(HKEY_LOCAL_MACHINE, kSettingsKey);
  settings.SetValue(HKEY_LOCAL_MACHINE, kSettingsKey, "Directory", "/old");
  // Reads once before the edits: a value remembered from here would turn up as "/old" in the cases
  // below.
  EXPECT_EQ(settings.QueryValue(HKEY_LOCAL_MACHINE, kSettingsKey, "Directory"), "/old");

  struct Case {
    const char* what;
    std::string file;
    std::optional<std::string> directory;
  };
  // Reading is lenient about blanks, letter case, line ends and a missing final line end. A quoted
  // value is decoded only if it is well formed as a whole: in "/a\q" the \q is no known escape, so
  // the text is kept with its quotes. When a section or entry is repeated, the last entry wins, as
  // /b does over /a.
  const Case cases[] = {
      {"plain edit", "[Settings]\nDirectory=/new\n", "/new"},
      {"blanks around the equals sign", "[Settings]\n  Directory =  /new  \n", "/new"},
      {"blanks in the header", "[ Settings ]\nDirectory=/new\n", "/new"},
      {"CR LF line ends", "[Settings]\r\nDirectory=/new\r\n", "/new"},
      {"byte-order mark", "\xEF\xBB\xBF[Settings]\nDirectory=/new\n", "/new"},
      {"no final line end", "[Settings]\nDirectory=/new", "/new"},
      {"names in another case", "[settings]\ndirectory=/new\n", "/new"},
      {"the full key path as header",
       "[HKEY_LOCAL_MACHINE\\Software\\Quillmoor\\Linkshelf\\Settings]\nDirectory=/new\n", "/new"},
      {"the later of two wins", "[Settings]\nDirectory=/a\n[Other]\n[Settings]\nDirectory=/b\n", "/b"},
      {"quotes kept when not well formed", "[Settings]\nDirectory=\"/a\\q\"\n", "\"/a\\q\""},
      {"unclosed quote kept", "[Settings]\nDirectory=\"/a\n", "\"/a"},
      {"text after a closing quote", "[Settings]\nDirectory=\"/a\" b\n", "\"/a\" b"},
      {"no inline comments", "[Settings]\nDirectory=/a ; note\n", "/a ; note"},
      {"value removed", "[Settings]\n", std::nullopt},
      {"commented out", "[Settings]\n;Directory=/new\n", std::nullopt},
      {"entry above every header", "Directory=/new\n[Settings]\n", std::nullopt},
      {"under another section", "[Search]\nDirectory=/new\n", std::nullopt},
      {"empty file", "", std::nullopt},
  };
  for (const auto& c : cases) {
    WriteAll(file(), c.file);
    EXPECT_EQ(settings.QueryValue(HKEY_LOCAL_MACHINE, kSettingsKey, "Directory"), c.directory) << c.what;
  }
  // A missing file reads like one without the key: no value, no key and no error.
  fs::remove(file());
  EXPECT_EQ(settings.QueryValue(HKEY_LOCAL_MACHINE, kSettingsKey, "Directory"), std::nullopt) << "file deleted";
  EXPECT_FALSE(settings.KeyExists(HKEY_LOCAL_MACHINE, kSettingsKey));
}

// Keys outside the program's own branch get their full path as the header, root name included.
// Creating such a key also makes its parents exist, without headers of their own.
TEST_F(IniSettingsTest, KeysOfOtherRootsUseTheirFullPath) {
  IniSettings settings(file());
  settings.CreateKey(HKEY_CLASSES_ROOT, ".bkm");
  settings.SetValue(HKEY_CLASSES_ROOT, ".bkm", "", "Linkshelf.File");
  settings.CreateKey(HKEY_CLASSES_ROOT, "Linkshelf.File\\shell\\open\\command");
  settings.SetValue(HKEY_CLASSES_ROOT, "Linkshelf.File\\shell\\open\\command", "", "/usr/bin/linkshelf \"%1\"");
  settings.CreateKey(HKEY_CURRENT_USER, "");
  // The empty value name is written as "" before the equals sign. CreateKey on the bare
  // HKEY_CURRENT_USER root added no section, since a root needs none in order to exist.
  EXPECT_EQ(ReadFile(file()),
            "[HKEY_CLASSES_ROOT\\.bkm]\n"
            "\"\"=Linkshelf.File\n"
            "\n"
            "[HKEY_CLASSES_ROOT\\Linkshelf.File\\shell\\open\\command]\n"
            "\"\"=/usr/bin/linkshelf \"%1\"\n");

  struct Case {
    std::uint32_t root;
    const char* subkey;
    bool exists;
  };
  // Subkeys match without regard to letter case. A parent must end at a backslash of the longer
  // path: "Linkshelf.File\shell" exists through its child, while "Linkshelf.Fil" is a mere text
  // prefix and does not.
  const Case cases[] = {
      {HKEY_CLASSES_ROOT, ".bkm", true},
      {HKEY_CLASSES_ROOT, ".BKM", true},
      {HKEY_CLASSES_ROOT, "Linkshelf.File\\shell\\open\\command", true},
      {HKEY_CLASSES_ROOT, "Linkshelf.File\\shell", true},  // parents exist with their children
      {HKEY_CLASSES_ROOT, "Linkshelf.File", true},
      {HKEY_CLASSES_ROOT, "Linkshelf.Fil", false},
      {HKEY_CLASSES_ROOT, "", true},  // roots always exist
      {HKEY_CURRENT_USER, ".bkm", false},
      {HKEY_LOCAL_MACHINE, "Software\\Quillmoor\\Linkshelf\\.bkm", false},
      {0x12345678u, "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(settings.KeyExists(c.root, c.subkey), c.exists) << c.root << " " << c.subkey;
  EXPECT_EQ(settings.QueryValue(HKEY_CLASSES_ROOT, ".bkm", ""), "Linkshelf.File");
  EXPECT_EQ(settings.QueryValue(HKEY_CLASSES_ROOT, "Linkshelf.File\\shell\\open\\command", ""),
            "/usr/bin/linkshelf \"%1\"");

  // A parent that exists only through its child takes values too.
  EXPECT_TRUE(settings.SetValue(HKEY_CLASSES_ROOT, "Linkshelf.File", "", "Linkshelf bookmark file"));
  EXPECT_EQ(IniSettings(file()).QueryValue(HKEY_CLASSES_ROOT, "Linkshelf.File", ""), "Linkshelf bookmark file");

  // A root the file cannot name is not stored at all.
  const std::string before = ReadFile(file());
  // CreateKey gives no result to test here, so the unchanged file is what shows that it did
  // nothing.
  settings.CreateKey(0x12345678u, "x");
  EXPECT_FALSE(settings.SetValue(0x12345678u, "", "v", "x"));
  EXPECT_EQ(ReadFile(file()), before);
}

// A write edits single lines and leaves the rest of the text in place, including comments, stray
// lines, the [] section and a second [Settings] header.
TEST_F(IniSettingsTest, RewritesKeepWhatTheyDoNotUnderstand) {
  const std::string original =
      "; Linkshelf settings, edited by hand\n"
      "stray=above every header\n"
      "\n"
      "[Settings]\n"
      "# the data folder\n"
      "directory = /home/jane/Marks\r\n"
      "this line means nothing\n"
      "\n"
      "; search engines follow\n"
      "[Search]\n"
      "AEngine=1\n"
      "[]\n"
      "orphan=x\n"
      "[Settings]\n"
      "TBIcon=0\n"
      "; trailing comment";
  WriteAll(file(), original);
  IniSettings settings(file());
  // Finds the hand-written "directory" despite the different case and keeps that spelling, but
  // drops the blanks around the equals sign. The one CR LF in the file becomes LF, like the other
  // lines.
  EXPECT_TRUE(settings.SetValue(HKEY_LOCAL_MACHINE, kSettingsKey, "Directory", "/srv/marks"));
  // Not in the file yet, so it goes behind the last entry of the last [Settings] section, after
  // TBIcon=0 and before the trailing comment.
  EXPECT_TRUE(settings.SetValue(HKEY_LOCAL_MACHINE, kSettingsKey, "BookmarkFile", "\\Bookmarks.bkm"));
  // Lands right after AEngine=1, because the [] header ends the Search section there.
  EXPECT_TRUE(settings.SetValue(HKEY_LOCAL_MACHINE, "Software\\Quillmoor\\Linkshelf\\Search", "YEngine", "0"));
  // A new section goes to the end behind a blank line. The trailing comment had no line end, so it
  // gets one first; otherwise the new text would run on in the comment.
  settings.CreateKey(HKEY_LOCAL_MACHINE, "Software\\Quillmoor\\Linkshelf\\QuickLinks");
  EXPECT_TRUE(settings.SetValue(HKEY_LOCAL_MACHINE, "Software\\Quillmoor\\Linkshelf\\QuickLinks", "1", "http://a/"));
  EXPECT_EQ(ReadFile(file()),
            "; Linkshelf settings, edited by hand\n"
            "stray=above every header\n"
            "\n"
            "[Settings]\n"
            "# the data folder\n"
            "directory=/srv/marks\n"
            "this line means nothing\n"
            "\n"
            "; search engines follow\n"
            "[Search]\n"
            "AEngine=1\n"
            "YEngine=0\n"
            "[]\n"
            "orphan=x\n"
            "[Settings]\n"
            "TBIcon=0\n"
            "BookmarkFile=\\Bookmarks.bkm\n"
            "; trailing comment\n"
            "\n"
            "[QuickLinks]\n"
            "1=http://a/\n");
  // TBIcon stands under the second [Settings] header, so sections with the same title are read as
  // one key.
  EXPECT_EQ(settings.QueryValue(HKEY_LOCAL_MACHINE, kSettingsKey, "TBIcon"), "0");
}

// Added lines take over the file's CR LF, and the byte-order mark stays in front. TBIcon goes
// after the last entry, ahead of the closing comment, and CreateKey alone already writes an empty
// [Search] section.
TEST_F(IniSettingsTest, AFileWithCrLfAndAByteOrderMarkKeepsThem) {
  WriteAll(file(), "\xEF\xBB\xBF; edited elsewhere\r\n[Settings]\r\nDirectory=/a\r\n; end\r\n");
  IniSettings settings(file());
  EXPECT_TRUE(settings.SetValue(HKEY_LOCAL_MACHINE, kSettingsKey, "Directory", "/b"));
  EXPECT_TRUE(settings.SetValue(HKEY_LOCAL_MACHINE, kSettingsKey, "TBIcon", "1"));
  settings.CreateKey(HKEY_LOCAL_MACHINE, "Software\\Quillmoor\\Linkshelf\\Search");
  EXPECT_EQ(ReadFile(file()),
            "\xEF\xBB\xBF; edited elsewhere\r\n[Settings]\r\nDirectory=/b\r\nTBIcon=1\r\n; end\r\n\r\n[Search]\r\n");
  EXPECT_EQ(settings.QueryValue(HKEY_LOCAL_MACHINE, kSettingsKey, "TBIcon"), "1");
}

// A path that exists but cannot be read must not be treated like a missing file: that would count
// as empty settings, and the next write would put a new file in its place.
TEST_F(IniSettingsTest, AFileThatCannotBeReadIsNeverReplaced) {
  struct Case {
    const char* what;
    std::function<fs::path(const fs::path&)> prepare;  // gives the settings file
    // Looks at what prepare made, after the attempted writes, to see that it is still there.
    std::function<void(const fs::path&)> check;
  };
  const Case cases[] = {
      {"the path is a directory",
       [](const fs::path& dir) {
         // The inner folder gives the check some content that must survive.
         fs::create_directories(dir / "Linkshelf.conf" / "inside");
         return dir / "Linkshelf.conf";
       },
       [](const fs::path& path) {
         EXPECT_TRUE(fs::is_directory(path / "inside"));
         EXPECT_EQ(Entries(path), std::set<std::string>{"inside"});
       }},
      {"a symbolic link loop",
       [](const fs::path& dir) {
         // The link names itself as its target, so following it does not end and opening the file
         // fails.
         fs::create_symlink("Linkshelf.conf", dir / "Linkshelf.conf");
         return dir / "Linkshelf.conf";
       },
       [](const fs::path& path) { EXPECT_TRUE(fs::is_symlink(path)); }},
  };
  for (const auto& c : cases) {
    // Both cases use the same file name, so each one gets a folder of its own.
    TempDir dir;
    const fs::path path = c.prepare(dir.path());
    IniSettings settings(path);
    EXPECT_FALSE(settings.KeyExists(HKEY_LOCAL_MACHINE, kSettingsKey)) << c.what;
    EXPECT_EQ(settings.QueryValue(HKEY_LOCAL_MACHINE, kSettingsKey, "Directory"), std::nullopt) << c.what;
    // Reports nothing itself; the refused SetValue on the next line shows that the key was not
    // made.
    settings.CreateKey(HKEY_LOCAL_MACHINE, kSettingsKey);
    EXPECT_FALSE(settings.SetValue(HKEY_LOCAL_MACHINE, kSettingsKey, "Directory", "/x")) << c.what;
    // Goes through Registry as well, which has to leave the path just as untouched.
    Registry(settings).SaveAppSetting(kAppName, "Settings", "Directory", "/x");
    c.check(path);
    EXPECT_EQ(Entries(dir.path()), std::set<std::string>{"Linkshelf.conf"}) << c.what;
  }
}

TEST_F(IniSettingsTest, WritesThatFailLeaveTheFileAsItWas) {
  // A read-only settings file is read but not replaced.
  const std::string content = "[Settings]\nDirectory=/kept\n";
  WriteAll(file(), content);
  // Replacing a file by renaming another over it needs write permission on the folder, not on the
  // file, so these mode bits would not stop such a write by themselves.
  fs::permissions(file(), fs::perms::owner_read | fs::perms::group_read);
  IniSettings settings(file());
  EXPECT_FALSE(settings.SetValue(HKEY_LOCAL_MACHINE, kSettingsKey, "Directory", "/changed"));
  // Storing the value that is already there needs no write, so it succeeds even on a read-only
  // file.
  EXPECT_TRUE(settings.SetValue(HKEY_LOCAL_MACHINE, kSettingsKey, "Directory", "/kept")) << "nothing to change";
  EXPECT_EQ(ReadFile(file()), content);
  EXPECT_EQ(settings.QueryValue(HKEY_LOCAL_MACHINE, kSettingsKey, "Directory"), "/kept");
  EXPECT_EQ(Entries(dir_.path()), std::set<std::string>{"Linkshelf.conf"});

  // A folder that cannot be made: a file stands where it should be.
  WriteAll(config_.path() / "Quillmoor", "not a folder");
  // Uses the default path, whose parent folder is now a regular file, so neither the folder nor
  // the settings file can be made.
  IniSettings blocked;
  blocked.CreateKey(HKEY_LOCAL_MACHINE, kSettingsKey);
  EXPECT_FALSE(blocked.SetValue(HKEY_LOCAL_MACHINE, kSettingsKey, "Directory", "/x"));
  EXPECT_EQ(blocked.QueryValue(HKEY_LOCAL_MACHINE, kSettingsKey, "Directory"), std::nullopt);
  EXPECT_EQ(ReadFile(config_.path() / "Quillmoor"), "not a folder");
}

// Registry creates missing keys itself, so no CreateKey call comes before the saves. Several
// values are stored in full but come back changed from GetAppSetting, which is why the file and
// the reads are checked separately.
TEST_F(IniSettingsTest, RegistryOverTheFile) {
  IniSettings settings;
  Registry registry(settings);
  const fs::path path = settings.Path();

  EXPECT_EQ(registry.GetAppSetting(kAppName, "Settings", "Directory", "Empty"), "Empty");
  // A numeric default comes back as text.
  EXPECT_EQ(registry.GetAppSetting(kAppName, "Settings", "TBIcon", 0), "0");
  EXPECT_FALSE(fs::exists(path)) << "reading defaults creates nothing";

  registry.SaveAppSetting(kAppName, "Settings", "Directory", "/home/jane/Marks");
  registry.SaveAppSetting(kAppName, "Settings", "BookmarkFile", "\\Bookmarks.bkm");
  registry.SaveAppSetting(kAppName, "QuickLinks", "1A", "  Daily Paper");
  // This value of 255 characters reaches the file complete, yet the read below answers with the
  // default. The stored word "Error" on the next line fares the same.
  registry.SaveAppSetting(kAppName, "Search", "UEngine", std::string(255, 'u'));
  registry.SaveAppSetting(kAppName, "Search", "Engine", "Error");
  // This spelling is not accepted as the app name: the file keeps the earlier Directory value.
  registry.SaveAppSetting("linkshelf", "Settings", "Directory", "/wrong");
  registry.WriteRegString("HKEY_CLASSES_ROOT\\.bkm", "", "Linkshelf.File");
  // The root name is unknown, so nothing is written, and reading it back below gives an empty
  // string.
  registry.WriteRegString("HKEY_NOWHERE\\.bkm", "", "x");
  EXPECT_EQ(ReadFile(path),
            "[Settings]\n"
            "Directory=/home/jane/Marks\n"
            "BookmarkFile=\\Bookmarks.bkm\n"
            "\n"
            "[QuickLinks]\n"
            "1A=\"  Daily Paper\"\n"
            "\n"
            "[Search]\n"
            "UEngine=" +
                std::string(255, 'u') +
                "\n"
                "Engine=Error\n"
                "\n"
                "[HKEY_CLASSES_ROOT\\.bkm]\n"
                "\"\"=Linkshelf.File\n");

  // A second Registry rules out answers remembered by the one that did the saving.
  Registry fresh(settings);
  EXPECT_EQ(fresh.GetAppSetting(kAppName, "Settings", "Directory", "Empty"), "/home/jane/Marks");
  // The file holds two leading blanks inside quotes; GetAppSetting trims them from the result.
  EXPECT_EQ(fresh.GetAppSetting(kAppName, "QuickLinks", "1A"), "Daily Paper");
  EXPECT_EQ(fresh.GetAppSetting(kAppName, "Search", "UEngine", "none"), "none");
  EXPECT_EQ(fresh.GetAppSetting(kAppName, "Search", "Engine", "none"), "none");
  EXPECT_EQ(fresh.ReadRegString("HKEY_CLASSES_ROOT\\.bkm", ""), "Linkshelf.File");
  EXPECT_EQ(fresh.ReadRegString("HKEY_NOWHERE\\.bkm", ""), "");

  // An edit by hand between two reads.
  std::string text = ReadFile(path);
  // Both paths are 16 characters long. If the old path were missing, find would return npos and
  // replace would throw, so the test cannot pass without making the edit.
  text.replace(text.find("/home/jane/Marks"), 16, "/media/usb/Marks");
  WriteAll(path, text);
  EXPECT_EQ(fresh.GetAppSetting(kAppName, "Settings", "Directory", "Empty"), "/media/usb/Marks");
}

}  // namespace
}  // namespace linkshelf
