/*
 * Reads an address, and for link files a name, out of shortcut bytes, and writes the file for an
 * address. Both readers first turn the bytes into UTF-8, then walk the text line by line, and a
 * flag set by the last section header decides whether a key counts. The parsed lines are views
 * into that decoded text, so it must outlive the walk. What was found leaves through Accepted,
 * which turns down control characters, or through Refused with the reason.
 */
#include "exchange/InternetShortcut.h"

#include "store/Text.h"
#include "store/TextEncoding.h"

namespace linkshelf {

namespace {

// The length of the control character at `at` in UTF-8 text: 1 for C0 and
// DEL, 2 for C1 (U+0080 to U+009F, which the five bytes Windows-1252 leaves
// undefined decode to), 0 for anything else.
std::size_t ControlLength(std::string_view text, std::size_t at) {
  // Plain char may be signed, and a byte above 0x7F would then be negative and pass as less than
  // 0x20.
  const auto c = static_cast<unsigned char>(text[at]);
  if (c < 0x20 || c == 0x7F) return 1;
  // C2 85 (U+0085) gives 2, while C2 A0, the no-break space, lies just past the range and gives 0.
  if (c == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) < 0xA0 &&
      static_cast<unsigned char>(text[at + 1]) >= 0x80)
    return 2;
  return 0;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// CR LF, a lone LF and a lone CR each end a line: these files come from
// Windows, from Unix tools and from old Macs alike.
template <class Visit>
void ForEachIniLine(std::string_view text, Visit&& visit) {
  // Empty lines are visited too, and a last line needs no line end. In "a\r\nb" the CR ends the
  // line at 1, the LF at 2 is skipped and the next line starts at 3. The visitor cannot stop the
  // walk.
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    visit(text.substr(start, end - start));
    start = end + 1;
    if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
}

// A line of an INI text, seen as a section header, a key, or neither.
struct IniLine {
  enum class Kind { Other, Section, Key } kind = Kind::Other;
  std::string_view section;
  std::string_view key;
  std::string_view value;
};

IniLine ParseIniLine(std::string_view raw) {
  IniLine line;
  const std::string_view text = Trim(raw);
  if (text.empty() || text.front() == ';' || text.front() == '#') return line;
  if (text.front() == '[') {
    // The last bracket closes the header, so "[a]b]" names "a]b", and text after it is ignored. It
    // is at least 1, as position 0 holds '[', so close - 1 cannot wrap.
    const std::size_t close = text.rfind(']');
    if (close == std::string_view::npos) return line;
    line.kind = IniLine::Kind::Section;
    line.section = Trim(text.substr(1, close - 1));
    return line;
  }
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return line;
  line.kind = IniLine::Kind::Key;
  line.key = Trim(text.substr(0, equals));
  line.value = Trim(text.substr(equals + 1));
  return line;
}

std::string_view Unquote(std::string_view value) {
  // Without the size test a lone quote would count as both ends of a pair. One pair is stripped,
  // no more.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') return value.substr(1, value.size() - 2);
  return value;
}

std::string DesktopUnescape(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept.
    if (value[i] != '\\' || i + 1 == value.size()) {
      out.push_back(value[i]);
      continue;
    }
    switch (value[++i]) {
      case 's': out.push_back(' '); break;
      case 'n': out.push_back('\n'); break;
      case 't': out.push_back('\t'); break;
      case 'r': out.push_back('\r'); break;
      case '\\': out.push_back('\\'); break;
      // An unknown escape keeps its backslash, so "\q" comes out unchanged.
      default: out.push_back('\\'); out.push_back(value[i]);
    }
  }
  return out;
}

ShortcutContent Refused(std::string problem) {
  ShortcutContent content;
  content.problem = std::move(problem);
  return content;
}

ShortcutContent Accepted(std::string address, std::string name = {}) {
  // Tested on the decoded address, so a line break spelled "\n" in a link file is caught as well
  // as a raw control byte.
  if (HasControlCharacter(address)) return Refused("its address holds control characters");
  ShortcutContent content;
  content.address = std::move(address);
  content.name = std::move(name);
  return content;
}

}  // namespace

std::string BlankControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    // A two-byte control gives one blank, not two. Trimming comes last, so blanks made from
    // controls at the ends go too.
    const std::size_t control = ControlLength(text, i);
    out += control ? ' ' : text[i];
    i += control ? control : 1;
  }
  return std::string(Trim(out));
}

bool HasControlCharacter(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (ControlLength(text, i)) return true;
  return false;
}

