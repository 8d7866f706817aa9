#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The files through which a freedesktop.org desktop knows the program: the
// shared-mime-info package that names the ".bkm" type, the desktop entry of
// the application menu (also copied to the desktop folder) and the autostart
// entry. Only texts and paths are made here; writing them is the shortcuts
// port's work.
namespace linkshelf {

inline constexpr const char* kMimeType = "application/x-linkshelf-bookmarks";
inline constexpr const char* kMimeComment = "Linkshelf File";
inline constexpr const char* kMimeGlob = "*.bkm";
inline constexpr const char* kDesktopFileName = "linkshelf.desktop";
inline constexpr const char* kMimePackageFileName = "linkshelf.xml";
// The program's icon in the hicolor theme, which every icon theme falls back to.
inline constexpr const char* kIconName = "linkshelf";
// The command scripts call, which its completion and manual page are named after.
inline constexpr const char* kCommandName = "linkshelf";
// The argument with which the start-up shortcut starts the program in the tray.
inline constexpr const char* kTrayArgument = "TB";

// The package file for $XDG_DATA_HOME/mime/packages. The glob matches in any
// letter case, as the program takes any ".bkm" path.
std::string MimePackageXml();

// One argument of an Exec line by the Desktop Entry rules: quoted in double
// quotes when it holds a reserved character, with `"`, `` ` ``, `$` and `\`
// escaped inside the quotes; "%" doubled, so it is never taken as a field
// code. The result is the raw Exec text, before EscapeDesktopValue.
std::string QuoteExecArgument(std::string_view argument);

// A value of a desktop entry's key: "\" doubled and line breaks and tabs
// written as \n, \r and \t, so the value stays on its line.
std::string EscapeDesktopValue(std::string_view value);

enum class EntryKind {
  Menu,       // the application menu and the desktop: opens a ".bkm" file passed to it
  Autostart,  // started with the session, in the tray
};

struct EntryText {
  std::optional<std::string> text;  // nullopt when the path cannot be written
  std::string error;
};

// The desktop entry that starts the program at `programPath`. A path that is
// not absolute, not UTF-8 or holds control characters cannot be put in an
// entry and gives an error instead. A path holding "%" is started through
// /bin/sh, as GLib's launchers cannot find such a program themselves.
EntryText DesktopEntry(const std::string& programPath, EntryKind kind);

// The environment values that decide where the files go. Empty means unset.
struct XdgEnvironment {
  std::string home;           // $HOME
  std::string dataHome;       // $XDG_DATA_HOME
  std::string configHome;     // $XDG_CONFIG_HOME
  std::string desktopFolder;  // what `xdg-user-dir DESKTOP` printed, if it ran
};

struct DesktopPaths {
  std::filesystem::path dataHome;
  std::filesystem::path configHome;
  std::filesystem::path mimeDatabase;     // dataHome/mime, for update-mime-database
  std::filesystem::path mimePackage;      // dataHome/mime/packages/linkshelf.xml
  std::filesystem::path menuEntry;        // dataHome/applications/linkshelf.desktop
  std::filesystem::path desktopShortcut;  // desktop folder/linkshelf.desktop
  std::filesystem::path autostartEntry;   // configHome/autostart/linkshelf.desktop
  std::filesystem::path iconFile;         // dataHome/icons/hicolor/scalable/apps/linkshelf.svg
  // The command line's, beside the menu entry: bash-completion's folder of
  // the user's own completions, and the manual pages man finds for a user.
  std::filesystem::path bashCompletion;  // dataHome/bash-completion/completions/linkshelf
  std::filesystem::path manPage;         // dataHome/man/man1/linkshelf.1
};

struct PathsResult {
  std::optional<DesktopPaths> paths;
  std::string error;
};

// XDG base directories as the Base Directory rules read them: a value that
// is unset, empty or not absolute is ignored, and ~/.local/share and
// ~/.config are used. The desktop folder is xdg-user-dir's answer when it is
// absolute, else ~/Desktop. Without an absolute home there is nowhere to go.
PathsResult DesktopPathsFor(const XdgEnvironment& env);

// The desktop IDs a mimeapps.list names as the default for `type`, in its
// order: the value of `type` in the [Default Applications] group.
std::vector<std::string> DefaultApplications(std::string_view list, std::string_view type);

// Where the default application of a type is looked up, by the MIME
// Applications Associations rules. `lists` most important first: for each of
// the config home, the config dirs, the data home's and the data dirs'
// applications folders, each current desktop's "<desktop>-mimeapps.list",
// then "mimeapps.list". The default is the first ID named there that is
// installed: a desktop entry in one of `applications`.
struct MimeappsSearch {
  std::vector<std::filesystem::path> lists;
  std::vector<std::filesystem::path> applications;
};
// Where under an applications folder the entry of a desktop ID can lie: the
// ID names a file in a subfolder with "-" for each "/" ("kde-app.desktop"
// may be kde/app.desktop). An ID that is no file name gives none.
std::vector<std::filesystem::path> DesktopIdPaths(std::string_view id);

// `configDirs`, `dataDirs` and `currentDesktop` are $XDG_CONFIG_DIRS,
// $XDG_DATA_DIRS and $XDG_CURRENT_DESKTOP, colon-separated; unset or empty
// dirs mean the rules' defaults, relative entries are ignored.
MimeappsSearch MimeappsSearchFor(const DesktopPaths& paths, std::string_view configDirs, std::string_view dataDirs,
                                 std::string_view currentDesktop);

}  // namespace linkshelf
