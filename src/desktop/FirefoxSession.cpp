/*
 * Finds the default Firefox profile, takes a session file's header apart, and picks from the
 * session's JSON the page shown in the selected tab of each open window. SelectedTabs reads the
 * same text up to three times with a SessionWalk, which receives the JSON as events and keeps a
 * few facts per window instead of a tree. The first pass fills the shared list of windows, the
 * second adds which entry is shown, and the third adds its address and title. Each pass depends on
 * what the one before left in that list, so their order matters.
 */
#include "desktop/FirefoxSession.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "desktop/Json.h"

namespace linkshelf::firefox {

namespace {

// Carriage returns go too, so a file with CRLF line ends reads the same.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The Default key means two things: "1" marks a profile section, while an install section holds a
// path there. Both readings are stored, and the section's name decides later which one counts.
struct IniSection {
  std::string name;
  std::string path;
  bool isRelative = true;  // Firefox's own default when the key is absent
  bool isDefault = false;
  std::string installDefault;
};

// An absolute path stays as it is even when marked relative; otherwise "/h/ff" and "p/x" give
// "/h/ff/p/x", with no second slash when the folder already ends in one.
std::string Join(const std::string& dir, const std::string& path, bool relative) {
  if (!relative || path.starts_with('/')) return path;
  if (dir.empty() || dir.ends_with('/')) return dir + path;
  return dir + "/" + path;
}

}  // namespace

// Tries, in this order, the default of an install section, the profile marked Default=1, and the
// only profile there is. With several profiles and no mark it returns nullopt rather than choosing
// one.
std::optional<std::string> DefaultProfile(std::string_view profilesIni, const std::string& firefoxDir) {
  std::vector<IniSection> sections;
  while (!profilesIni.empty()) {
    const auto end = profilesIni.find('\n');
    std::string_view line = Trim(profilesIni.substr(0, end));
    profilesIni = end == std::string_view::npos ? std::string_view() : profilesIni.substr(end + 1);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      IniSection section;
      section.name = std::string(line.substr(1, line.size() - 2));
      sections.push_back(std::move(section));
      continue;
    }
    const auto eq = line.find('=');
    // Keys ahead of the first section belong to nothing and are dropped, which also keeps
    // sections.back() valid below.
    if (eq == std::string_view::npos || sections.empty()) continue;
    const std::string_view key = Trim(line.substr(0, eq));
    const std::string value(Trim(line.substr(eq + 1)));
    IniSection& s = sections.back();
    if (key == "Path")
      s.path = value;
    else if (key == "IsRelative")
      s.isRelative = value != "0";
    else if (key == "Default") {
      s.isDefault = value == "1";
      s.installDefault = value;
    }
  }

  // An [Install...] section's Default names a profile by its Path.
  for (const auto& s : sections) {
    if (!s.name.starts_with("Install") || s.installDefault.empty()) continue;
    for (const auto& p : sections)
      if (p.name.starts_with("Profile") && p.path == s.installDefault) return Join(firefoxDir, p.path, p.isRelative);
    // No profile section has this path, so its own IsRelative is unknown and the path is taken as
    // relative to the Firefox folder.
    return Join(firefoxDir, s.installDefault, true);
  }
  const IniSection* only = nullptr;
  int profiles = 0;
  for (const auto& s : sections) {
    if (!s.name.starts_with("Profile") || s.path.empty()) continue;
    if (s.isDefault) return Join(firefoxDir, s.path, s.isRelative);
    only = &s;
    ++profiles;
  }
  // `only` is the last profile seen, which is the right one just because the count is 1.
  if (profiles == 1) return Join(firefoxDir, only->path, only->isRelative);
  return std::nullopt;
}

std::optional<MozLz4Block> SplitMozLz4(std::string_view file, std::string& error) {
  if (file.size() < kMozLz4Magic.size() + 4 || file.substr(0, kMozLz4Magic.size()) != kMozLz4Magic) {
    error = "not a Firefox session file (no mozLz40 header)";
    return std::nullopt;
  }
  MozLz4Block block;
  // The size is stored lowest byte first, so the loop starts from the highest: the bytes 00 01 00
  // 00 give 256. The cast to unsigned char keeps a byte above 127 from turning negative.
  for (int i = 3; i >= 0; --i)
    block.decompressedSize = (block.decompressedSize << 8) |
                             static_cast<unsigned char>(file[kMozLz4Magic.size() + static_cast<std::size_t>(i)]);
  block.compressed = file.substr(kMozLz4Magic.size() + 4);
  const std::uint64_t claimed = block.decompressedSize;
  // The size is merely what the file says, so it is held against a fixed limit and against what
  // the compressed bytes could expand to before the block is handed on.
  if (claimed > kMaxSessionBytes || claimed > (block.compressed.size() + 1) * kMaxLz4Ratio) {
    error = "the session claims " + std::to_string(claimed) + " bytes, more than is believable";
    return std::nullopt;
  }
  return block;
}

