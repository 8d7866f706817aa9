/*
 * Checks what a settings write does to the disk as a whole: several values go in with one
 * replacement, and a failed write leaves the old content and an error message. SetValues works on
 * the file directly, Registry::SaveAppSettings reaches it from above, and the ini_text functions
 * apply the same rules to a string. The file is inspected from outside through inode numbers,
 * folder snapshots and its bytes. The full-disk test mounts a small file system and skips itself
 * where that is not possible.
 */
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

#include "fakes/FakePorts.h"
#include "platform/linux/IniSettings.h"
#include "store/FileIO.h"
#include "store/Registry.h"
#include "support/Files.h"

namespace linkshelf {
namespace {

using testing_support::ReadFile;

namespace fs = std::filesystem;
using fakes::TempDir;

constexpr const char* kSettingsKey = "Software\\Quillmoor\\Linkshelf\\Settings";

// Each entry of a folder with its type and, for a regular file, its content.
std::set<std::string> Snapshot(const fs::path& dir) {
  // A set makes the result independent of the order in which the folder is listed, so two
  // snapshots can be compared directly.
  std::set<std::string> entries;
  for (const auto& e : fs::directory_iterator(dir)) {
    // Asks about the entry itself without following a link. Content is read for regular files
    // only, because opening a FIFO for reading would wait for a writer.
    const auto type = fs::symlink_status(e.path()).type();
    entries.insert(e.path().filename().string() + "|" + std::to_string(static_cast<int>(type)) + "|" +
                   (type == fs::file_type::regular ? ReadFile(e.path()) : std::string()));
  }
  return entries;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The inode number serves as the sign of a replacement: a new file put in place of the old one has
// another number, while a call that writes nothing leaves it as it was.
TEST(IniSettingsSetValues, SeveralValuesInOneReplacement) {
  TempDir dir;
  const fs::path file = dir.path() / "Linkshelf.conf";
  std::ofstream(file, std::ios::binary) << "; kept\n[Settings]\nDirectory=/old\nTBIcon=1\n";
  IniSettings settings(file);
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);

  // Directory is changed where it stands, while BookmarkFile is new and follows TBIcon=1, the last
  // entry of the section.
  const auto stored =
      settings.SetValues(HKEY_LOCAL_MACHINE, kSettingsKey, {{"Directory", "/new/"}, {"BookmarkFile", "my.bkm"}});
  ASSERT_TRUE(stored) << stored.error;
  EXPECT_EQ(ReadFile(file), "; kept\n[Settings]\nDirectory=/new/\nTBIcon=1\nBookmarkFile=my.bkm\n");

  // Nothing to change: the file is not touched at all.
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
  // The name matches in another letter case and the value is already "/new/", so this succeeds
  // without a write.
  EXPECT_TRUE(settings.SetValues(HKEY_LOCAL_MACHINE, kSettingsKey, {{"directory", "/new/"}}));
  struct stat again {};
  ASSERT_EQ(::stat(file.c_str(), &again), 0);
  EXPECT_EQ(again.st_ino, after.st_ino);

  // A key that is not there yet is made in the same write.
  ASSERT_TRUE(settings.SetValues(HKEY_CLASSES_ROOT, ".bkm", {{"", "Linkshelf.File"}}));
  EXPECT_EQ(settings.QueryValue(HKEY_CLASSES_ROOT, ".bkm", ""), "Linkshelf.File");
}

// The user is told which file could not be written and why; the file is left
// exactly as it was.
TEST(IniSettingsSetValues, FailuresNameTheFileAndTheReason) {
  struct Case {
    const char* what;
    std::function<fs::path(const fs::path&)> prepare;  // returns the settings file
    // A fragment that the error text must contain, next to the full path of the file.
    const char* reason;
  };
  const Case cases[] = {
      {"read-only file",
       [](const fs::path& dir) {
         std::ofstream(dir / "Linkshelf.conf") << "[Settings]\nDirectory=/kept\n";
         // The stream above is closed by now, so the content was written before the mode changes.
         fs::permissions(dir / "Linkshelf.conf", fs::perms::owner_read);
         return dir / "Linkshelf.conf";
       },
       "read-only"},
      {"FIFO",
       [](const fs::path& dir) {
         ::mkfifo((dir / "Linkshelf.conf").c_str(), 0600);
         return dir / "Linkshelf.conf";
       },
       "FIFO"},
      {"folder not creatable",
       [](const fs::path& dir) {
         // A regular file takes the name of the parent folder, so that folder cannot be created.
         std::ofstream(dir / "Quillmoor") << "a file where the folder goes";
         return dir / "Quillmoor" / "Linkshelf.conf";
       },
       "cannot be created"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path file = c.prepare(dir.path());
    // Taken after prepare and before the save, so the comparison at the end also catches leftover
    // temporary files and changes of type.
    const auto before = Snapshot(dir.path());
    IniSettings settings(file);
    Registry registry(settings);
    // Goes through Registry to show that the path and the reason from the lower layer reach its
    // caller.
    const auto saved = registry.SaveAppSettings(kAppName, "Settings", {{"Directory", "/x"}, {"BookmarkFile", "y"}});
    EXPECT_FALSE(saved);
    EXPECT_TRUE(Contains(saved.error, file.string())) << saved.error;
    EXPECT_TRUE(Contains(saved.error, c.reason)) << saved.error;
    EXPECT_EQ(Snapshot(dir.path()), before);
  }
}

// A full disk: the settings file keeps the values it had, and the message says why.
TEST(IniSettingsSetValues, AFullDiskKeepsTheOldSettings) {
  TempDir dir;
  const fs::path disk = dir.path() / "disk";
  fs::create_directories(disk);
  // Skipping comes before mount, so nothing has to be unmounted on this way out.
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  if (::mount("tmpfs", disk.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16k") != 0)
    GTEST_SKIP() << "mounting a small tmpfs failed: " << std::strerror(errno);
  const fs::path file = disk / "Linkshelf.conf";
  const std::string old = "[Settings]\nDirectory=/old\nBookmarkFile=old.bkm\n";
  std::ofstream(file, std::ios::binary) << old;
  IniSettings settings(file);
  const SettingValues first = {{"Directory", "/new"}, {"BookmarkFile", std::string(200, 'b')}};
  // The result is kept and checked after umount2: a failing ASSERT returns at once and would leave
  // the small disk mounted.
  const auto saved = Registry(settings).SaveAppSettings(kAppName, "Settings", first);
  // A 16 KiB disk holding a small file still takes a 1 KiB one: fill it first.
  std::ofstream(disk / "filler", std::ios::binary) << std::string(64 * 1024, 'f');
  // The filler offers 64 KiB to a 16 KiB disk, so it takes whatever space is left, and this save
  // has no room for a new copy of the file.
  const auto full = Registry(settings).SaveAppSettings(kAppName, "Settings", {{"Directory", std::string(250, 'd')}});
  // Must be read before the unmount, because the file lives on that disk.
  const std::string after = ReadFile(file);
  ::umount2(disk.c_str(), MNT_DETACH);
  ASSERT_TRUE(saved) << saved.error;
  EXPECT_FALSE(full);
  EXPECT_TRUE(Contains(full.error, file.string())) << full.error;
  EXPECT_TRUE(Contains(full.error, std::strerror(ENOSPC))) << full.error;
  // The old settings here are those of the first save, which succeeded: "/new", not the "/old" the
  // file began with.
  EXPECT_TRUE(Contains(after, "Directory=/new\n")) << after;
  EXPECT_TRUE(Contains(after, "BookmarkFile=" + std::string(200, 'b'))) << after;
}

// ini_text::Store must return the very bytes that SetValues leaves in the file. The sample
// combines a byte-order mark, CR LF and blanks around a value, so a difference in handling any of
// them would show.
TEST(IniSettingsSetValues, TextFormAgreesWithTheFile) {
  TempDir dir;
  const std::string text = "\xEF\xBB\xBF[Settings]\r\nDirectory = /a \r\n";
  std::ofstream(dir.path() / "s.conf", std::ios::binary) << text;
  IniSettings settings(dir.path() / "s.conf");
  // The leading blank and the line break both need the quoted form, and "New" has to be added as a
  // new entry.
  const SettingValues values = {{"Directory", " /b"}, {"New", "line\nbreak"}};
  ASSERT_TRUE(settings.SetValues(HKEY_LOCAL_MACHINE, kSettingsKey, values));
  EXPECT_EQ(ini_text::Store(text, HKEY_LOCAL_MACHINE, kSettingsKey, values), ReadFile(dir.path() / "s.conf"));
  // Store returned its result and left text alone, so this still finds the original value, with
  // its blanks trimmed.
  EXPECT_EQ(ini_text::Query(text, HKEY_LOCAL_MACHINE, kSettingsKey, "directory"), "/a");
  // No header names this key; it exists as a parent of the Settings key.
  EXPECT_TRUE(ini_text::KeyExists(text, HKEY_LOCAL_MACHINE, "Software\\Quillmoor"));
}

}  // namespace
}  // namespace linkshelf

namespace linkshelf {
namespace {

// What a kill left beside the settings file goes at start-up, before any
// setting is changed; a temporary that a running writer holds stays.
TEST(IniSettingsStartUp, RemovesTheTemporariesOfInterruptedWritesOnly) {
  TempDir dir;
  const fs::path file = dir.path() / "Linkshelf.conf";
  std::ofstream(file) << "[Settings]\nDirectory=/data\n";
  // Temporaries are named after the settings file: a dot, the file name, ".tmp-" and ten more
  // characters. This one has no holder, so it counts as left over.
  std::ofstream(dir.path() / ".Linkshelf.conf.tmp-0123456789") << "[Settings]\nDirec";
  std::ofstream(dir.path() / ".Linkshelf.conf.tmp-abcdefghij") << "being written";
  std::ofstream(dir.path() / "notes.txt") << "not ours";
  // The descriptor stays open and locked across the cleanup, playing the part of a writer that is
  // still running.
  const int live = ::open((dir.path() / ".Linkshelf.conf.tmp-abcdefghij").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(live, 0);
  ASSERT_TRUE(LockTemporary(live));

  IniSettings settings(file);
  // The result is the number of files removed: one, since the other temporary is locked and
  // notes.txt does not fit the name pattern.
  EXPECT_EQ(settings.RemoveInterruptedWrites(), 1);
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"Linkshelf.conf", ".Linkshelf.conf.tmp-abcdefghij", "notes.txt"}));
  EXPECT_EQ(ReadFile(file), "[Settings]\nDirectory=/data\n");
  ::close(live);
}

}  // namespace
}  // namespace linkshelf
