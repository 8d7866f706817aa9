#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Character references of HTML text and attribute values, both ways.
namespace linkshelf {

// The code point of a named character reference, without its '&' and ';'
// ("amp", "eacute", "Omega"). Every name of HTML 4 and XML ("apos") is known;
// names are case-sensitive, as in HTML.
std::optional<char32_t> NamedCharacter(std::string_view name);

// Appends `text` to `out` with its character references decoded: named ones
// ("&amp;", needing the ';'), decimal ("&#233;") and hexadecimal ("&#xE9;"),
// the ';' optional after digits as browsers allow. A reference to NUL, to a
// surrogate or beyond U+10FFFF gives U+FFFD; &#128; to &#159; give the
// Windows-1252 characters browsers show for them. An '&' that starts no known
// reference stays as it is, so a raw "?a=1&b=2" in an address survives.
void AppendDecodedEntities(std::string& out, std::string_view text);
std::string DecodeEntities(std::string_view text);

// Whether DecodeEntities would change `text`: most addresses hold raw '&'s
// of their query and no reference, and need no decoded copy.
bool ContainsCharacterReference(std::string_view text);

// Text for an HTML element's content or a double-quoted attribute:
// & < > " as &amp; &lt; &gt; &quot;.
std::string EscapeHtmlText(std::string_view text);
void AppendEscapedHtmlText(std::string& out, std::string_view text);

// An address for a double-quoted HREF: & < > as entities and " as %22, the
// form browsers write and read back as the same address.
std::string EscapeHtmlAddress(std::string_view address);
void AppendEscapedHtmlAddress(std::string& out, std::string_view address);

// The same escapes for a writer that lays out its output before it fills
// it: the size of the escaped text, and the escaped text written at `at`,
// which must have room for that size; returns the end of what was written.
std::size_t EscapedHtmlTextSize(std::string_view text);
std::size_t EscapedHtmlAddressSize(std::string_view address);
char* PutEscapedHtmlText(char* at, std::string_view text);
char* PutEscapedHtmlAddress(char* at, std::string_view address);

}  // namespace linkshelf
