#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The data file's character set. The file is UTF-8; a file that is not valid
// UTF-8 (one written on Windows in its ANSI code page) is read as
// Windows-1252. Inside the program all text is UTF-8: a Windows-1252 file is
// decoded when read and encoded again when written, so every byte that was
// shown or picked reaches the file as it came from it, and new text that the
// code page cannot hold is refused with a message, never replaced.
namespace linkshelf {

enum class FileEncoding { Utf8, Windows1252 };

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no
// surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

// The first byte at or after `from` that is not ASCII, or the size. Checking
// a file's encoding is mostly this: every import, merge and rebuild of the
// column checks a whole file.
std::size_t SkipAscii(std::string_view bytes, std::size_t from);

FileEncoding DetectEncoding(std::string_view bytes);

// Every byte to its character in Windows-1252. The five bytes the code page
// leaves undefined (81, 8D, 8F, 90, 9D) become the control characters of
// the same number, as Windows itself reads them, so that encoding the result
// gives back every byte.
std::string DecodeWindows1252ToUtf8(std::string_view bytes);
// The character of one byte, as DecodeWindows1252ToUtf8 reads it.
char32_t Windows1252CodePoint(unsigned char byte);

// The reverse; nullopt when the text holds a character Windows-1252 cannot
// hold, or is not valid UTF-8.
std::optional<std::string> EncodeUtf8ToWindows1252(std::string_view utf8);
// Whether EncodeUtf8ToWindows1252 would give a text, without making it.
bool FitsWindows1252(std::string_view utf8);

// Appends the UTF-8 form of a code point; one that has none (a surrogate,
// above U+10FFFF) becomes U+FFFD.
void AppendUtf8(std::string& out, char32_t codePoint);

// UTF-16 code units (no byte-order mark) as UTF-8; a lone surrogate and an
// odd last byte become U+FFFD.
std::string DecodeUtf16ToUtf8(std::string_view bytes, bool bigEndian);

}  // namespace linkshelf
