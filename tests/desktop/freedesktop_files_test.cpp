/*
 * Checks the texts and paths that tie the program into a freedesktop desktop: menu and autostart
 * entries, the MIME package, the XDG folders and the lookup of default applications. Expected
 * strings are written out by hand, and one table of awkward program paths feeds several tests, so
 * quoting is compared with fixed text, with an independent reader and with real tools. Tests that
 * call desktop-file-validate, gio, update-mime-database or xdg-mime need those tools on the
 * machine and work on files in a temporary folder.
 */
#include "desktop/FreedesktopFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "fakes/FakePorts.h"
#include "fakes/ToolRunner.h"

namespace linkshelf {
namespace {

namespace fs = std::filesystem;
using fakes::RunTool;
using fakes::ScopedEnv;
using fakes::TempDir;

// Creates missing parent folders and replaces an existing file. The stream is a temporary, so the
// file is closed when the statement ends and a tool started next sees the full text.
void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The value of `key` in an entry's text, as it stands in the file.
std::optional<std::string> Value(const std::string& entry, const std::string& key) {
  // The leading newline ties the key to the start of a line, so "Exec" does not match inside
  // "TryExec=". A key on the very first line would not be found, but that line is the group
  // header.
  const std::string start = "\n" + key + "=";
  const auto at = entry.find(start);
  if (at == std::string::npos) return std::nullopt;
  const auto from = at + start.size();
  // When no newline follows, find gives npos; the count is then huge and substr stops at the end
  // of the text.
  return entry.substr(from, entry.find('\n', from) - from);
}

// Reads an Exec value back as a launcher does, written from the Desktop
// Entry rules on their own: the value's escapes first, then the arguments
// (quoted ones with their backslash escapes), then "%%" as a literal "%".
std::vector<std::string> ParseExec(const std::string& value) {
  // First pass, the escapes of the file format: the four characters `\\\\` become `\\`, and `\s`
  // becomes a space. It has to finish before quotes are looked at, since the quoting backslashes
  // are themselves escaped in the file. A lone backslash at the end is kept.
  std::string raw;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      raw += value[i];
      continue;
    }
    const char c = value[++i];
    raw += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
  }
  // Second pass, splitting at spaces. Newlines and tabs do not separate arguments here.
  std::vector<std::string> args;
  std::size_t i = 0;
  while (i < raw.size()) {
    if (raw[i] == ' ') {
      ++i;
      continue;
    }
    std::string arg;
    if (raw[i] == '"') {
      // Inside quotes a backslash is dropped and the character after it taken as it is, so an
      // escaped quote does not end the argument.
      for (++i; i < raw.size() && raw[i] != '"'; ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
        arg += raw[i];
      }
      // Steps over the closing quote; without it the quote would be read as the start of another
      // argument.
      ++i;
    } else {
      for (; i < raw.size() && raw[i] != ' '; ++i) arg += raw[i];
    }
    // Third pass, per argument: "100%%" becomes "100%", while a field code such as "%f" stays,
    // which is why the tests expect a literal "%f" as the last argument.
    std::string literal;
    for (std::size_t k = 0; k < arg.size(); ++k) {
      literal += arg[k];
      if (arg[k] == '%' && k + 1 < arg.size() && arg[k + 1] == '%') ++k;
    }
    args.push_back(literal);
  }
  return args;
}

// One program path and the two texts expected for it. `quoted` has the argument quoting alone;
// `value` adds the escaping of the file format, so its backslashes are doubled once more.
struct QuoteCase {
  std::string path;
  std::string quoted;  // QuoteExecArgument
  std::string value;   // the Exec value of the menu entry
};

// GLib looks for the Exec line's first word before it reads "%%" as "%", so a
// program whose path holds one is started by sh, with the path as an argument.
const std::string kPercentLauncher = "/bin/sh -c \"exec \\\\\"\\\\$0\\\\\" \\\\\"\\\\$@\\\\\"\" ";
// What the launcher prefix reads back as: each `\\"` in the file becomes `\"` in the first pass
// and `"` in the second. sh -c takes the argument after the script as $0 and the rest as "$@", so
// the script replaces the shell with the program at the path and hands on the file.
const std::vector<std::string> kPercentArguments{"/bin/sh", "-c", "exec \"$0\" \"$@\""};

