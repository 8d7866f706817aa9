/*
 * Walks a table of known install folders and turns each one present into profiles whose bookmark
 * store exists. The folder's own listing, profiles.ini or Local State, is read whole and handed to
 * ParseProfilesIni or ParseLocalState, which work on text and paths without touching the disk;
 * FindBrowserProfiles then checks the folders they name. Local State goes through
 * LocalStateReader, a handler the JSON parser drives event by event, so no document tree is built
 * here. Files that are missing or cannot be read are passed over or read as empty, not reported.
 */
#include "exchange/BrowserProfiles.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>

#include "exchange/BrowserBookmarks.h"
#include "store/FileIO.h"
#include "store/Json.h"

namespace linkshelf {

namespace fs = std::filesystem;

namespace {

// "\r" goes at the back only, so that lines ending in CR LF read like those ending in LF.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// The error_code form does not throw: a path that cannot be examined counts as no regular file.
// Symbolic links are followed, so a link to a regular file passes.
bool IsRegularFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// A failed read looks like an empty file: an ini then lists no profiles, and a Local State falls
// back to "Default".
std::string ReadSmall(const fs::path& path) {
  ReadResult read = ReadWholeFile(path);
  return read.status == ReadStatus::Ok ? std::move(read.bytes) : std::string{};
}

// The table's order is the order of the result, and where two rows lead to the same store the
// earlier row gives the browser's name.
struct Install {
  const char* browser;
  BrowserKind kind;
  // Relative to home ('~') or to the config folder ('@'); the first
  // character says which.
  const char* folder;
};

// Firefox keeps profiles.ini in ~/.mozilla/firefox, and lately in
// $XDG_CONFIG_HOME/mozilla/firefox for new installs; the Chromium family
// keeps its user data folder under $XDG_CONFIG_HOME. Snap and flatpak
// installs keep their own copies of both under their sandboxes' homes.
constexpr Install kInstalls[] = {
    {"Firefox", BrowserKind::Firefox, "@mozilla/firefox"},
    {"Firefox", BrowserKind::Firefox, "~.mozilla/firefox"},
    {"Firefox", BrowserKind::Firefox, "~snap/firefox/common/.mozilla/firefox"},
    {"Firefox", BrowserKind::Firefox, "~.var/app/org.mozilla.firefox/.mozilla/firefox"},
    {"Firefox", BrowserKind::Firefox, "~.var/app/org.mozilla.firefox/config/mozilla/firefox"},
    {"LibreWolf", BrowserKind::Firefox, "~.librewolf"},
    {"LibreWolf", BrowserKind::Firefox, "~.var/app/io.gitlab.librewolf-community/.librewolf"},
    {"Waterfox", BrowserKind::Firefox, "~.waterfox"},
    {"Waterfox", BrowserKind::Firefox, "~.var/app/net.waterfox.waterfox/.waterfox"},
    {"Chromium", BrowserKind::Chromium, "@chromium"},
    {"Chromium", BrowserKind::Chromium, "~snap/chromium/common/chromium"},
    {"Chromium", BrowserKind::Chromium, "~.var/app/org.chromium.Chromium/config/chromium"},
    {"Google Chrome", BrowserKind::Chromium, "@google-chrome"},
    {"Google Chrome", BrowserKind::Chromium, "~.var/app/com.google.Chrome/config/google-chrome"},
    {"Brave", BrowserKind::Chromium, "@BraveSoftware/Brave-Browser"},
    {"Brave", BrowserKind::Chromium, "~snap/brave/current/.config/BraveSoftware/Brave-Browser"},
    {"Brave", BrowserKind::Chromium, "~.var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser"},
    {"Vivaldi", BrowserKind::Chromium, "@vivaldi"},
    {"Vivaldi", BrowserKind::Chromium, "~.var/app/com.vivaldi.Vivaldi/config/vivaldi"},
    {"Microsoft Edge", BrowserKind::Chromium, "@microsoft-edge"},
    {"Microsoft Edge", BrowserKind::Chromium, "~.var/app/com.microsoft.Edge/config/microsoft-edge"},
    {"Opera", BrowserKind::Chromium, "@opera"},
    {"Opera", BrowserKind::Chromium, "~snap/opera/current/.config/opera"},
    {"Opera", BrowserKind::Chromium, "~.var/app/com.opera.Opera/config/opera"},
};

}  // namespace

// One pass over the lines, gathering keys into `section` until the next header or the end of the
// text closes it. With iniFolder /h/firefox, a [Profile0] holding Name=Work and Path=ab.work gives
// {"Work", "/h/firefox/ab.work"}.
std::vector<IniProfile> ParseProfilesIni(const std::string& text, const fs::path& iniFolder) {
  std::vector<IniProfile> profiles;
  struct Section {
    bool isProfile = false;
    std::string name;
    std::string path;
    bool relative = true;
  } section;
  // Closes the section read so far. Sections of other kinds are gathered too and dropped here, as
  // is a profile without a Path; one without a Name is called by its path.
  auto finish = [&] {
    if (section.isProfile && !section.path.empty()) {
      fs::path folder = section.relative ? iniFolder / section.path : fs::path(section.path);
      profiles.push_back({section.name.empty() ? section.path : section.name, std::move(folder)});
    }
    // Back to the defaults, `relative` included, so that one profile's IsRelative=0 does not carry
    // over to the next.
    section = {};
  };
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = Trim(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      finish();
      section.isProfile = line.starts_with("[Profile");
      continue;
    }
    // Split at the first "=", so a name or path may itself contain one.
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = Trim(line.substr(0, equals));
    const std::string_view value = Trim(line.substr(equals + 1));
    if (key == "Name") section.name = value;
    if (key == "Path") section.path = value;
    // A profile without this key, or with any value but "0", is taken as relative.
    if (key == "IsRelative") section.relative = value != "0";
  }
  // No header follows the last section, so it is closed here.
  finish();
  return profiles;
}

