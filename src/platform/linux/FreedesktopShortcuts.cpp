/*
 * Installs, checks and removes the files through which a Linux desktop knows the program: its
 * entries, MIME package, icon, shell completion and man page. The constructor settles the target
 * paths and the program's own path; either may be absent, and the operations test for that before
 * they write. Create writes the files, while UpToDate compares what is on disk with the text that
 * would be written now. The file type rests on the menu entry, so creating or checking the type
 * takes in that entry too. External tools go through Run, which gives them the same folders and a
 * time limit.
 */
#include "platform/linux/FreedesktopShortcuts.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <utility>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include "desktop/CommandLineUsage.h"
#include "desktop/LegacyFileTypeKeys.h"
#include "platform/linux/ProgramIcon.h"
#include "store/FileIO.h"

namespace linkshelf {
namespace fs = std::filesystem;

namespace {

// Long enough for update-mime-database on a slow disk; a helper that hangs
// must not hang the program with it.
constexpr int kToolTimeoutMs = 30000;

// An unset variable reads as an empty one; a null pointer must not reach the std::string
// constructor.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Creates the missing parent folders first, since a fresh home may lack them; folders that already
// exist are no error.
ActionResult WriteChecked(const fs::path& file, const std::string& text) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec)
    return ActionResult::Fail("Could not create the folder " + file.parent_path().string() + ": " + ec.message() + ".");
  const FileResult written = WriteFileAtomically(file, text);
  if (!written) return ActionResult::Fail("Could not write " + file.string() + ": " + written.error + ".");
  return ActionResult::Ok();
}

// Overrides the inherited folders with the resolved ones, so that a tool works on the files this
// class wrote even where the XDG variables are unset.
QProcessEnvironment ToolEnvironment(const XdgEnvironment& env, const DesktopPaths& paths) {
  QProcessEnvironment result = QProcessEnvironment::systemEnvironment();
  result.insert("HOME", QString::fromStdString(env.home));
  result.insert("XDG_DATA_HOME", QString::fromStdString(paths.dataHome.string()));
  result.insert("XDG_CONFIG_HOME", QString::fromStdString(paths.configHome.string()));
  return result;
}

}  // namespace

FreedesktopShortcuts::FreedesktopShortcuts() : FreedesktopShortcuts(CurrentEnvironment(), RunningProgram()) {}

FreedesktopShortcuts::FreedesktopShortcuts(const XdgEnvironment& env, ProgramPath program)
    : env_(env), program_(std::move(program)) {
  // A failure here is kept, not thrown: paths_ stays empty and the later calls answer false, None
  // or pathsError_.
  PathsResult paths = DesktopPathsFor(env);
  paths_ = std::move(paths.paths);
  pathsError_ = std::move(paths.error);
}

// Linux appends " (deleted)" to this link once the running file is unlinked. "/opt/app (deleted)"
// is therefore reported as "/opt/app" removed or replaced, rather than ending up as a command in
// an entry.
FreedesktopShortcuts::ProgramPath FreedesktopShortcuts::RunningProgram() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {std::nullopt, "/proc/self/exe cannot be read: " + ec.message()};
  const std::string text = exe.string();
  constexpr std::string_view kDeleted = " (deleted)";
  if (text.size() > kDeleted.size() && text.compare(text.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0)
    return {std::nullopt, "the program file " + text.substr(0, text.size() - kDeleted.size()) +
                              " was removed or replaced while the program runs"};
  if (!fs::is_regular_file(exe, ec)) return {std::nullopt, "the program file " + text + " cannot be found"};
  return {text, {}};
}