// The arguments a launcher must end up with: the path in one piece, whatever it contains, then
// `argument`. The sh prefix comes first only for a path with a percent sign.
std::vector<std::string> ExpectedArguments(const std::string& path, const std::string& argument) {
  std::vector<std::string> args;
  if (path.find('%') != std::string::npos) args = kPercentArguments;
  args.push_back(path);
  args.push_back(argument);
  return args;
}

// Must stay below kPercentLauncher, because globals of one file are initialised in order and two
// rows build on that string. One backslash in a path shows the layers: it is two in `quoted` and
// four in `value`. A percent sign alone is doubled but needs no quotes, as in
// "/opt/100%%/linkshelf".
const std::vector<QuoteCase> kQuoteCases{
    {"/usr/bin/linkshelf", "/usr/bin/linkshelf", "/usr/bin/linkshelf %f"},
    {"/opt/My Apps/linkshelf", "\"/opt/My Apps/linkshelf\"", "\"/opt/My Apps/linkshelf\" %f"},
    {"/opt/say\"hi\"/linkshelf", "\"/opt/say\\\"hi\\\"/linkshelf\"", "\"/opt/say\\\\\"hi\\\\\"/linkshelf\" %f"},
    {"/opt/back\\slash/linkshelf", "\"/opt/back\\\\slash/linkshelf\"", "\"/opt/back\\\\\\\\slash/linkshelf\" %f"},
    {"/opt/$HOME/linkshelf", "\"/opt/\\$HOME/linkshelf\"", "\"/opt/\\\\$HOME/linkshelf\" %f"},
    {"/opt/`id`/linkshelf", "\"/opt/\\`id\\`/linkshelf\"", "\"/opt/\\\\`id\\\\`/linkshelf\" %f"},
    {"/opt/it's/linkshelf", "\"/opt/it's/linkshelf\"", "\"/opt/it's/linkshelf\" %f"},
    {"/opt/100%/linkshelf", "/opt/100%%/linkshelf", kPercentLauncher + "/opt/100%%/linkshelf %f"},
    {"/opt/50% \"$x\"/linkshelf", "\"/opt/50%% \\\"\\$x\\\"/linkshelf\"",
     kPercentLauncher + "\"/opt/50%% \\\\\"\\\\$x\\\\\"/linkshelf\" %f"},
    {"/opt/a;b&c|d/linkshelf", "\"/opt/a;b&c|d/linkshelf\"", "\"/opt/a;b&c|d/linkshelf\" %f"},
    {"/opt/Lesezeichen-\xC3\xBC/linkshelf", "/opt/Lesezeichen-\xC3\xBC/linkshelf",
     "/opt/Lesezeichen-\xC3\xBC/linkshelf %f"},
};

TEST(ExecLine, QuotesAndEscapesByTheDesktopEntryRules) {
  for (const auto& c : kQuoteCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(QuoteExecArgument(c.path), c.quoted);
    const EntryText entry = DesktopEntry(c.path, EntryKind::Menu);
    ASSERT_TRUE(entry.text) << entry.error;
    EXPECT_EQ(Value(*entry.text, "Exec"), c.value);
    // What a launcher reads back starts the program's own path with the file.
    EXPECT_EQ(ParseExec(c.value), ExpectedArguments(c.path, "%f"));
  }
  // An empty argument needs a pair of quotes, or it would vanish from the line.
  EXPECT_EQ(QuoteExecArgument(""), "\"\"");
}

// Compares the arguments read back rather than the raw text, so the same table serves: only the
// last argument changes, from "%f" to "TB".
TEST(ExecLine, AutostartStartsTheProgramInTheTray) {
  for (const auto& c : kQuoteCases) {
    SCOPED_TRACE(c.path);
    const EntryText entry = DesktopEntry(c.path, EntryKind::Autostart);
    ASSERT_TRUE(entry.text);
    const auto exec = Value(*entry.text, "Exec");
    ASSERT_TRUE(exec);
    EXPECT_EQ(ParseExec(*exec), ExpectedArguments(c.path, "TB"));
    EXPECT_FALSE(Value(*entry.text, "MimeType")) << "the autostart entry opens no files";
  }
}

TEST(DesktopEntryText, MenuEntryOpensBookmarkFiles) {
  const EntryText entry = DesktopEntry("/usr/bin/linkshelf", EntryKind::Menu);
  ASSERT_TRUE(entry.text);
  // rfind with position 0 can match at the start only, so this is a prefix test: the group header
  // must be the very first line.
  EXPECT_EQ(entry.text->rfind("[Desktop Entry]\n", 0), 0u);
  EXPECT_EQ(Value(*entry.text, "Name"), "Linkshelf");
  EXPECT_EQ(Value(*entry.text, "Type"), "Application");
  EXPECT_EQ(Value(*entry.text, "MimeType"), "application/x-linkshelf-bookmarks;");
  EXPECT_TRUE(Value(*entry.text, "Categories"));
  EXPECT_EQ(Value(*entry.text, "Icon"), "linkshelf") << "the program's own icon, installed with the entries";
}

