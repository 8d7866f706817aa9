// The settings file is UTF-8 text of "[section]" headers and "name=value"
// lines beneath them, with LF line ends (CR LF and a byte-order mark, when a
// hand edit brought them, are kept). A section of the program (a key below
// HKEY_LOCAL_MACHINE\Software\Quillmoor\Linkshelf) is named by its section
// alone, "[Settings]"; any other key by its full path,
// "[HKEY_CLASSES_ROOT\.bkm]", and so is a program section whose own name
// begins with a root name, so the two forms never mix. A key exists when its
// section, or the section of a key below it, exists. Keys and value names
// match regardless of ASCII letter case, as registry names do, and the
// spelling already in the file is kept; when a name is repeated, the later
// line wins. Blanks around a name and its value are not part of them; the
// text after the first "=" is taken as it stands (";", "#", "=", "[" and "\"
// included; there are no inline comments). Whatever would not survive that
// reading (an empty name; a leading or trailing blank; control characters
// such as CR or LF; a leading '"'; in names also "=" or a leading ";", "#" or
// "[") is written in double quotes with \\ \" \n \r \t and \xHH as the only
// escapes; everything else is written as it is. Comments, blank lines and
// lines not understood are kept as they stand when the file is rewritten. A
// missing file is an empty store; a file that cannot be read reads as
// nothing and is never replaced.
#include "platform/linux/IniSettings.h"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "store/FileIO.h"
#include "store/Registry.h"
#include "store/Text.h"