namespace {

// What the walk keeps of one window between its passes.
struct WindowFacts {
  std::size_t number = 0;  // its place in `windows`, from 0
  long long selected = 1;  // the selected tab, from 1
  std::optional<long long> zIndex;
  long long entry = 0;  // the shown entry of the selected tab, from 1; 0: none
  std::optional<std::string> url;
  std::string title;
};

// One walk over the session's events. Pass 1 finds each window's selected
// tab, pass 2 that tab's shown entry, pass 3 the entry's address and title;
// each keeps only those few facts per window. Only the first member of a
// name counts, as in every reader of these files.
class SessionWalk {
 public:
  // A window's "selected" may follow its tabs, and a tab's "index" its entries, so neither can be
  // matched while the list itself is going by. Hence one pass to learn a position and another to
  // use it.
  enum class Pass { Windows, Tabs, Entries };
  SessionWalk(Pass pass, std::vector<WindowFacts>& windows) : pass_(pass), windows_(windows) {}

  // Counted from 1 and set in the first pass only; empty when the session names no usable one.
  std::optional<long long> selectedWindow;

  bool null() { return Value(std::nullopt); }
  bool boolean(bool) { return Value(std::nullopt); }
  bool number(std::optional<std::int64_t> whole) {
    return Value(whole ? std::optional<long long>(static_cast<long long>(*whole)) : std::nullopt);
  }
  bool string(std::string_view text) {
    // Every handler that begins a value must call TakeKey exactly once, as it both uses up the
    // member name and counts array elements.
    const Key key = TakeKey();
    if (pass_ == Pass::Entries && Top() == Role::Entry && current_ != nullptr && InShownEntry()) {
      if (key == Key::Url)
        current_->url = std::string(text);
      else if (key == Key::Title)
        current_->title = std::string(text);
    }
    if (key != Key::None) Number(key, std::nullopt);
    return true;
  }
  bool key(std::string_view name) {
    Frame& top = frames_.back();
    const Key key = KeyOf(top.role, name);
    const unsigned bit = 1u << static_cast<unsigned>(key);
    // A name met before in this object leaves no pending key, so its value is ignored: of two
    // "url" members the first stays.
    pending_ = key != Key::None && (top.seen & bit) == 0 ? key : Key::None;
    top.seen |= bit;
    return true;
  }
  bool start_object() { return Open(true); }
  bool start_array() { return Open(false); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }

 private:
  enum class Role { Other, Root, Windows, Window, Tabs, Tab, Entries, Entry };
  enum class Key { None, Windows, SelectedWindow, Tabs, Selected, ZIndex, Entries, Index, Url, Title };
  // One frame per open object or array. Its role says where in the session it lies, and anything
  // outside the path to the entries is Other.
  struct Frame {
    Role role = Role::Other;
    std::size_t elements = 0;  // of an array: how many began so far
    unsigned seen = 0;         // of an object: the keys met, as bits
  };

  static Key KeyOf(Role role, std::string_view name) {
    switch (role) {
      case Role::Root:
        if (name == "windows") return Key::Windows;
        if (name == "selectedWindow") return Key::SelectedWindow;
        return Key::None;
      case Role::Window:
        if (name == "tabs") return Key::Tabs;
        if (name == "selected") return Key::Selected;
        if (name == "zIndex") return Key::ZIndex;
        return Key::None;
      case Role::Tab:
        if (name == "entries") return Key::Entries;
        if (name == "index") return Key::Index;
        return Key::None;
      case Role::Entry:
        if (name == "url") return Key::Url;
        if (name == "title") return Key::Title;
        return Key::None;
      default: return Key::None;
    }
  }

  Role Top() const { return frames_.empty() ? Role::Other : frames_.back().role; }

  // The member name a value belongs to; an array's element counts itself.
  Key TakeKey() {
    if (frames_.empty()) return Key::None;
    Frame& top = frames_.back();
    // Elements that are not objects are counted as well, so they do not shift the later ones: in
    // [null, {...}] the object is number 1, which "selected": 2 means.
    if (top.role == Role::Windows || top.role == Role::Tabs || top.role == Role::Entries || top.role == Role::Other) {
      ++top.elements;
      pending_ = Key::None;
      return Key::None;
    }
    const Key key = pending_;
    pending_ = Key::None;
    return key;
  }

