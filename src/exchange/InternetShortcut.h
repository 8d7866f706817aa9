#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "store/TextEncoding.h"

// Internet shortcut files (".url", an INI text) and freedesktop link files
// (".desktop" with Type=Link): reading the address out of one, and writing
// one. Every text handed out is UTF-8.
namespace linkshelf {

// The file's bytes as UTF-8 text: UTF-16 LE or BE when a byte-order mark says
// so (or, without one, when the text opens with "[" as a UTF-16 unit), UTF-8
// with or without its mark, and anything that is not valid UTF-8
// taken for Windows-1252, the code page Windows wrote such files in, decoded
// as the data file's text is (every byte kept). A UTF-16 unit that cannot be
// decoded becomes U+FFFD.
std::string DecodeShortcutText(std::string_view bytes);

// Bytes that are valid UTF-8 as they stand, anything else as Windows-1252: for
// file and folder names, which Linux keeps as bytes in no fixed encoding.
std::string BytesToUtf8(std::string_view bytes);

// What one shortcut file gives. `address` is empty when the file gives none,
// and `problem` then says why, in words for the user.
struct ShortcutContent {
  std::string address;
  std::string name;  // a link file's Name=; empty for an Internet shortcut, which is named by its file
  std::string problem;
  bool ok() const { return !address.empty(); }
};

// The URL key of the [InternetShortcut] section. Section and key names in any
// letter case, blanks around "=" and around the value allowed, ";" comments
// passed over. Only that section counts: a BASEURL of [DEFAULT] or the URL of
// [InternetShortcut.W] is never the address. When the section occurs more
// than once, the first URL in any of them wins, as one file is one bookmark.
ShortcutContent ReadInternetShortcut(std::string_view bytes);

// The URL key (or the expandable URL[$e]) of the [Desktop Entry] group of a
// link file, with Type=Link; Name= as its name. The value escapes \s \n \t
// \r \\ are decoded. A launcher of a program (Type=Application) is no link.
ShortcutContent ReadDesktopLink(std::string_view bytes);

// The address alone, for callers that need nothing else.
std::optional<std::string> InternetShortcutAddress(std::string_view bytes);

// The two-line shortcut file for an address: "[InternetShortcut]" CR LF
// "URL=" address CR LF, in UTF-8 (an address that starts and ends with a
// double quote is quoted once more, as readers strip one pair). None when the address is empty or holds a
// control character: a line break would end the URL line and add keys of the
// writer's choosing to the file.
std::optional<std::string> WriteInternetShortcut(std::string_view address);

// True when the UTF-8 text holds a control character: C0, DEL or C1 (a
// shortcut's undefined Windows-1252 bytes decode to C1 characters, so an
// address holding one is refused, never stored with a stand-in).
bool HasControlCharacter(std::string_view text);
// A blank for each control character HasControlCharacter finds, blanks and
// tabs at either end dropped: control characters in a name would break the
// one-line record it ends up in, or hide in it unseen.
std::string BlankControls(std::string_view text);

}  // namespace linkshelf