TEST(DesktopEntryText, PathsThatCannotStandInAnEntryAreRefused) {
  // In order: empty, two relative paths, a byte that never occurs in UTF-8, two control
  // characters, and a UTF-8 lead byte with nothing after it.
  const std::vector<std::string> refused{
      "", "linkshelf", "bin/linkshelf", "/opt/bad\xFF/linkshelf", "/opt/new\nline", "/opt/tab\there", "/opt/\xC3"};
  for (const auto& path : refused) {
    SCOPED_TRACE(path);
    for (const EntryKind kind : {EntryKind::Menu, EntryKind::Autostart}) {
      const EntryText entry = DesktopEntry(path, kind);
      EXPECT_FALSE(entry.text);
      EXPECT_NE(entry.error.find(path), std::string::npos) << "the message names the path";
    }
  }
}

// desktop-file-validate is the reference for what a desktop accepts.
TEST(DesktopEntryText, EntriesPassDesktopFileValidate) {
  TempDir dir;
  for (const auto& c : kQuoteCases) {
    for (const EntryKind kind : {EntryKind::Menu, EntryKind::Autostart}) {
      SCOPED_TRACE(c.path + (kind == EntryKind::Menu ? " menu" : " autostart"));
      const fs::path file = dir.path() / kDesktopFileName;
      Write(file, *DesktopEntry(c.path, kind).text);
      const auto result = RunTool({"desktop-file-validate", file.string()});
      EXPECT_EQ(result.exitCode, 0) << result.output;
      // Output must be empty too, as the tool can have remarks about an entry that it still
      // accepts.
      EXPECT_EQ(result.output, "") << "no error, warning or hint";
    }
  }
}

// GLib's launcher (gio launch, what GNOME's file manager and menu use) starts
// every entry, whatever the program's folder holds, with the program's own
// path and the file as one argument.
TEST(DesktopEntryText, GioLaunchStartsTheProgramFromAnyFolder) {
  TempDir dir;
  const fs::path fifo = dir.path() / "started";
  const fs::path file = dir.path() / "My Links.bkm";
  for (const auto& c : kQuoteCases) {
    SCOPED_TRACE(c.path);
    // Joined as strings on purpose: the case paths are absolute, and the `/` operator of fs::path
    // would drop the temporary folder and yield the plain "/usr/bin/linkshelf".
    const fs::path program = dir.path().string() + c.path;
    // The fake program reports through the FIFO: its own path first, then one line per argument.
    // The file name "My Links.bkm" has a space, so an argument split on the way would show up as
    // an extra line.
    Write(program, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + fifo.string() + "'\n");
    fs::permissions(program, fs::perms::owner_all);
    const EntryText entry = DesktopEntry(program.string(), EntryKind::Menu);
    ASSERT_TRUE(entry.text) << entry.error;
    const fs::path desktop = dir.path() / kDesktopFileName;
    Write(desktop, *entry.text);
    // The FIFO of the previous case has to go first, since mkfifo fails on a name that exists.
    fs::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opened before the launch, because the script's redirection blocks until the FIFO has a
    // reader. Without O_NONBLOCK this open would itself wait for a writer that has not been
    // started yet.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const auto launched = RunTool({"gio", "launch", desktop.string(), file.string()});
    EXPECT_EQ(launched.exitCode, 0) << launched.output;
    // After a failed launch nothing may ever write to the FIFO, so it is read only when gio
    // reported success.
    if (launched.exitCode == 0) {
      EXPECT_EQ(fakes::ReadFifo(reader, 10000), program.string() + "\n" + file.string() + "\n");
    }
    ::close(reader);
  }
}