// The desktop folder stays empty when xdg-user-dir is not installed, fails or takes longer than
// five seconds. Its output ends in a newline, which trimmed() drops.
XdgEnvironment FreedesktopShortcuts::CurrentEnvironment() {
  XdgEnvironment env{Env("HOME"), Env("XDG_DATA_HOME"), Env("XDG_CONFIG_HOME"), {}};
  const QString tool = QStandardPaths::findExecutable("xdg-user-dir");
  if (!tool.isEmpty()) {
    QProcess process;
    process.start(tool, {"DESKTOP"});
    if (process.waitForFinished(5000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
      env.desktopFolder = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed().toStdString();
  }
  return env;
}

// Gives an empty path when the folders are unknown, so callers test paths_ before they use the
// result.
fs::path FreedesktopShortcuts::FileOf(DesktopItem item) const {
  if (!paths_) return {};
  switch (item) {
    case DesktopItem::FileType: return paths_->mimePackage;
    case DesktopItem::StartMenu: return paths_->menuEntry;
    case DesktopItem::Desktop: return paths_->desktopShortcut;
    case DesktopItem::StartUp: return paths_->autostartEntry;
  }
  return {};
}

// No text means the item cannot be written: the program's path is unknown or DesktopEntry refused
// it. The MIME package does not depend on that path. The menu entry and the desktop shortcut share
// one text.
std::optional<std::string> FreedesktopShortcuts::ExpectedText(DesktopItem item) const {
  if (item == DesktopItem::FileType) return MimePackageXml();
  if (!program_.path) return std::nullopt;
  return DesktopEntry(*program_.path, item == DesktopItem::StartUp ? EntryKind::Autostart : EntryKind::Menu).text;
}

// A missing, unreadable or differing file all count as no match, which makes the writers below
// write it again.
bool FreedesktopShortcuts::Matches(const fs::path& file, const std::string& text) const {
  const ReadResult read = ReadWholeFile(file);
  return read.status == ReadStatus::Ok && read.bytes == text;
}

// Looks only for a regular file, not at its content, so an outdated entry exists here while
// UpToDate denies it.
bool FreedesktopShortcuts::Exists(DesktopItem item) {
  if (!paths_) return false;
  std::error_code ec;
  return fs::is_regular_file(FileOf(item), ec);
}

// Calls itself at most one level deep: FileType asks for StartMenu, which returns at the icon
// check. An item is out of date as soon as one file it relies on differs, even if its own file
// matches.
bool FreedesktopShortcuts::UpToDate(DesktopItem item) {
  if (!paths_) return false;
  const auto text = ExpectedText(item);
  if (!text || !Matches(FileOf(item), *text)) return false;
  if (item == DesktopItem::StartMenu)
    for (const auto& [file, text] : CommandLineFiles())
      if (!Matches(file, text)) return false;
  if (item != DesktopItem::FileType) return Matches(paths_->iconFile, ProgramIconSvg());
  // The type also needs the entry that opens it and a database that knows it.
  if (!UpToDate(DesktopItem::StartMenu)) return false;
  // The package file alone does not show that update-mime-database has run, so its output is
  // searched too. The newline keeps a longer type name that merely begins with this one from
  // matching.
  const ReadResult types = ReadWholeFile(paths_->mimeDatabase / "types");
  return types.status == ReadStatus::Ok && types.bytes.find(std::string(kMimeType) + "\n") != std::string::npos;
}

// The program's path is required even for the file type, whose own text does not use it, because
// the type is opened through the menu entry.
ActionResult FreedesktopShortcuts::Create(DesktopItem item) {
  if (!paths_) return ActionResult::Fail(pathsError_);
  if (!program_.path)
    return ActionResult::Fail("The program's own path is unknown (" + program_.error +
                              "), so nothing was made that would start it.");
  return item == DesktopItem::FileType ? WriteFileType() : WriteEntry(item);
}

// Needs paths_ and program_.path to be set, which Create ensures. The entry text is built before
// anything is written, so a refused path leaves no files behind; a later failure leaves those
// already written.
ActionResult FreedesktopShortcuts::WriteEntry(DesktopItem item) {
  const EntryText entry =
      DesktopEntry(*program_.path, item == DesktopItem::StartUp ? EntryKind::Autostart : EntryKind::Menu);
  if (!entry.text) return ActionResult::Fail(entry.error + " No shortcut was made.");
  // The icon the entry names, in the theme the desktop looks in.
  if (!Matches(paths_->iconFile, ProgramIconSvg()))
    if (ActionResult icon = WriteChecked(paths_->iconFile, ProgramIconSvg()); !icon) return icon;
  const fs::path file = FileOf(item);
  if (ActionResult written = WriteChecked(file, *entry.text); !written) return written;
  if (item == DesktopItem::StartMenu)
    for (const auto& [commandFile, text] : CommandLineFiles())
      if (!Matches(commandFile, text))
        if (ActionResult written = WriteChecked(commandFile, text); !written) return written;
  if (item != DesktopItem::Desktop) return ActionResult::Ok();

  // Desktops start a launcher on the desktop only when it is executable, and
  // some also want it marked trusted.
  std::error_code ec;
  // Adding keeps the other permission bits: a file with mode 0644 becomes 0755.
  fs::permissions(file, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec, fs::perm_options::add,
                  ec);
  if (ec) return ActionResult::Fail("Could not make " + file.string() + " executable: " + ec.message() + ".");
  // Where no metadata service runs there is nothing to mark, and the
  // executable entry is all the desktop looks at; so this may fail quietly.
  if (!QStandardPaths::findExecutable("gio").isEmpty())
    (void)Run("gio", {"set", file.string(), "metadata::trusted", "true"});
  return ActionResult::Ok();
}

// The order matters: update-mime-database builds its database from the package files, so it runs
// after the package is written. It comes last, so a failed menu entry also leaves the database as
// it was.
ActionResult FreedesktopShortcuts::WriteFileType() {
  if (ActionResult written = WriteChecked(paths_->mimePackage, MimePackageXml()); !written) return written;
  // The type's handler is the menu entry; its Exec line is the association's command.
  if (!UpToDate(DesktopItem::StartMenu))
    if (ActionResult entry = WriteEntry(DesktopItem::StartMenu); !entry) return entry;
  return Run("update-mime-database", {paths_->mimeDatabase.string()});
}

// The lists are searched in order of precedence, and the first default that is installed decides.
// If a list names a removed program and then this one, the answer is ThisProgram. Unreadable lists
// are passed over.
FileTypeDefault FreedesktopShortcuts::DefaultForFileType() {
  if (!paths_) return FileTypeDefault::None;
  const MimeappsSearch search =
      MimeappsSearchFor(*paths_, Env("XDG_CONFIG_DIRS"), Env("XDG_DATA_DIRS"), Env("XDG_CURRENT_DESKTOP"));
  for (const auto& list : search.lists) {
    const ReadResult read = ReadWholeFile(list);
    if (read.status != ReadStatus::Ok) continue;
    for (const auto& id : DefaultApplications(read.bytes, kMimeType)) {
      // A default whose program was removed is no default.
      const auto places = DesktopIdPaths(id);
      // One id can stand for several relative paths, as a dash may mark a subfolder: "a-b.desktop"
      // may lie at "a/b.desktop". Each is tried in each application folder.
      const bool installed =
          std::any_of(search.applications.begin(), search.applications.end(), [&](const fs::path& dir) {
            return std::any_of(places.begin(), places.end(), [&](const fs::path& place) {
              std::error_code ec;
              return fs::is_regular_file(dir / place, ec);
            });
          });
      if (installed) return id == kDesktopFileName ? FileTypeDefault::ThisProgram : FileTypeDefault::Other;
    }
  }
  return FileTypeDefault::None;
}

// Only names the menu entry and does not write it; Create has to have done that for the default to
// lead to a program.
ActionResult FreedesktopShortcuts::MakeDefaultForFileType() {
  if (!paths_) return ActionResult::Fail(pathsError_);
  return Run("xdg-mime", {"default", kDesktopFileName, kMimeType});
}

// Removing an absent item succeeds, because fs::remove reports a missing file as false without an
// error. The database is rebuilt only if a package was really deleted. The icon stays, since the
// other entries use it too, and removing the type leaves the menu entry.
ActionResult FreedesktopShortcuts::Remove(DesktopItem item) {
  if (!paths_) return ActionResult::Fail(pathsError_);
  const fs::path file = FileOf(item);
  std::error_code ec;
  const bool removed = fs::remove(file, ec);
  if (ec) return ActionResult::Fail("Could not remove " + file.string() + ": " + ec.message() + ".");
  if (item == DesktopItem::FileType && removed) return Run("update-mime-database", {paths_->mimeDatabase.string()});
  if (item == DesktopItem::StartMenu)
    for (const auto& [commandFile, text] : CommandLineFiles()) {
      // Runs even when the menu entry was already gone, so a repeated call clears what an earlier
      // failure left.
      fs::remove(commandFile, ec);
      if (ec) return ActionResult::Fail("Could not remove " + commandFile.string() + ": " + ec.message() + ".");
    }
  return ActionResult::Ok();
}

// The one list that checking, writing and removing share, so a file added here is covered by all
// three. Needs paths_ to be set.
std::vector<std::pair<fs::path, std::string>> FreedesktopShortcuts::CommandLineFiles() const {
  return {{paths_->bashCompletion, cli::BashCompletion()}, {paths_->manPage, cli::ManPage()}};
}

// Blocks until the tool ends. The arguments go as a list without a shell, so blanks or quotes in a
// path need no escaping. Starting and finishing each have their own limit of 30 seconds.
ActionResult FreedesktopShortcuts::Run(const std::string& program, const std::vector<std::string>& args) const {
  const QString path = QStandardPaths::findExecutable(QString::fromStdString(program));
  if (path.isEmpty()) return ActionResult::Fail("The program " + program + " is not installed.");
  QStringList list;
  for (const auto& arg : args) list << QString::fromStdString(arg);
  QProcess process;
  process.setProcessEnvironment(ToolEnvironment(env_, *paths_));
  process.start(path, list);
  if (!process.waitForStarted(kToolTimeoutMs))
    return ActionResult::Fail("Could not start " + program + ": " + process.errorString().toStdString() + ".");
  if (!process.waitForFinished(kToolTimeoutMs)) {
    // The short wait lets the killed process be collected before the QProcess is destroyed.
    process.kill();
    process.waitForFinished(1000);
    return ActionResult::Fail(program + " did not finish in time.");
  }
  // The exit code means something only after a normal exit, so a crash is tested for separately.
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    const std::string output = QString::fromLocal8Bit(process.readAllStandardError()).trimmed().toStdString();
    return ActionResult::Fail(program + " failed (exit code " + std::to_string(process.exitCode()) + ")" +
                              (output.empty() ? "" : ": " + output) + ".");
  }
  return ActionResult::Ok();
}

// A missing file has nothing to clean and counts as success. When no section was removed the file
// is not rewritten.
ActionResult RemoveEmulatedFileTypeKeys(const fs::path& settingsFile) {
  const ReadResult read = ReadWholeFile(settingsFile);
  if (read.status == ReadStatus::Missing) return ActionResult::Ok();
  if (read.status == ReadStatus::Failed)
    return ActionResult::Fail("Could not read " + settingsFile.string() + ": " + read.error + ".");
  const SectionCleanup cleaned = RemoveFileTypeKeySections(read.bytes);
  if (!cleaned.changed) return ActionResult::Ok();
  const FileResult written = WriteFileAtomically(settingsFile, cleaned.text);
  if (!written) return ActionResult::Fail("Could not write " + settingsFile.string() + ": " + written.error + ".");
  return ActionResult::Ok();
}

}  // namespace linkshelf
