#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "store/TextEncoding.h"

// Byte-level text encodings the exchange readers meet in files written by
// other programs. The output is always UTF-8.
//
// The checks and conversions the data file needs too are the store's
// (TextEncoding), named here as well so the readers spell them one way.
namespace linkshelf::charset {

using linkshelf::AppendUtf8;
using linkshelf::DecodeWindows1252ToUtf8;
using linkshelf::EncodeUtf8ToWindows1252;
using linkshelf::FitsWindows1252;
using linkshelf::IsValidUtf8;
// A byte's character in Windows-1252 is also how browsers read the numeric
// references &#128; to &#159;.
using linkshelf::Windows1252CodePoint;

// Length of the well-formed UTF-8 sequence that starts at `at` (1 to 4), or 0
// when the bytes there are not one: a stray continuation byte, a truncated
// sequence, an overlong form, an encoded surrogate or a code point above
// U+10FFFF.
std::size_t Utf8SequenceLength(std::string_view bytes, std::size_t at);

// `bytes` as UTF-8 with every byte that does not start a well-formed sequence
// replaced by U+FFFD, so the result is always valid.
std::string SanitizeUtf8(std::string_view bytes);

inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

}  // namespace linkshelf::charset
