#include "platform/linux/FreedesktopShortcuts.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "desktop/CommandLineUsage.h"
#include "desktop/DesktopStartup.h"
#include "fakes/FakePorts.h"
#include "fakes/ToolRunner.h"
#include "platform/linux/IniSettings.h"
#include "platform/linux/ProgramIcon.h"
#include "store/Registry.h"

namespace linkshelf {
namespace {

namespace fs = std::filesystem;
using fakes::RunTool;
using fakes::ScopedEnv;

const char* ItemName(DesktopItem item) {
  switch (item) {
    case DesktopItem::FileType: return "file type";
    case DesktopItem::StartMenu: return "menu";
    case DesktopItem::Desktop: return "desktop";
    case DesktopItem::StartUp: return "autostart";
  }
  return "?";
}

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A private home with the XDG variables pointing into it, so the desktop
// tools read and write there and nowhere else.
struct PrivateHome : ::testing::Test {
  fakes::TempDir root;
  fs::path home = root.path() / "home with blank";
  XdgEnvironment env{home.string(), (home / "data").string(), (home / "config").string(),
                     (home / "Schreibtisch").string()};
  ScopedEnv homeVar{"HOME", home.string()};
  ScopedEnv dataVar{"XDG_DATA_HOME", (home / "data").string()};
  ScopedEnv configVar{"XDG_CONFIG_HOME", (home / "config").string()};
  // xdg-mime asks gio on GNOME; elsewhere it guesses types from contents.
  ScopedEnv desktopVar{"XDG_CURRENT_DESKTOP", "GNOME"};
  // Stands in for the program: records the arguments it was started with.
  fs::path program = home / "My Apps" / "link$helf" / "linkshelf";
  bool made = MakeProgram();
  FreedesktopShortcuts shortcuts{env, {program.string(), {}}};

