/*
 * Builds the texts and paths a freedesktop.org desktop needs, working only on the strings passed
 * in and never touching the disk. DesktopPathsFor comes first, since MimeappsSearchFor starts from
 * the folders it settles. DefaultApplications then takes IDs out of the text of one list, and
 * DesktopIdPaths turns an ID into relative paths to try under each applications folder.
 * DesktopEntry writes its command in two layers, QuoteExecArgument for each word and
 * EscapeDesktopValue over the whole line, and that order matters because a reader undoes them in
 * reverse.
 */
#include "desktop/FreedesktopFiles.h"

#include "store/Text.h"
#include "store/TextEncoding.h"

#include <algorithm>
#include <string_view>

namespace linkshelf {
namespace fs = std::filesystem;

namespace {

// The Desktop Entry rules' reserved characters of an Exec argument.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";

constexpr const char* kShell = "/bin/sh";

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

bool Absolute(const std::string& value) { return !value.empty() && value.front() == '/'; }

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The parts of a colon-separated list, empty ones left out.
std::vector<std::string> SplitList(std::string_view list, char separator) {
  // The end of the last part is clamped to the list's size, so the next start lies one past it and
  // ends the loop. An empty list takes one pass and gives no parts.
  std::vector<std::string> parts;
  std::size_t from = 0;
  while (from <= list.size()) {
    const auto to = std::min(list.find(separator, from), list.size());
    if (const auto part = Trim(list.substr(from, to - from)); !part.empty()) parts.emplace_back(part);
    from = to + 1;
  }
  return parts;
}

// The fallback stands in only for an empty list. A list holding nothing but relative entries gives
// no folders at all.
std::vector<fs::path> AbsoluteDirs(std::string_view list, std::string_view fallback) {
  std::vector<fs::path> dirs;
  for (const auto& dir : SplitList(list.empty() ? fallback : list, ':'))
    if (Absolute(dir)) dirs.emplace_back(dir);
  return dirs;
}

}  // namespace

std::string MimePackageXml() {
  return std::string(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
             "  <mime-type type=\"") +
         kMimeType +
         "\">\n"
         "    <comment>" +
         kMimeComment +
         "</comment>\n"
         "    <sub-class-of type=\"text/plain\"/>\n"
         "    <glob pattern=\"" +
         kMimeGlob +
         "\"/>\n"
         "  </mime-type>\n"
         "</mime-info>\n";
}

// "%" is not among the reserved characters, so it is doubled without forcing quotes: /opt/50%
// becomes /opt/50%%, while /opt/my app becomes "/opt/my app". An empty argument is written as "",
// as it would otherwise vanish from the line.
std::string QuoteExecArgument(std::string_view argument) {
  const bool quote = argument.empty() || argument.find_first_of(kReserved) != std::string_view::npos;
  std::string out;
  if (quote) out += '"';
  for (char c : argument) {
    if (c == '%') {
      out += "%%";
      continue;
    }
    // All four of these characters are reserved themselves, so an argument holding one is quoted
    // and the backslash always lands inside quotes.
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    out += c;
  }
  if (quote) out += '"';
  return out;
}

// Run this once, over the finished value. A "$" in a path leaves QuoteExecArgument as \$ and is
// stored in the file as \\$, which a reader turns back into \$ before it splits the words.
std::string EscapeDesktopValue(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out;
}

EntryText DesktopEntry(const std::string& programPath, EntryKind kind) {
  if (!Absolute(programPath)) return {std::nullopt, "The program's path \"" + programPath + "\" is not a full path."};
  if (!IsValidUtf8(programPath))
    return {std::nullopt, "The program's path \"" + programPath + "\" is not UTF-8 text, which a desktop entry needs."};
  for (char c : programPath)
    if (IsControl(static_cast<unsigned char>(c)))
      return {std::nullopt, "The program's path \"" + programPath + "\" holds a control character."};

  // The field code is added after quoting, because QuoteExecArgument would double its "%" and the
  // launcher would pass the text "%f" instead of a file.
  const std::string argument = kind == EntryKind::Menu ? "%f" : kTrayArgument;
  std::string exec = QuoteExecArgument(programPath) + " " + argument;
  // GLib looks for the program named by the first word before it reads "%%"
  // as "%", finds nothing and refuses the entry; sh is found, and gets the
  // path as an argument, where "%%" is read as the rules say.
  if (programPath.find('%') != std::string::npos)
    exec = std::string(kShell) + " -c " + QuoteExecArgument(R"(exec "$0" "$@")") + " " + exec;
  // With the shell in front, the first word after the -c script becomes $0 and the rest "$@", so
  // "exec" replaces sh with the program and hands on the file. The script is quoted like any
  // argument, since it holds spaces, quotes and "$".
  std::string text =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Version=1.4\n"
      "Name=Linkshelf\n"
      "GenericName=Bookmark Manager\n"
      "Comment=Keep web bookmarks in categories and open them in the browser\n"
      "Exec=" +
      EscapeDesktopValue(exec) +
      "\n"
      "Icon=" +
      std::string(kIconName) +
      "\n"
      "Terminal=false\n"
      "Categories=Network;\n";
  // Only the menu entry claims the file type, as it alone takes a file; the semicolon closes a
  // list of one.
  if (kind == EntryKind::Menu) {
    text += std::string("MimeType=") + kMimeType + ";\n";
  } else {
    text += "X-GNOME-Autostart-enabled=true\n";
  }
  return {std::move(text), {}};
}

PathsResult DesktopPathsFor(const XdgEnvironment& env) {
  if (!Absolute(env.home))
    return {std::nullopt,
            "No home folder is known (HOME is \"" + env.home + "\"), so the desktop files have no place."};
  // A home is required even if the other three values are absolute. Past this point each of them
  // falls back on its own, so a bad one does not affect the rest.
  const fs::path home(env.home);
  DesktopPaths p;
  p.dataHome = Absolute(env.dataHome) ? fs::path(env.dataHome) : home / ".local" / "share";
  p.configHome = Absolute(env.configHome) ? fs::path(env.configHome) : home / ".config";
  const fs::path desktop = Absolute(env.desktopFolder) ? fs::path(env.desktopFolder) : home / "Desktop";
  p.mimeDatabase = p.dataHome / "mime";
  p.mimePackage = p.mimeDatabase / "packages" / kMimePackageFileName;
  p.menuEntry = p.dataHome / "applications" / kDesktopFileName;
  p.desktopShortcut = desktop / kDesktopFileName;
  p.autostartEntry = p.configHome / "autostart" / kDesktopFileName;
  // The file's base name has to equal the Icon value DesktopEntry writes, which names the icon
  // without folder or extension.
  p.iconFile = p.dataHome / "icons" / "hicolor" / "scalable" / "apps" / (std::string(kIconName) + ".svg");
  p.bashCompletion = p.dataHome / "bash-completion" / "completions" / kCommandName;
  p.manPage = p.dataHome / "man" / "man1" / (std::string(kCommandName) + ".1");
  return {std::move(p), {}};
}

std::vector<std::string> DefaultApplications(std::string_view list, std::string_view type) {
  bool inGroup = false;
  std::size_t from = 0;
  while (from < list.size()) {
    const auto end = std::min(list.find('\n', from), list.size());
    const std::string_view line = Trim(list.substr(from, end - from));
    // Moved on before the checks below, so that each "continue" goes to the next line and not
    // round the same one.
    from = end + 1;
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // Any other group header switches the flag off again, so the same key under another group,
      // such as added associations, is not taken for a default.
      inGroup = line == "[Default Applications]";
      continue;
    }
    const auto equals = line.find('=');
    if (!inGroup || equals == std::string_view::npos) continue;
    // MIME types are compared without regard to letter case.
    if (!IEquals(Trim(line.substr(0, equals)), type)) continue;
    // The first matching key decides, even when its value is empty; later duplicates are not read.
    // "a.desktop;b.desktop;" gives two IDs, as SplitList drops the empty end.
    return SplitList(line.substr(equals + 1), ';');
  }
  return {};
}