  // The element number of the value just begun in an array frame.
  std::size_t ElementNumber() const { return frames_.back().elements - 1; }

  // tab_ counts from 0 and `selected` from 1, so selected 3 matches tab_ 2. Before a window's
  // first tab, tab_ is the largest value, and adding 1 wraps it to 0, which no kept window has
  // selected.
  bool InSelectedTab() const { return current_ != nullptr && tab_ + 1 == static_cast<std::size_t>(current_->selected); }
  bool InShownEntry() const {
    return InSelectedTab() && current_->entry > 0 && entry_ + 1 == static_cast<std::size_t>(current_->entry);
  }

  // A scalar, or a container, that is the value of `key`: a position counts
  // only as a whole number from 1 up; anything else there spoils it.
  void Number(Key key, std::optional<long long> n) {
    const bool position = n && *n >= 1 && *n <= std::numeric_limits<int>::max();
    const Role top = Top();
    if (key == Key::SelectedWindow && top == Role::Root && pass_ == Pass::Windows) {
      if (position) selectedWindow = *n;
    } else if (key == Key::Selected && top == Role::Window && pass_ == Pass::Windows) {
      // A spoiled position becomes 0, which makes CloseWindow drop the window; an absent one
      // leaves the default of 1.
      window_.selected = position ? *n : 0;
    } else if (key == Key::ZIndex && top == Role::Window && pass_ == Pass::Windows) {
      if (n) window_.zIndex = *n;
    } else if (key == Key::Index && top == Role::Tab && pass_ == Pass::Tabs && InSelectedTab()) {
      // Given but unusable differs from absent: 0 here ends in no shown entry, whereas without an
      // index the latest entry is shown.
      index_ = position ? *n : 0;
      indexGiven_ = true;
    }
  }

  bool Value(std::optional<long long> n) {
    const Key key = TakeKey();
    if (key != Key::None) Number(key, n);
    return true;
  }

  // Gives the new container its role from its parent's role and its key. Whatever does not fit
  // becomes Other, and so does all it contains, so a "tabs" or "url" elsewhere in the file is
  // never mistaken for a window's.
  bool Open(bool object) {
    const Role parent = Top();
    const Key key = TakeKey();
    // Has to come before the push below, as Number looks at the top frame to see which object the
    // key belongs to.
    if (key != Key::None) Number(key, std::nullopt);
    Frame frame;
    if (frames_.empty()) {
      if (object) frame.role = Role::Root;
    } else if (parent == Role::Root && key == Key::Windows && !object) {
      frame.role = Role::Windows;
    } else if (parent == Role::Windows && object) {
      frame.role = Role::Window;
      // ElementNumber reads the array's frame, which is on top only until the new frame is pushed.
      OpenWindow(ElementNumber());
    } else if (parent == Role::Window && key == Key::Tabs && !object) {
      frame.role = Role::Tabs;
      tabs_ = 0;
    } else if (parent == Role::Tabs && object) {
      frame.role = Role::Tab;
      tab_ = ElementNumber();
      // Cleared for the selected tab alone, as the counts of other tabs are never looked at.
      if (pass_ == Pass::Tabs && InSelectedTab()) {
        entries_ = 0;
        entriesGiven_ = false;
        index_ = 0;
        indexGiven_ = false;
      }
    } else if (parent == Role::Tab && key == Key::Entries && !object) {
      frame.role = Role::Entries;
      if (pass_ == Pass::Tabs && InSelectedTab()) entriesGiven_ = true;
    } else if (parent == Role::Entries && object) {
      frame.role = Role::Entry;
      entry_ = ElementNumber();
    }
    frames_.push_back(frame);
    return true;
  }

  bool Close() {
    const Frame frame = frames_.back();
    frames_.pop_back();
    switch (frame.role) {
      case Role::Window: CloseWindow(); break;
      case Role::Tabs:
        // The total is known only at the closing bracket, and CloseWindow needs it to check the
        // selected tab.
        tabs_ = frame.elements;
        tabsGiven_ = true;
        break;
      case Role::Tab:
        if (pass_ == Pass::Tabs && InSelectedTab()) {
          // Worked out when the tab closes, since by then both index and entries have been read in
          // whichever order they came. With 3 entries, no index gives 3, index 2 gives 2, and
          // index 5 gives 0, which leaves the window without an address.
          const long long count = static_cast<long long>(entries_);
          // A tab's index counts from 1; without one its latest entry is shown.
          const long long shown = indexGiven_ ? index_ : count;
          current_->entry = entriesGiven_ && count > 0 && shown >= 1 && shown <= count ? shown : 0;
          if (IsLastWindow()) return false;
        }
        break;
      case Role::Entries:
        if (pass_ == Pass::Tabs && InSelectedTab()) entries_ = frame.elements;
        break;
      case Role::Entry:
        if (pass_ == Pass::Entries && InShownEntry() && IsLastWindow()) return false;
        break;
      default: break;
    }
    return true;
  }