namespace {

// The profiles of a Local State's "profile"."info_cache": each folder with
// the name the browser shows, in the folders' order. As in a parsed
// document, the last of two equal keys counts and a field of the wrong type
// reads as missing.
class LocalStateReader {
 public:
  // Filled as the events arrive, so after a parse that failed midway it may hold part of the list;
  // ParseLocalState reads it only after a success.
  std::map<std::string, std::string, std::less<>> names;  // by folder

  bool null() { return Value(); }
  bool boolean(bool) { return Value(); }
  bool number(std::optional<std::int64_t>) { return Value(); }
  bool string(std::string_view text) {
    // An empty name is replaced by the folder's, so each entry has something to show.
    if (pending_ == Key::Name && Top() == Role::Info) current_->second = text.empty() ? current_->first : text;
    return Value();
  }
  // Notes in `pending_` which value comes next, judged by the object the key stands in, so a
  // "name" or "profile" deeper in some unrelated object means nothing. For
  // {"profile":{"info_cache":{"Profile 1":{"name":"Work"}}}} the open roles grow Root, Profile,
  // Cache, Info, and names["Profile 1"] becomes "Work".
  bool key(std::string_view text) {
    pending_ = Key::None;
    switch (Top()) {
      case Role::Root:
        if (text == "profile") {
          pending_ = Key::Profile;
          // A repeated "profile" replaces the earlier one whole, so what that one gave is
          // forgotten even if the new value is no object. "info_cache" below works the same way.
          names.clear();
        }
        break;
      case Role::Profile:
        if (text == "info_cache") {
          pending_ = Key::Cache;
          names.clear();
        }
        break;
      case Role::Cache:
        // The folder counts from its key on, named after itself until a "name" is read. A repeated
        // folder key resets the name the same way.
        current_ = names.insert_or_assign(std::string(text), std::string(text)).first;
        pending_ = Key::Folder;
        break;
      case Role::Info:
        if (text == "name") {
          pending_ = Key::Name;
          // Undoes an earlier "name" in the same object before the new value is seen: if that is a
          // number or null, the folder's name stays.
          current_->second = current_->first;
        }
        break;
      case Role::Other: break;
    }
    return true;
  }
  // The pending key decides the role; only the outermost object gets one without a key. An object
  // in an array, or under a key of no interest, becomes Other, and so does everything within it.
  bool start_object() {
    Role role = Role::Other;
    if (roles_.empty()) role = Role::Root;
    if (pending_ == Key::Profile) role = Role::Profile;
    if (pending_ == Key::Cache) role = Role::Cache;
    if (pending_ == Key::Folder) role = Role::Info;
    return Open(role);
  }
  bool start_array() { return Open(Role::Other); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }

 private:
  enum class Role { Other, Root, Profile, Cache, Info };
  enum class Key { None, Profile, Cache, Folder, Name };

  Role Top() const { return roles_.empty() ? Role::Other : roles_.back(); }
  // Each value uses up the pending key, so a key applies to its own value alone. Returning true
  // lets the parse go on.
  bool Value() {
    pending_ = Key::None;
    return true;
  }
  bool Open(Role role) {
    roles_.push_back(role);
    pending_ = Key::None;
    return true;
  }
  bool Close() {
    roles_.pop_back();
    pending_ = Key::None;
    return true;
  }

  // One entry for each open object or array, innermost last; arrays are pushed too so that Close()
  // stays in step.
  std::vector<Role> roles_;
  Key pending_ = Key::None;
  // The entry of the folder key read last, used only inside that folder's object. Adding to a
  // std::map leaves its iterators valid, and clear() runs only on keys outside such an object.
  std::map<std::string, std::string, std::less<>>::iterator current_;
};

}  // namespace

// The result is sorted by folder name as text, since it comes from a map: "Default", "Profile 1",
// "Profile 10", "Profile 2".
std::vector<IniProfile> ParseLocalState(const std::string& text, const fs::path& userDataFolder) {
  std::vector<IniProfile> profiles;
  LocalStateReader reader;
  json::Reader parser;
  // A Local State is small and shallow; one nested deeper than a browser's
  // bookmarks may be is not the browser's.
  if (parser.Read(std::string_view(text), reader, static_cast<std::size_t>(kMaxChromiumDepth)).empty()) {
    for (auto& [folder, name] : reader.names) {
      // The folder name comes from another program's file: it must stay
      // one folder inside the user data folder.
      if (folder.empty() || folder == "." || folder == ".." || folder.find('/') != std::string::npos) continue;
      profiles.push_back({std::move(name), userDataFolder / folder});
    }
  }
  // Reached for empty or malformed text, for no entries, and when every entry was turned down
  // above. The caller still checks that the folder has bookmarks.
  if (profiles.empty()) profiles.push_back({"Default", userDataFolder / "Default"});
  return profiles;
}

std::vector<BrowserProfile> FindBrowserProfiles(const ProfileRoots& roots) {
  const fs::path configHome = roots.configHome.empty() ? roots.home / ".config" : roots.configHome;
  std::vector<BrowserProfile> found;
  std::set<fs::path> seen;
  for (const Install& install : kInstalls) {
    const std::string_view where = install.folder;
    // "~.librewolf" with home /home/u gives /home/u/.librewolf. What follows the marker must not
    // start with "/", or joining the paths would discard the base.
    const fs::path folder = (where.front() == '@' ? configHome : roots.home) / fs::path(where.substr(1));
    std::vector<IniProfile> profiles;
    fs::path store;
    if (install.kind == BrowserKind::Firefox) {
      const fs::path ini = folder / "profiles.ini";
      if (!IsRegularFile(ini)) continue;
      profiles = ParseProfilesIni(ReadSmall(ini), folder);
    } else {
      const fs::path localState = folder / "Local State";
      // Either file is enough to go on: with bookmarks but no Local State, the empty text makes
      // ParseLocalState give "Default".
      if (!IsRegularFile(localState) && !IsRegularFile(folder / "Default" / "Bookmarks")) continue;
      profiles = ParseLocalState(IsRegularFile(localState) ? ReadSmall(localState) : std::string{}, folder);
    }
    for (IniProfile& profile : profiles) {
      const fs::path bookmarks =
          profile.folder / (install.kind == BrowserKind::Firefox ? "places.sqlite" : "Bookmarks");
      if (!IsRegularFile(bookmarks)) continue;
      std::error_code error;
      fs::path canonical = fs::weakly_canonical(bookmarks, error);
      // Compared with symbolic links resolved, so a store reached by two routes is listed once,
      // under the first. If resolving fails, the plain path stands in. The profile keeps the path
      // as found, not the resolved one.
      if (!seen.insert(error ? bookmarks : canonical).second) continue;
      found.push_back({install.browser, std::move(profile.name), install.kind, bookmarks});
    }
  }
  return found;
}

}  // namespace linkshelf
