#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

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

}  // namespace linkshelf
