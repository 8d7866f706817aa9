/*
 * Copies a settings text line by line, leaving out the sections named after the file type's
 * registry keys or their subkeys. A header line decides whether dropping is on, and the lines
 * after it follow that choice until the next header. Kept lines are copied with their own line
 * ends, so a text without such sections comes back unchanged.
 */
#include "desktop/LegacyFileTypeKeys.h"

#include <array>
#include <optional>

#include "store/Text.h"

namespace linkshelf {

namespace {

constexpr std::array<std::string_view, 4> kKeys{
    "HKEY_CLASSES_ROOT\\.bkm",
    "HKEY_CLASSES_ROOT\\Linkshelf.File",
    "HKEY_LOCAL_MACHINE\\Software\\Classes\\.bkm",
    "HKEY_LOCAL_MACHINE\\Software\\Classes\\Linkshelf.File",
};

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// A carriage return is cut from the end only, so that a header in a CRLF text still ends in "]".
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The section name of a header line, unquoted; nullopt for any other line.
std::optional<std::string> HeaderName(std::string_view line) {
  line = TrimBlanks(line);
  if (line.size() < 2 || line.front() == ';' || line.front() == '#' || line.front() != '[' || line.back() != ']')
    return std::nullopt;
  std::string_view inner = TrimBlanks(line.substr(1, line.size() - 2));
  if (inner.size() < 2 || inner.front() != '"' || inner.back() != '"') return std::string(inner);
  // A quoted name: only \\ and \" can occur in the names looked for here.
  std::string name;
  inner = inner.substr(1, inner.size() - 2);
  for (std::size_t i = 0; i < inner.size(); ++i) {
    if (inner[i] == '\\' && i + 1 < inner.size()) ++i;
    name += inner[i];
  }
  return name;
}

}  // namespace

bool IsFileTypeKeySection(std::string_view sectionName) {
  for (std::string_view key : kKeys) {
    if (sectionName.size() < key.size() || !IStartsWith(sectionName, key)) continue;
    // The match must end at a whole key part: ".bkm" and ".bkm\Shell" count, ".bkmx" does not.
    if (sectionName.size() == key.size() || sectionName[key.size()] == '\\') return true;
  }
  return false;
}

SectionCleanup RemoveFileTypeKeySections(std::string_view settingsText) {
  SectionCleanup out;
  out.text.reserve(settingsText.size());
  bool dropping = false;
  std::size_t start = 0;
  while (start < settingsText.size()) {
    const std::size_t newline = settingsText.find('\n', start);
    // The newline belongs to its line, so both are kept or dropped together; a last line without
    // one runs to the end of the text.
    const std::size_t end = newline == std::string_view::npos ? settingsText.size() : newline + 1;
    const std::string_view line = settingsText.substr(start, end - start);
    std::string_view bare = line;
    if (!bare.empty() && bare.back() == '\n') bare.remove_suffix(1);
    // A byte order mark would hide the "[" of a header on the first line, so it is taken off
    // before HeaderName looks.
    if (start == 0 && bare.substr(0, kBom.size()) == kBom) {
      bare.remove_prefix(kBom.size());
      out.text += kBom;  // the mark stays even when its line goes
      if (const auto name = HeaderName(bare)) dropping = IsFileTypeKeySection(*name);
      if (dropping) {
        out.changed = true;
      } else {
        out.text += line.substr(kBom.size());
      }
      start = end;
      continue;
    }
    // Lines that are no header leave the flag alone. It starts out false, so anything ahead of the
    // first header is kept.
    if (const auto name = HeaderName(bare)) dropping = IsFileTypeKeySection(*name);
    if (dropping) {
      out.changed = true;
    } else {
      out.text += line;
    }
    start = end;
  }
  return out;
}

}  // namespace linkshelf