// The package, installed under a private XDG_DATA_HOME, makes the desktop's
// own lookup name the type of a ".bkm" file in any letter case.
TEST(MimePackage, MakesBkmFilesOfTheProgramsType) {
  TempDir dir;
  const fs::path data = dir.path() / "share";
  Write(data / "mime" / "packages" / kMimePackageFileName, MimePackageXml());
  // The variables are set before the tools run, because child processes inherit them; the lookup
  // then uses the private folder as the user's own.
  ScopedEnv home("HOME", dir.path().string());
  ScopedEnv dataHome("XDG_DATA_HOME", data.string());
  // xdg-mime asks the desktop's own library (gio) on GNOME; elsewhere it
  // falls back to file(1), which reads contents, not the MIME database.
  ScopedEnv desktop("XDG_CURRENT_DESKTOP", "GNOME");
  // xdg-mime does not read the package itself but the database built from it, so this has to come
  // after the package is written and before the first query.
  const auto updated = RunTool({"update-mime-database", (data / "mime").string()});
  ASSERT_EQ(updated.exitCode, 0) << updated.output;

  for (const std::string name : {"Bookmarks.bkm", "OLD.BKM"}) {
    SCOPED_TRACE(name);
    Write(dir.path() / name, "Links-\r\n");
    const auto type = RunTool({"xdg-mime", "query", "filetype", (dir.path() / name).string()});
    EXPECT_EQ(type.exitCode, 0) << type.output;
    EXPECT_EQ(type.output, std::string(kMimeType) + "\n");
  }
  Write(dir.path() / "notes.txt", "Links-\r\n");
  // The counter-check: the same contents under another extension must not get the type, so it is
  // the name that decides above.
  EXPECT_NE(RunTool({"xdg-mime", "query", "filetype", (dir.path() / "notes.txt").string()}).output,
            std::string(kMimeType) + "\n");
}

TEST(MimePackage, CarriesCommentAndGlob) {
  const std::string xml = MimePackageXml();
  EXPECT_NE(xml.find("<mime-type type=\"application/x-linkshelf-bookmarks\">"), std::string::npos);
  EXPECT_NE(xml.find("<comment>Linkshelf File</comment>"), std::string::npos);
  EXPECT_NE(xml.find("<glob pattern=\"*.bkm\"/>"), std::string::npos);
}

// An environment and the folders expected from it; the other paths are derived from these three in
// the test.
struct PathCase {
  const char* what;
  // Filled in the order home, data home, config home, desktop folder, with an empty string for a
  // variable that is not set.
  XdgEnvironment env;
  const char* dataHome;
  const char* configHome;
  const char* desktopShortcut;
};