std::vector<fs::path> DesktopIdPaths(std::string_view id) {
  if (id.empty() || id.find('/') != std::string_view::npos || id == "." || id == "..") return {};
  std::vector<std::size_t> dashes;
  for (std::size_t i = 0; i < id.size(); ++i)
    if (id[i] == '-') dashes.push_back(i);
  // Each dash may stand for a folder's "/"; a name with many dashes is
  // looked for as it stands and with its first few only.
  const std::size_t tried = std::min<std::size_t>(dashes.size(), 6);
  std::vector<fs::path> paths;
  // Each bit of the mask says whether one dash becomes "/", and mask 0 puts the unchanged ID
  // first. "a-b-c" gives a-b-c, a/b-c, a-b/c and a/b/c. The cap of six dashes keeps this to 64
  // paths.
  for (unsigned mask = 0; mask < (1u << tried); ++mask) {
    std::string path(id);
    for (std::size_t bit = 0; bit < tried; ++bit)
      if (mask & (1u << bit)) path[dashes[bit]] = '/';
    paths.emplace_back(path);
  }
  return paths;
}

MimeappsSearch MimeappsSearchFor(const DesktopPaths& paths, std::string_view configDirs, std::string_view dataDirs,
                                 std::string_view currentDesktop) {
  // The order of insertion is the order of precedence: the user's own folder goes ahead of the
  // system's, for the config and the data folders alike.
  std::vector<fs::path> configs{paths.configHome};
  for (auto& dir : AbsoluteDirs(configDirs, "/etc/xdg")) configs.push_back(std::move(dir));
  MimeappsSearch search;
  search.applications.push_back(paths.dataHome / "applications");
  for (const auto& dir : AbsoluteDirs(dataDirs, "/usr/local/share/:/usr/share/"))
    search.applications.push_back(dir / "applications");
  std::vector<fs::path> folders = configs;
  folders.insert(folders.end(), search.applications.begin(), search.applications.end());
  std::vector<std::string> desktops;
  for (const auto& desktop : SplitList(currentDesktop, ':')) desktops.push_back(LowerAscii(desktop));
  // The folder outranks the desktop: a plain mimeapps.list in the config home comes before a
  // desktop's own list in /etc/xdg. With "ubuntu:GNOME" each folder gives ubuntu-mimeapps.list,
  // gnome-mimeapps.list and mimeapps.list, in that order.
  for (const auto& folder : folders) {
    for (const auto& desktop : desktops) search.lists.push_back(folder / (desktop + "-mimeapps.list"));
    search.lists.push_back(folder / "mimeapps.list");
  }
  return search;
}

}  // namespace linkshelf