namespace linkshelf {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kProgramKey = "Software\\Quillmoor\\Linkshelf\\";
constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::optional<std::string_view> RootName(std::uint32_t root) {
  for (const auto& [name, handle] : kRootKeys)
    if (handle == root) return name;
  return std::nullopt;
}

struct Key {
  std::uint32_t root = 0;
  std::string subkey;
};

bool SameKey(const Key& a, const Key& b) { return a.root == b.root && IEquals(a.subkey, b.subkey); }

bool IsBelow(const Key& child, const Key& parent) {
  return child.root == parent.root && child.subkey.size() > parent.subkey.size() &&
         (parent.subkey.empty() ||
          (child.subkey[parent.subkey.size()] == '\\' && IStartsWith(child.subkey, parent.subkey)));
}

// ---- quoting ---------------------------------------------------------------

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool NeedsQuotes(std::string_view s) {
  if (s.empty()) return false;
  if (IsBlank(s.front()) || IsBlank(s.back()) || s.front() == '"') return true;
  for (char c : s)
    if (IsControl(c)) return true;
  return false;
}

bool NameNeedsQuotes(std::string_view s) {
  return s.empty() || NeedsQuotes(s) || s.find('=') != std::string_view::npos || s.front() == ';' || s.front() == '#' ||
         s.front() == '[';
}

std::string Quote(std::string_view s) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (IsControl(c)) {
          const auto byte = static_cast<unsigned char>(c);
          out += "\\x";
          out += hex[byte >> 4];
          out += hex[byte & 0x0F];
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted text that starts at s[0]; `end` is set just past its
// closing quote. nullopt when it is not well formed.
std::optional<std::string> Unquote(std::string_view s, std::size_t& end) {
  if (s.empty() || s[0] != '"') return std::nullopt;
  std::string out;
  for (std::size_t i = 1; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') {
      end = i + 1;
      return out;
    }
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i == s.size()) return std::nullopt;
    switch (s[i]) {
      case '\\': out += '\\'; break;
      case '"': out += '"'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'x': {
        if (i + 2 >= s.size()) return std::nullopt;
        const int hi = HexDigit(s[i + 1]);
        const int lo = HexDigit(s[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      default: return std::nullopt;
    }
  }
  return std::nullopt;
}

// A whole field: quoted when it is well formed and nothing follows the
// closing quote; otherwise taken as it stands, as a hand edit meant it.
std::string ReadField(std::string_view s) {
  std::size_t end = 0;
  if (auto text = Unquote(s, end); text && end == s.size()) return *text;
  return std::string(s);
}

std::string WriteField(std::string_view s) { return NeedsQuotes(s) ? Quote(s) : std::string(s); }
std::string WriteName(std::string_view s) { return NameNeedsQuotes(s) ? Quote(s) : std::string(s); }

// ---- sections --------------------------------------------------------------

std::optional<Key> KeyOfFullPath(std::string_view text) {
  for (const auto& [name, handle] : kRootKeys) {
    if (!IStartsWith(text, name)) continue;
    if (text.size() == name.size()) return Key{handle, {}};
    if (text[name.size()] == '\\') return Key{handle, std::string(text.substr(name.size() + 1))};
  }
  return std::nullopt;
}

std::optional<Key> KeyOfSection(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if (auto key = KeyOfFullPath(text)) return key;
  return Key{HKEY_LOCAL_MACHINE, std::string(kProgramKey) + std::string(text)};
}

std::optional<std::string> SectionOfKey(const Key& key) {
  if (key.root == HKEY_LOCAL_MACHINE && key.subkey.size() > kProgramKey.size() &&
      IStartsWith(key.subkey, kProgramKey)) {
    std::string section = key.subkey.substr(kProgramKey.size());
    if (!KeyOfFullPath(section)) return section;
  }
  const auto root = RootName(key.root);
  if (!root) return std::nullopt;
  return key.subkey.empty() ? std::string(*root) : std::string(*root) + "\\" + key.subkey;
}

// ---- the document ----------------------------------------------------------

struct Line {
  enum class Kind { Other, Header, Entry };
  std::string raw;  // as it stands in the file, without its LF
  Kind kind = Kind::Other;
  std::optional<Key> key;  // the key a header opens, or an entry's section
  std::string name;
  std::string value;
};

struct Document {
  bool bom = false;
  bool crlf = false;  // a file edited elsewhere with CR LF keeps them on new lines
  std::vector<Line> lines;
};

Line ParseLine(std::string raw, const std::optional<Key>& section) {
  Line line;
  line.raw = std::move(raw);
  std::string_view text = line.raw;
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  text = Trim(text);
  if (text.empty() || text.front() == ';' || text.front() == '#') return line;
  if (text.front() == '[' && text.back() == ']' && text.size() >= 2) {
    line.kind = Line::Kind::Header;
    line.key = KeyOfSection(ReadField(Trim(text.substr(1, text.size() - 2))));
    return line;
  }
  std::size_t eq = 0;
  if (text.front() == '"') {
    std::size_t end = 0;
    auto name = Unquote(text, end);
    if (!name) return line;
    const std::string_view rest = Trim(text.substr(end));
    if (rest.empty() || rest.front() != '=') return line;
    line.name = std::move(*name);
    eq = text.size() - rest.size();
  } else {
    eq = text.find('=');
    if (eq == std::string_view::npos) return line;
    line.name = std::string(Trim(text.substr(0, eq)));
  }
  line.kind = Line::Kind::Entry;
  line.key = section;
  line.value = ReadField(Trim(text.substr(eq + 1)));
  return line;
}

Document Parse(std::string_view bytes) {
  Document doc;
  if (bytes.substr(0, kBom.size()) == kBom) {
    doc.bom = true;
    bytes.remove_prefix(kBom.size());
  }
  std::optional<Key> section;
  while (!bytes.empty()) {
    const auto lf = bytes.find('\n');
    const std::string_view raw = bytes.substr(0, lf);
    bytes.remove_prefix(lf == std::string_view::npos ? bytes.size() : lf + 1);
    if (doc.lines.empty()) doc.crlf = !raw.empty() && raw.back() == '\r';
    doc.lines.push_back(ParseLine(std::string(raw), section));
    if (doc.lines.back().kind == Line::Kind::Header) section = doc.lines.back().key;
  }
  return doc;
}

Line NewLine(const Document& doc, std::string text, const std::optional<Key>& key) {
  if (doc.crlf) text += '\r';
  return ParseLine(std::move(text), key);
}

std::string Render(const Document& doc) {
  std::string out = doc.bom ? std::string(kBom) : std::string();
  for (const auto& line : doc.lines) out += line.raw + "\n";
  return out;
}

bool OpensKey(const Line& line, const Key& key) {
  return line.kind == Line::Kind::Header && line.key && SameKey(*line.key, key);
}

bool HasKey(const Document& doc, const Key& key) {
  if (key.subkey.empty() && RootName(key.root)) return true;  // roots always exist
  for (const auto& line : doc.lines)
    if (line.kind == Line::Kind::Header && line.key && (SameKey(*line.key, key) || IsBelow(*line.key, key)))
      return true;
  return false;
}

// Later lines win, as a hand edit that repeats a name would expect.
std::optional<std::size_t> FindEntry(const Document& doc, const Key& key, const std::string& name) {
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < doc.lines.size(); ++i) {
    const auto& line = doc.lines[i];
    if (line.kind == Line::Kind::Entry && line.key && SameKey(*line.key, key) && IEquals(line.name, name)) found = i;
  }
  return found;
}

std::string HeaderLine(const std::string& section) {
  return "[" + (NeedsQuotes(section) ? Quote(section) : section) + "]";
}

bool IsBlankLine(const Line& line) {
  std::string_view text = line.raw;
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  return Trim(text).empty();
}

// Appends a header for the key at the end; false for a key the file cannot name.
bool AppendSection(Document& doc, const Key& key) {
  const auto section = SectionOfKey(key);
  if (!section) return false;
  if (!doc.lines.empty() && !IsBlankLine(doc.lines.back())) doc.lines.push_back(NewLine(doc, "", {}));
  doc.lines.push_back(NewLine(doc, HeaderLine(*section), {}));
  return true;
}

// Where a new entry of the key goes: after the last entry (or the header) of
// the key's last section, so comments introducing the next section stay with it.
std::optional<std::size_t> InsertionPoint(const Document& doc, const Key& key) {
  std::optional<std::size_t> at;
  bool inside = false;
  for (std::size_t i = 0; i < doc.lines.size(); ++i) {
    const auto& line = doc.lines[i];
    if (line.kind == Line::Kind::Header) inside = OpensKey(line, key);
    if (inside && line.kind != Line::Kind::Other) at = i + 1;
  }
  return at;
}

enum class Applied { Unchanged, Changed, Refused };

Applied SetEntry(Document& doc, const Key& key, const std::string& name, const std::string& value) {
  if (const auto at = FindEntry(doc, key, name)) {
    Line& line = doc.lines[*at];
    if (line.value == value) return Applied::Unchanged;
    // The spelling of the name already in the file stays.
    line = NewLine(doc, WriteName(line.name) + "=" + WriteField(value), key);
    return Applied::Changed;
  }
  auto at = InsertionPoint(doc, key);
  if (!at) {
    if (!AppendSection(doc, key)) return Applied::Refused;
    at = doc.lines.size();
  }
  doc.lines.insert(doc.lines.begin() + static_cast<std::ptrdiff_t>(*at),
                   NewLine(doc, WriteName(name) + "=" + WriteField(value), key));
  return Applied::Changed;
}

// The key made when missing and every value stored; nullopt for a key the
// file cannot name, otherwise whether anything changed.
std::optional<bool> ApplyValues(Document& doc, const Key& key, const SettingValues& values) {
  bool changed = false;
  if (!HasKey(doc, key)) {
    if (!AppendSection(doc, key)) return std::nullopt;
    changed = true;
  }
  for (const auto& [name, value] : values) {
    const Applied applied = SetEntry(doc, key, name, value);
    if (applied == Applied::Refused) return std::nullopt;
    changed = changed || applied == Applied::Changed;
  }
  return changed;
}

}  // namespace

IniSettings::IniSettings() : IniSettings(DefaultPath()) {}

IniSettings::IniSettings(fs::path file) : file_(std::move(file)) {}

int IniSettings::RemoveInterruptedWrites() const { return file_.empty() ? 0 : RemoveStaleTemporaries(file_); }

fs::path IniSettings::DefaultPath() {
  fs::path config;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && fs::path(xdg).is_absolute()) {
    config = xdg;
  } else {
    fs::path home;
    if (const char* env = std::getenv("HOME"); env && *env) {
      home = env;
    } else if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir && *user->pw_dir) {
      home = user->pw_dir;
    }
    if (home.empty()) return {};
    config = home / ".config";
  }
  return config / "Quillmoor" / "Linkshelf.conf";
}