TEST(DesktopPaths, FollowTheXdgBaseDirectoryRules) {
  const std::vector<PathCase> cases{
      {"nothing set", {"/home/u", "", "", ""}, "/home/u/.local/share", "/home/u/.config", "/home/u/Desktop/"},
      {"all set", {"/home/u", "/data", "/conf", "/home/u/Schreibtisch"}, "/data", "/conf", "/home/u/Schreibtisch/"},
      {"relative values are ignored",
       {"/home/u", "share", "conf", "Desktop"},
       "/home/u/.local/share",
       "/home/u/.config",
       "/home/u/Desktop/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const PathsResult result = DesktopPathsFor(c.env);
    ASSERT_TRUE(result.paths) << result.error;
    const DesktopPaths& p = *result.paths;
    EXPECT_EQ(p.dataHome, fs::path(c.dataHome));
    EXPECT_EQ(p.mimePackage, fs::path(c.dataHome) / "mime/packages/linkshelf.xml");
    EXPECT_EQ(p.mimeDatabase, fs::path(c.dataHome) / "mime");
    EXPECT_EQ(p.menuEntry, fs::path(c.dataHome) / "applications/linkshelf.desktop");
    EXPECT_EQ(p.autostartEntry, fs::path(c.configHome) / "autostart/linkshelf.desktop");
    EXPECT_EQ(p.iconFile, fs::path(c.dataHome) / "icons/hicolor/scalable/apps/linkshelf.svg");
    EXPECT_EQ(p.bashCompletion, fs::path(c.dataHome) / "bash-completion/completions/linkshelf");
    EXPECT_EQ(p.manPage, fs::path(c.dataHome) / "man/man1/linkshelf.1");
    // Joined as a string, which is why the expected desktop folders in the table end with a slash.
    EXPECT_EQ(p.desktopShortcut, fs::path(std::string(c.desktopShortcut) + "linkshelf.desktop"));
  }
}

// The matching line differs in letter case and has spaces around the key and the equals sign, an
// empty item and a carriage return; exactly two clean names must come out. The same key in the
// groups before and after it must add nothing.
TEST(DefaultApplications, ReadFromTheDefaultGroupOnly) {
  const std::string list =
      "[Added Associations]\n"
      "application/x-linkshelf-bookmarks=added.desktop;\n"
      "[Default Applications]\n"
      "# a comment\n"
      "text/plain=editor.desktop;\n"
      " Application/X-Linkshelf-Bookmarks = first.desktop;second.desktop;;\r\n"
      "[Removed Associations]\n"
      "application/x-linkshelf-bookmarks=removed.desktop;\n";
  EXPECT_EQ(DefaultApplications(list, kMimeType), (std::vector<std::string>{"first.desktop", "second.desktop"}));
  EXPECT_EQ(DefaultApplications(list, "image/png"), std::vector<std::string>{});
  EXPECT_EQ(DefaultApplications("application/x-linkshelf-bookmarks=x.desktop\n", kMimeType), std::vector<std::string>{})
      << "outside any group";
}

TEST(DefaultApplications, DesktopIdsNameFilesInSubfolders) {
  EXPECT_EQ(DesktopIdPaths("linkshelf.desktop"), std::vector<fs::path>{"linkshelf.desktop"});
  // Each dash may stand for itself or for a folder, so two dashes give 2 x 2 = 4 candidates,
  // starting with the name as it is.
  EXPECT_EQ(DesktopIdPaths("kde-office-writer.desktop"),
            (std::vector<fs::path>{"kde-office-writer.desktop", "kde/office-writer.desktop",
                                   "kde-office/writer.desktop", "kde/office/writer.desktop"}));
  // An id is a name, not a path: one that is empty, is ".." or contains a slash yields no
  // candidates, so it cannot lead out of the applications folder.
  for (const char* bad : {"", "..", "../x.desktop", "a/b.desktop"}) EXPECT_TRUE(DesktopIdPaths(bad).empty()) << bad;
  // Eight dashes would make 2^8 = 256 candidates; the result stops at 64.
  EXPECT_EQ(DesktopIdPaths("a-b-c-d-e-f-g-h-i.desktop").size(), 64u) << "bounded for a name of many dashes";
}

TEST(DefaultApplications, LookedUpInTheOrderOfTheRules) {
  const DesktopPaths paths = *DesktopPathsFor({"/home/u", "", "", ""}).paths;
  // The arguments are the system config folders, the system data folders and the desktop names.
  // "relative" is dropped, the empty data folders fall back to /usr/local/share and /usr/share,
  // and "GNOME" is lower-cased. Five folders with three file names each give the fifteen lists
  // below, the user's folder before the system's and config before data.
  const MimeappsSearch search = MimeappsSearchFor(paths, "/etc/xdg:relative", "", "ubuntu:GNOME");
  const std::vector<fs::path> lists{
      "/home/u/.config/ubuntu-mimeapps.list",
      "/home/u/.config/gnome-mimeapps.list",
      "/home/u/.config/mimeapps.list",
      "/etc/xdg/ubuntu-mimeapps.list",
      "/etc/xdg/gnome-mimeapps.list",
      "/etc/xdg/mimeapps.list",
      "/home/u/.local/share/applications/ubuntu-mimeapps.list",
      "/home/u/.local/share/applications/gnome-mimeapps.list",
      "/home/u/.local/share/applications/mimeapps.list",
      "/usr/local/share/applications/ubuntu-mimeapps.list",
      "/usr/local/share/applications/gnome-mimeapps.list",
      "/usr/local/share/applications/mimeapps.list",
      "/usr/share/applications/ubuntu-mimeapps.list",
      "/usr/share/applications/gnome-mimeapps.list",
      "/usr/share/applications/mimeapps.list",
  };
  EXPECT_EQ(search.lists, lists);
  EXPECT_EQ(search.applications, (std::vector<fs::path>{"/home/u/.local/share/applications",
                                                        "/usr/local/share/applications", "/usr/share/applications"}));
  // Data folders that are given replace the two defaults, so the last list is now below
  // /opt/share.
  EXPECT_EQ(MimeappsSearchFor(paths, "", "/opt/share", "").lists.back(), "/opt/share/applications/mimeapps.list");
}

// The other three folders are absolute here, yet a missing or relative home still refuses the
// whole set instead of giving part of it.
TEST(DesktopPaths, NoHomeNoPlace) {
  for (const char* home : {"", "relative/home"}) {
    const PathsResult result = DesktopPathsFor({home, "/data", "/conf", "/desk"});
    EXPECT_FALSE(result.paths);
    EXPECT_FALSE(result.error.empty());
  }
}

}  // namespace
}  // namespace linkshelf