std::string DecodeShortcutText(std::string_view bytes) {
  const auto starts = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
  if (starts("\xFF\xFE")) return DecodeUtf16ToUtf8(bytes.substr(2), false);
  if (starts("\xFE\xFF")) return DecodeUtf16ToUtf8(bytes.substr(2), true);
  // Without a mark, a file that opens with "[" as a UTF-16 unit is UTF-16:
  // no INI text in a byte encoding starts with a NUL next to its bracket.
  if (starts(std::string_view("[\0", 2))) return DecodeUtf16ToUtf8(bytes, false);
  // The length is given because a view made from the bare literal would end at its NUL, and an
  // empty mark matches every file. Both tests must precede the UTF-8 one, as NUL is valid UTF-8.
  if (starts(std::string_view("\0[", 2))) return DecodeUtf16ToUtf8(bytes, true);
  if (starts("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return DecodeWindows1252ToUtf8(bytes);
}

std::string BytesToUtf8(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return DecodeWindows1252ToUtf8(bytes);
}

ShortcutContent ReadInternetShortcut(std::string_view bytes) {
  const std::string text = DecodeShortcutText(bytes);
  bool inSection = false;
  bool sawSection = false;
  std::optional<std::string> address;
  ForEachIniLine(text, [&](std::string_view raw) {
    // The walk runs on to the end of the text, so later lines are passed over here once an address
    // is found.
    if (address) return;
    const IniLine line = ParseIniLine(raw);
    if (line.kind == IniLine::Kind::Section) {
      inSection = IEquals(line.section, "InternetShortcut");
      sawSection = sawSection || inSection;
    } else if (line.kind == IniLine::Kind::Key && inSection && IEquals(line.key, "URL")) {
      // The second trim drops blanks inside the quotes. An empty value is not taken, so a later
      // URL key can still give the address.
      const std::string_view value = Trim(Unquote(line.value));
      if (!value.empty()) address = std::string(value);
    }
  });
  if (address) return Accepted(std::move(*address));
  return Refused(sawSection ? "it holds no address" : "it has no [InternetShortcut] section");
}

ShortcutContent ReadDesktopLink(std::string_view bytes) {
  const std::string text = DecodeShortcutText(bytes);
  bool inGroup = false;
  bool sawGroup = false;
  std::string type;
  std::optional<std::string> address;
  std::optional<std::string> name;
  ForEachIniLine(text, [&](std::string_view raw) {
    const IniLine line = ParseIniLine(raw);
    if (line.kind == IniLine::Kind::Section) {
      inGroup = IEquals(line.section, "Desktop Entry");
      sawGroup = sawGroup || inGroup;
      return;
    }
    if (line.kind != IniLine::Kind::Key || !inGroup) return;
    // The first of a key wins; localised names (Name[de]) are other keys.
    if (IEquals(line.key, "Type") && type.empty()) {
      // An empty Type= leaves this empty, so a later one can fill it; an empty Name=, by contrast,
      // counts as the first.
      type = std::string(line.value);
    } else if ((IEquals(line.key, "URL") || IEquals(line.key, "URL[$e]")) && !address) {
      if (!line.value.empty()) address = DesktopUnescape(line.value);
    } else if (IEquals(line.key, "Name") && !name) {
      name = DesktopUnescape(line.value);
    }
  });
  if (!sawGroup) return Refused("it has no [Desktop Entry] group");
  // Judged only after the walk, since Type may stand below URL in the group.
  if (!IEquals(type, "Link"))
    return Refused(type.empty() ? "it is not a link" : "it is not a link (Type=" + type + ")");
  if (!address) return Refused("it holds no address");
  // Decoded escapes can put line breaks and tabs into the name, so they are blanked here.
  return Accepted(std::move(*address), name ? BlankControls(*name) : std::string());
}

std::optional<std::string> InternetShortcutAddress(std::string_view bytes) {
  ShortcutContent content = ReadInternetShortcut(bytes);
  if (!content.ok()) return std::nullopt;
  return std::move(content.address);
}

std::optional<std::string> WriteInternetShortcut(std::string_view address) {
  if (address.empty() || HasControlCharacter(address)) return std::nullopt;
  std::string out;
  // 18 for the header, 4 for "URL=", 2 for each of the two line ends and 2 for the quotes make 28.
  out.reserve(address.size() + 28);
  // Unquote shortens only a text with a quote at both ends, which is just the case where a reader
  // would strip a pair belonging to the address.
  const bool quoted = Unquote(address).size() != address.size();
  out += "[InternetShortcut]\r\nURL=";
  if (quoted) out += '"';
  out += address;
  if (quoted) out += '"';
  out += "\r\n";
  return out;
}

}  // namespace linkshelf
