#include "desktop/FirefoxSession.h"

#include <limits>
#include <utility>

#include "desktop/Json.h"

namespace linkshelf::firefox {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

struct IniSection {
  std::string name;
  std::string path;
  bool isRelative = true;  // Firefox's own default when the key is absent
  bool isDefault = false;
  std::string installDefault;
};

std::string Join(const std::string& dir, const std::string& path, bool relative) {
  if (!relative || path.starts_with('/')) return path;
  if (dir.empty() || dir.ends_with('/')) return dir + path;
  return dir + "/" + path;
}

// A member counting from 1: `absent` when it is missing, nullopt when it is
// there but no whole number from 1 up (nothing sensible to pick then).
std::optional<long long> Position(const json::Value& object, std::string_view key, long long absent) {
  if (object.Find(key) == nullptr) return absent;
  const long long n = object.IntegerOr(key, 0, 1, std::numeric_limits<int>::max());
  if (n == 0) return std::nullopt;
  return n;
}

}  // namespace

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
    if (eq == std::string_view::npos || sections.empty()) continue;
    const std::string_view key = Trim(line.substr(0, eq));
    const std::string value(Trim(line.substr(eq + 1)));
    IniSection& s = sections.back();
    if (key == "Path") s.path = value;
    else if (key == "IsRelative") s.isRelative = value != "0";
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
  if (profiles == 1) return Join(firefoxDir, only->path, only->isRelative);
  return std::nullopt;
}

std::optional<MozLz4Block> SplitMozLz4(std::string_view file, std::string& error) {
  if (file.size() < kMozLz4Magic.size() + 4 || file.substr(0, kMozLz4Magic.size()) != kMozLz4Magic) {
    error = "not a Firefox session file (no mozLz40 header)";
    return std::nullopt;
  }
  MozLz4Block block;
  for (int i = 3; i >= 0; --i)
    block.decompressedSize = (block.decompressedSize << 8) |
                             static_cast<unsigned char>(file[kMozLz4Magic.size() + static_cast<std::size_t>(i)]);
  if (block.decompressedSize > kMaxSessionBytes) {
    error = "the session claims " + std::to_string(block.decompressedSize) + " bytes, more than is believable";
    return std::nullopt;
  }
  block.compressed = file.substr(kMozLz4Magic.size() + 4);
  return block;
}

OpenPagesResult SelectedTabs(std::string_view sessionJson) {
  OpenPagesResult result;
  json::ParseResult parsed = json::Parse(sessionJson);
  if (!parsed.ok()) {
    result.error = "the session is not valid JSON: " + parsed.error;
    return result;
  }
  const json::Value* windows = parsed.value.Find("windows");
  if (windows == nullptr || !windows->IsArray()) return result;
  for (const json::Value& window : windows->Elements()) {
    const json::Value* tabs = window.Find("tabs");
    if (tabs == nullptr || !tabs->IsArray() || tabs->Elements().empty()) continue;
    const auto selected = Position(window, "selected", 1);
    if (!selected || *selected > static_cast<long long>(tabs->Elements().size())) continue;
    const json::Value& tab = tabs->Elements()[static_cast<std::size_t>(*selected - 1)];
    const json::Value* entries = tab.Find("entries");
    if (entries == nullptr || !entries->IsArray() || entries->Elements().empty()) continue;
    // A tab's index counts from 1; without one its latest entry is shown.
    const long long count = static_cast<long long>(entries->Elements().size());
    const auto index = Position(tab, "index", count);
    if (!index || *index > count) continue;
    const json::Value& entry = entries->Elements()[static_cast<std::size_t>(*index - 1)];
    const json::Value* url = entry.Find("url");
    if (url == nullptr || !url->IsString()) continue;
    const json::Value* title = entry.Find("title");
    OpenPage page;
    page.url = url->AsString();
    // An untitled page shows its address as the window title.
    page.title = title != nullptr && title->IsString() && !title->AsString().empty() ? title->AsString() : page.url;
    result.pages.push_back(std::move(page));
  }
  return result;
}

}  // namespace linkshelf::firefox