namespace {

// A missing file is an empty store; one that cannot be read is no store at
// all, so nothing is written over it.
std::optional<Document> Load(const fs::path& file, std::string* error = nullptr) {
  if (file.empty()) {
    if (error) *error = "no home folder was found to keep it in";
    return std::nullopt;
  }
  auto read = ReadWholeFile(file);
  if (read.status == ReadStatus::Failed) {
    if (error) *error = "it cannot be read: " + read.error + "; it was left as it was";
    return std::nullopt;
  }
  return Parse(read.bytes);
}

FileResult Store(const fs::path& file, const Document& doc) {
  std::error_code ec;
  if (file.has_parent_path() && !fs::is_directory(file.parent_path(), ec)) {
    fs::create_directories(file.parent_path(), ec);
    if (ec) return {false, "its folder cannot be created: " + ec.message(), false};
  }
  return WriteFileAtomically(file, Render(doc));
}

ActionResult Failure(const fs::path& file, const std::string& reason) {
  return {false, "Linkshelf could not save its settings" + (file.empty() ? std::string() : " to " + file.string()) +
                     ": " + reason + "."};
}

}  // namespace

bool IniSettings::KeyExists(std::uint32_t root, const std::string& subkey) {
  const auto doc = Load(file_);
  return doc && HasKey(*doc, {root, subkey});
}