  bool MakeProgram() {
    fs::create_directories(program.parent_path());
    std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$HOME/started.tmp\"\n"
                              "mv \"$HOME/started.tmp\" \"$HOME/started\"\n";
    fs::permissions(program, fs::perms::owner_all);
    return true;
  }
  // The Exec value that starts the stand-in, as the file holds it.
  std::string ExecValue(const std::string& argument) {
    return "Exec=\"" + home.string() + "/My Apps/link\\\\$helf/linkshelf\" " + argument + "\n";
  }
  const DesktopPaths& Paths() { return *shortcuts.Paths(); }
};

TEST_F(PrivateHome, FileTypeMakesTheDesktopOpenBkmFilesWithTheProgram) {
  EXPECT_FALSE(shortcuts.UpToDate(DesktopItem::FileType));
  const ActionResult created = shortcuts.Create(DesktopItem::FileType);
  ASSERT_TRUE(created) << created.error;
  EXPECT_TRUE(shortcuts.UpToDate(DesktopItem::FileType));
  EXPECT_TRUE(shortcuts.UpToDate(DesktopItem::StartMenu)) << "the type's handler is the menu entry";
  EXPECT_EQ(shortcuts.DefaultForFileType(), FileTypeDefault::None) << "writing the type chooses no default";
  ASSERT_TRUE(shortcuts.MakeDefaultForFileType());
  EXPECT_EQ(shortcuts.DefaultForFileType(), FileTypeDefault::ThisProgram);

  std::ofstream(home / "My Links.bkm") << "Links-\r\n";
  // The desktop opens the file with the program, the path as one argument;
  // the stand-in writes its arguments into a FIFO, read as they come.
  const fs::path fifo = home / "started.tmp";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const auto opened = RunTool({"gio", "open", (home / "My Links.bkm").string()});
  EXPECT_EQ(opened.exitCode, 0) << opened.output;
  if (opened.exitCode == 0) {
    EXPECT_EQ(fakes::ReadFifo(reader, 10000), (home / "My Links.bkm").string() + "\n");
  }
  ::close(reader);

  const auto type = RunTool({"xdg-mime", "query", "filetype", (home / "My Links.bkm").string()});
  EXPECT_EQ(type.output, std::string(kMimeType) + "\n");
  // (xdg-mime's own "query default" loses its way in a home with a blank in
  // its path, so the default is read where xdg-mime put it.)
  EXPECT_NE(Read(home / "config/mimeapps.list").find(std::string(kMimeType) + "=" + kDesktopFileName + "\n"),
            std::string::npos);
  const auto valid = RunTool({"desktop-file-validate", Paths().menuEntry.string()});
  EXPECT_EQ(valid.exitCode, 0) << valid.output;

  ASSERT_TRUE(shortcuts.Remove(DesktopItem::FileType));
  EXPECT_FALSE(shortcuts.Exists(DesktopItem::FileType));
  EXPECT_NE(RunTool({"xdg-mime", "query", "filetype", (home / "My Links.bkm").string()}).output,
            std::string(kMimeType) + "\n");
}

// The user picks another program for ".bkm" files, as a file manager's "Open
// With" does: later starts, also of a moved program, leave that choice.
TEST_F(PrivateHome, TheUsersChoiceOfDefaultSurvivesEveryStart) {
  ASSERT_TRUE(RefreshDesktopIntegration(shortcuts));
  EXPECT_EQ(shortcuts.DefaultForFileType(), FileTypeDefault::ThisProgram) << "the first start sets the default";

  std::ofstream(home / "data/applications/other-viewer.desktop")
      << "[Desktop Entry]\nType=Application\nName=Other\nExec=true %f\nMimeType=" << kMimeType << ";\n";
  const auto chosen = RunTool({"xdg-mime", "default", "other-viewer.desktop", kMimeType});
  ASSERT_EQ(chosen.exitCode, 0) << chosen.output;
  ASSERT_EQ(shortcuts.DefaultForFileType(), FileTypeDefault::Other);

  // Starts with nothing to do, after the program moved, and with the type's
  // package gone, so that the type is written again.
  FreedesktopShortcuts moved{env, {"/usr/local/bin/linkshelf", {}}};
  for (int start = 0; start < 3; ++start) {
    SCOPED_TRACE(start);
    if (start == 2) fs::remove(Paths().mimePackage);
    FreedesktopShortcuts& program = start == 0 ? shortcuts : moved;
    const ActionResult refreshed = RefreshDesktopIntegration(program);
    ASSERT_TRUE(refreshed) << refreshed.error;
    EXPECT_TRUE(program.UpToDate(DesktopItem::FileType)) << "the files were still brought up to date";
    EXPECT_EQ(program.DefaultForFileType(), FileTypeDefault::Other);
  }

  // The ID names an entry in a subfolder just as well.
  fs::create_directories(home / "data/applications/other");
  fs::rename(home / "data/applications/other-viewer.desktop", home / "data/applications/other/viewer.desktop");
  EXPECT_EQ(moved.DefaultForFileType(), FileTypeDefault::Other);

  // A default whose program is gone is none, and the next start takes it up.
  fs::remove(home / "data/applications/other/viewer.desktop");
  EXPECT_EQ(moved.DefaultForFileType(), FileTypeDefault::None);
  ASSERT_TRUE(RefreshDesktopIntegration(moved));
  EXPECT_EQ(moved.DefaultForFileType(), FileTypeDefault::ThisProgram);
}

TEST_F(PrivateHome, EachShortcutIsWrittenWhereTheDesktopLooksAndRemoved) {
  struct Case {
    DesktopItem item;
    fs::path file;
    const char* lastArgument;
  };
  const std::vector<Case> cases{
      {DesktopItem::StartMenu, home / "data/applications/linkshelf.desktop", "%f"},
      {DesktopItem::Desktop, home / "Schreibtisch/linkshelf.desktop", "%f"},
      {DesktopItem::StartUp, home / "config/autostart/linkshelf.desktop", "TB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.string());
    EXPECT_FALSE(shortcuts.Exists(c.item));
    const ActionResult created = shortcuts.Create(c.item);
    ASSERT_TRUE(created) << created.error;
    EXPECT_TRUE(shortcuts.Exists(c.item));
    EXPECT_TRUE(shortcuts.UpToDate(c.item));
    const std::string text = Read(c.file);
    EXPECT_NE(text.find(ExecValue(c.lastArgument)), std::string::npos) << text;
    const auto valid = RunTool({"desktop-file-validate", c.file.string()});
    EXPECT_EQ(valid.exitCode, 0) << valid.output;
    ASSERT_TRUE(shortcuts.Remove(c.item));
    EXPECT_FALSE(fs::exists(c.file));
    EXPECT_TRUE(shortcuts.Remove(c.item)) << "removing what is not there succeeds";
  }
}

// Every entry names the icon "linkshelf"; it goes into the hicolor theme of
// the data folder, where every icon theme looks last.
TEST_F(PrivateHome, TheEntriesBringTheProgramsIcon) {
  const fs::path icon = home / "data/icons/hicolor/scalable/apps/linkshelf.svg";
  const std::string svg = ProgramIconSvg();
  ASSERT_NE(svg.find("<svg"), std::string::npos) << "the icon is compiled in";
  for (const DesktopItem item : {DesktopItem::StartMenu, DesktopItem::Desktop, DesktopItem::StartUp}) {
    SCOPED_TRACE(ItemName(item));
    fs::remove(icon);
    ASSERT_TRUE(shortcuts.Create(item));
    EXPECT_EQ(Read(icon), svg);
    EXPECT_TRUE(shortcuts.UpToDate(item));
    fs::remove(icon);
    EXPECT_FALSE(shortcuts.UpToDate(item)) << "an entry without its icon is written again";
  }
}

// The command line's completion and manual page come with the menu entry,
// which every start of the window brings up to date, and go with it.
TEST_F(PrivateHome, TheMenuEntryBringsTheCommandLinesCompletionAndManualPage) {
  struct Installed {
    fs::path file;
    std::string text;
  };
  const std::vector<Installed> files{
      {home / "data/bash-completion/completions/linkshelf", cli::BashCompletion()},
      {home / "data/man/man1/linkshelf.1", cli::ManPage()},
  };
  for (const DesktopItem item : {DesktopItem::Desktop, DesktopItem::StartUp}) ASSERT_TRUE(shortcuts.Create(item));
  for (const Installed& f : files) EXPECT_FALSE(fs::exists(f.file)) << "only the menu entry brings " << f.file;

  ASSERT_TRUE(RefreshDesktopIntegration(shortcuts));
  for (const Installed& f : files) {
    SCOPED_TRACE(f.file.string());
    EXPECT_EQ(Read(f.file), f.text);
    EXPECT_TRUE(shortcuts.UpToDate(DesktopItem::StartMenu));
    std::ofstream(f.file) << "left from an older version\n";
    EXPECT_FALSE(shortcuts.UpToDate(DesktopItem::StartMenu)) << "a stale file is written again";
    ASSERT_TRUE(RefreshDesktopIntegration(shortcuts));
    EXPECT_EQ(Read(f.file), f.text);
    fs::remove(f.file);
    EXPECT_FALSE(shortcuts.UpToDate(DesktopItem::StartMenu)) << "a missing file is written again";
    ASSERT_TRUE(shortcuts.Create(DesktopItem::StartMenu));
    EXPECT_EQ(Read(f.file), f.text);
  }

  ASSERT_TRUE(shortcuts.Remove(DesktopItem::StartMenu));
  for (const Installed& f : files) EXPECT_FALSE(fs::exists(f.file)) << f.file;
  EXPECT_TRUE(shortcuts.Remove(DesktopItem::StartMenu)) << "removing what is not there succeeds";
}

TEST_F(PrivateHome, TheDesktopShortcutIsExecutable) {
  ASSERT_TRUE(shortcuts.Create(DesktopItem::Desktop));
  const auto perms = fs::status(Paths().desktopShortcut).permissions();
  EXPECT_NE(perms & fs::perms::owner_exec, fs::perms::none);
}

TEST_F(PrivateHome, AMovedProgramMakesTheEntriesStale) {
  ASSERT_TRUE(shortcuts.Create(DesktopItem::StartMenu));
  ASSERT_TRUE(shortcuts.Create(DesktopItem::FileType));
  FreedesktopShortcuts moved{env, {"/usr/local/bin/linkshelf", {}}};
  EXPECT_TRUE(moved.Exists(DesktopItem::StartMenu));
  EXPECT_FALSE(moved.UpToDate(DesktopItem::StartMenu));
  EXPECT_FALSE(moved.UpToDate(DesktopItem::FileType));
  ASSERT_TRUE(moved.Create(DesktopItem::FileType));
  EXPECT_TRUE(moved.UpToDate(DesktopItem::StartMenu)) << "the association's command follows the program";
}

TEST_F(PrivateHome, AnUnknownProgramPathCreatesNothing) {
  FreedesktopShortcuts unknown{env, {std::nullopt, "/proc/self/exe cannot be read"}};
  for (const DesktopItem item :
       {DesktopItem::FileType, DesktopItem::StartMenu, DesktopItem::Desktop, DesktopItem::StartUp}) {
    const ActionResult result = unknown.Create(item);
    EXPECT_FALSE(result);
    EXPECT_NE(result.error.find("/proc/self/exe cannot be read"), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(home / "data")) << "not a file or folder was made";
  EXPECT_FALSE(fs::exists(home / "config"));
  EXPECT_FALSE(fs::exists(home / "Schreibtisch"));
}

TEST_F(PrivateHome, AFileThatCannotBeWrittenIsReportedByName) {
  // A file where the folder should be: no permission trick, so it fails for root too.
  fs::create_directories(home / "config");
  std::ofstream(home / "config/autostart") << "in the way";
  const ActionResult result = shortcuts.Create(DesktopItem::StartUp);
  EXPECT_FALSE(result);
  EXPECT_NE(result.error.find((home / "config/autostart").string()), std::string::npos) << result.error;
  EXPECT_FALSE(shortcuts.Exists(DesktopItem::StartUp));
}

TEST_F(PrivateHome, RunningProgramIsThisTestBinary) {
  const auto running = FreedesktopShortcuts::RunningProgram();
  ASSERT_TRUE(running.path) << running.error;
  EXPECT_EQ(fs::path(*running.path).filename(), "platform_tests");
}

TEST_F(PrivateHome, EnvironmentComesFromTheProcess) {
  const XdgEnvironment current = FreedesktopShortcuts::CurrentEnvironment();
  EXPECT_EQ(current.home, home.string());
  EXPECT_EQ(current.dataHome, (home / "data").string());
  EXPECT_EQ(current.configHome, (home / "config").string());
  // Without a user-dirs file xdg-user-dir answers ~/Desktop.
  EXPECT_EQ(current.desktopFolder, (home / "Desktop").string());
}

TEST_F(PrivateHome, EmulatedFileTypeKeysLeaveTheSettingsFile) {
  const fs::path file = home / "config/Quillmoor/Linkshelf.conf";
  IniSettings settings(file);
  Registry registry(settings);
  registry.SaveAppSetting(kAppName, "Settings", "Directory", "/home/u/");
  registry.CreateRegKey("HKEY_CLASSES_ROOT\\.bkm");
  registry.WriteRegString("HKEY_CLASSES_ROOT\\.bkm", "", "Linkshelf.File");
  registry.WriteRegString("HKEY_CLASSES_ROOT\\Linkshelf.File\\shell\\open\\command", "", "/x \"%1\"");
  registry.SaveAppSetting(kAppName, "Search", "AEngine", "1");
  ASSERT_NE(Read(file).find("HKEY_CLASSES_ROOT"), std::string::npos);

  ASSERT_TRUE(RemoveEmulatedFileTypeKeys(file));
  EXPECT_EQ(Read(file).find("HKEY_CLASSES_ROOT"), std::string::npos) << Read(file);
  EXPECT_EQ(registry.GetAppSetting(kAppName, "Settings", "Directory"), "/home/u/");
  EXPECT_EQ(registry.GetAppSetting(kAppName, "Search", "AEngine"), "1");
  EXPECT_EQ(registry.ReadRegString("HKEY_CLASSES_ROOT\\.bkm", ""), "Error");

  EXPECT_TRUE(RemoveEmulatedFileTypeKeys(home / "no such file.conf"));
  EXPECT_FALSE(RemoveEmulatedFileTypeKeys(home)) << "a folder cannot be read as the settings file";
}

}  // namespace
}  // namespace linkshelf