  // Passes 2 and 3 are done with the last window they look for: what
  // follows (closed windows, often the larger part) need not be read again.
  bool IsLastWindow() const { return current_ == &windows_.back(); }

  // Starts a window afresh, so that nothing from the one before leaks into it. In the later passes
  // current_ points at its facts, or stays null for a window the first pass dropped, which turns
  // off every check that depends on it.
  void OpenWindow(std::size_t number) {
    window_ = WindowFacts{};
    window_.number = number;
    tabs_ = 0;
    tabsGiven_ = false;
    tab_ = std::numeric_limits<std::size_t>::max();
    current_ = nullptr;
    // The first pass gathers into window_ and may still grow the list. Later passes leave its
    // length alone, so a pointer into it stays valid.
    if (pass_ == Pass::Windows) return;
    // Windows come in the file's order, and so do their facts.
    while (cursor_ < windows_.size() && windows_[cursor_].number < number) ++cursor_;
    if (cursor_ < windows_.size() && windows_[cursor_].number == number) current_ = &windows_[cursor_];
  }

  void CloseWindow() {
    // Keeps a window only if its selected tab exists: with 4 tabs, selected 5 drops it. The later
    // passes rely on `selected` being at least 1.
    if (pass_ == Pass::Windows && tabsGiven_ && window_.selected >= 1 &&
        static_cast<std::size_t>(window_.selected) <= tabs_)
      windows_.push_back(std::move(window_));
    current_ = nullptr;
  }

  Pass pass_;
  std::vector<WindowFacts>& windows_;
  std::vector<Frame> frames_;
  Key pending_ = Key::None;
  // The window, tab and entry being read.
  WindowFacts window_;
  WindowFacts* current_ = nullptr;
  // Only moves forward, so finding the windows takes one run over the list per pass.
  std::size_t cursor_ = 0;
  std::size_t tabs_ = 0;
  bool tabsGiven_ = false;
  std::size_t tab_ = 0;
  std::size_t entry_ = 0;
  std::size_t entries_ = 0;
  bool entriesGiven_ = false;
  long long index_ = 0;
  bool indexGiven_ = false;
};

}  // namespace

OpenPagesResult SelectedTabs(std::string sessionJson) {
  OpenPagesResult result;
  std::vector<WindowFacts> windows;
  SessionWalk first(SessionWalk::Pass::Windows, windows);
  // This pass never stops early, so it meets any syntax error in the whole text. The later passes
  // read the same text and may break off, so their result is not looked at.
  if (const std::string error = json::Read(sessionJson, first); !error.empty()) {
    result.error = "the session is not valid JSON: " + error;
    return result;
  }
  for (const auto pass : {SessionWalk::Pass::Tabs, SessionWalk::Pass::Entries}) {
    if (windows.empty()) break;
    SessionWalk walk(pass, windows);
    json::Read(sessionJson, walk);
  }
  // selectedWindow counts from 1 and `number` from 0, so 2 means number 1. Without one, the
  // largest value matches no window and the zIndex alone decides.
  const std::size_t front = first.selectedWindow ? static_cast<std::size_t>(*first.selectedWindow - 1)
                                                 : std::numeric_limits<std::size_t>::max();
  // Front to back; a window without a zIndex goes behind those with one.
  std::stable_sort(windows.begin(), windows.end(), [front](const WindowFacts& a, const WindowFacts& b) {
    // The front window goes first whatever its zIndex; the rest follow from the lowest zIndex up.
    // The sort is stable, so equal ones, and those without any, keep the file's order.
    if ((a.number == front) != (b.number == front)) return a.number == front;
    const long long za = a.zIndex.value_or(std::numeric_limits<long long>::max());
    const long long zb = b.zIndex.value_or(std::numeric_limits<long long>::max());
    return za < zb;
  });
  for (auto& window : windows) {
    // No shown entry, or one without an address, gives no page; a missing title just stays empty.
    if (!window.url) continue;
    OpenPage page;
    page.url = std::move(*window.url);
    page.title = std::move(window.title);
    result.pages.push_back(std::move(page));
  }
  return result;
}

}  // namespace linkshelf::firefox