std::optional<std::string> IniSettings::QueryValue(std::uint32_t root, const std::string& subkey,
                                                   const std::string& name) {
  const auto doc = Load(file_);
  if (!doc) return std::nullopt;
  const auto at = FindEntry(*doc, {root, subkey}, name);
  if (!at) return std::nullopt;
  return doc->lines[*at].value;
}

bool IniSettings::SetValue(std::uint32_t root, const std::string& subkey, const std::string& name,
                           const std::string& value) {
  auto doc = Load(file_);
  const Key key{root, subkey};
  if (!doc || !HasKey(*doc, key)) return false;
  switch (SetEntry(*doc, key, name, value)) {
    case Applied::Unchanged: return true;
    case Applied::Refused: return false;
    case Applied::Changed: break;
  }
  return Store(file_, *doc).ok;
}

ActionResult IniSettings::SetValues(std::uint32_t root, const std::string& subkey, const SettingValues& values) {
  std::string error;
  auto doc = Load(file_, &error);
  if (!doc) return Failure(file_, error);
  const auto changed = ApplyValues(*doc, {root, subkey}, values);
  if (!changed) return Failure(file_, "the settings key cannot be named in the file");
  if (!*changed) return {};
  if (auto stored = Store(file_, *doc); !stored) return Failure(file_, stored.error);
  return {};
}

void IniSettings::CreateKey(std::uint32_t root, const std::string& subkey) {
  auto doc = Load(file_);
  const Key key{root, subkey};
  if (!doc || HasKey(*doc, key)) return;
  if (AppendSection(*doc, key)) Store(file_, *doc);
}

namespace ini_text {

bool KeyExists(std::string_view text, std::uint32_t root, const std::string& subkey) {
  return HasKey(Parse(text), {root, subkey});
}

std::optional<std::string> Query(std::string_view text, std::uint32_t root, const std::string& subkey,
                                 const std::string& name) {
  const Document doc = Parse(text);
  const auto at = FindEntry(doc, {root, subkey}, name);
  if (!at) return std::nullopt;
  return doc.lines[*at].value;
}

std::optional<std::string> Store(std::string_view text, std::uint32_t root, const std::string& subkey,
                                 const SettingValues& values) {
  Document doc = Parse(text);
  if (!ApplyValues(doc, {root, subkey}, values)) return std::nullopt;
  return Render(doc);
}

}  // namespace ini_text

}  // namespace linkshelf
