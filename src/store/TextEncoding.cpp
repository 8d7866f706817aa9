/*
 * Tells UTF-8 from Windows-1252 and converts text between UTF-8, Windows-1252 and UTF-16.
 * DecodeOne is the strict reader beneath both validation and encoding, and AppendUtf8 is the
 * writer that both decoders share. SkipAscii lets the checks pass quickly over plain text. Failure
 * differs by direction: decoding to UTF-8 puts U+FFFD where UTF-16 is broken, while encoding to
 * Windows-1252 gives up on the whole text at the first character that has no byte.
 */
#include "store/TextEncoding.h"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace linkshelf {

namespace {

// The characters of bytes 80..9F; the rest of the code page is Latin-1.
constexpr std::array<char32_t, 32> kHigh = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The length of the well-formed sequence at `at` and its code point; 0 when
// the bytes there are not one.
std::size_t DecodeOne(std::string_view s, std::size_t at, char32_t& c) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b0 = byte(at);
  if (b0 < 0x80) {
    c = b0;
    return 1;
  }
  std::size_t length = 0;
  char32_t min = 0;
  // C0 and C1 could begin only overlong forms, and F5 upward would pass 10FFFF, so neither range
  // is accepted as a lead byte.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, c = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, c = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, c = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // Must come before the loop, which reads the continuation bytes without a bounds check of its
  // own.
  if (at + length > s.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char b = byte(at + i);
    if ((b & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes 2, 0x82, 0x20AC.
    c = (c << 6) | (b & 0x3F);
  }
  // The lead byte alone cannot rule these out: E0 80 80 has the right shape but decodes to 0,
  // below min, and ED A0 80 decodes to the surrogate D800. On a 0 result c may hold a partial
  // value, so callers must test the length first.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

// Returns the position of the first byte of 0x80 or more at or after `from`, or the size when
// there is none. The steps shrink from wide blocks to single bytes. A wide loop that meets a high
// bit stops at the start of its block, and the last loop finds the exact byte.
std::size_t SkipAscii(std::string_view bytes, std::size_t from) {
  const char* const data = bytes.data();
  const std::size_t size = bytes.size();
  std::size_t i = from;
#if defined(__SSE2__)
  // 64 bytes a step: one test of the high bits of four blocks; the
  // 32-byte step after it finds the block a high bit is in.
  const auto load = [data](std::size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at)); };
  for (; i + 64 <= size; i += 64) {
    const __m128i any = _mm_or_si128(_mm_or_si128(load(i), load(i + 16)), _mm_or_si128(load(i + 32), load(i + 48)));
    if (_mm_movemask_epi8(any) != 0) break;
  }
  for (; i + 32 <= size; i += 32) {
    if (_mm_movemask_epi8(_mm_or_si128(load(i), load(i + 16))) != 0) break;
  }
#endif
  // memcpy allows a load from an unaligned position, and the mask tests the top bit of all eight
  // bytes at once, so byte order does not matter.
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, data + i, 8);
    if (word & 0x8080808080808080ULL) break;
  }
  while (i < size && static_cast<unsigned char>(data[i]) < 0x80) ++i;
  return i;
}

// Alternates between skipping ASCII runs and decoding one sequence, stopping at the first
// malformed one. Empty text is valid.
bool IsValidUtf8(std::string_view bytes) {
  const std::size_t size = bytes.size();
  std::size_t at = SkipAscii(bytes, 0);
  while (at < size) {
    char32_t c;
    const std::size_t length = DecodeOne(bytes, at, c);
    if (length == 0) return false;
    at += length;
    if (c >= 0x80) at = SkipAscii(bytes, at);
  }
  return true;
}

// Pure ASCII and empty input report Utf8. Windows1252 is the fallback, chosen as soon as one
// sequence is malformed, such as a lone E9 before a space.
FileEncoding DetectEncoding(std::string_view bytes) {
  return IsValidUtf8(bytes) ? FileEncoding::Utf8 : FileEncoding::Windows1252;
}

char32_t Windows1252CodePoint(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : static_cast<char32_t>(byte);
}

std::string DecodeWindows1252ToUtf8(std::string_view bytes) {
  std::string out;
  // High bytes grow to two or three bytes; the extra eighth is room for some of them, and the
  // string still grows if it needs more.
  out.reserve(bytes.size() + bytes.size() / 8);
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      out += ch;
    } else {
      AppendUtf8(out, b < 0xA0 ? kHigh[b - 0x80] : static_cast<char32_t>(b));
    }
  }
  return out;
}

namespace {

// The code page's byte for a code point, or -1 when it has none.
int Windows1252Byte(char32_t c) {
  // Code points 80..9F are left to the table, since most of those bytes stand for other
  // characters. U+20AC is found at index 0 and gives byte 0x80; U+0081 maps to itself; U+0080 is
  // not in the table and gives -1.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  for (std::size_t i = 0; i < kHigh.size(); ++i)
    if (kHigh[i] == c) return static_cast<int>(0x80 + i);
  return -1;
}

// Calls `put` with each byte of the encoded text; false as soon as a
// character has none.
template <class Put>
bool EncodeEach(std::string_view utf8, Put&& put) {
  std::size_t at = 0;
  while (at < utf8.size()) {
    char32_t c;
    const std::size_t length = DecodeOne(utf8, at, c);
    if (length == 0) return false;
    at += length;
    const int byte = Windows1252Byte(c);
    if (byte < 0) return false;
    put(static_cast<char>(byte));
  }
  return true;
}

}  // namespace

// All or nothing: malformed UTF-8 or a character outside the code page gives nullopt, and the
// bytes gathered so far are dropped.
std::optional<std::string> EncodeUtf8ToWindows1252(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  if (!EncodeEach(utf8, [&out](char byte) { out += byte; })) return std::nullopt;
  return out;
}

bool FitsWindows1252(std::string_view utf8) {
  // ASCII is the common case and always fits.
  const std::size_t first = SkipAscii(utf8, 0);
  // The cut falls on a character boundary because everything before it is ASCII. The empty
  // callback runs the same check as the real encoding without building a string.
  return first == utf8.size() || EncodeEach(utf8.substr(first), [](char) {});
}

void AppendUtf8(std::string& out, char32_t cp) {
  // Replacing surrogates and values past 10FFFF before the length is chosen keeps the output
  // well-formed, so DecodeOne accepts whatever is appended here.
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    // U+20AC splits into 2, 2 and 0x2C, giving E2 82 AC.
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Reads two bytes at a time in the given order. A byte order mark is not treated specially: U+FEFF
// is converted like other characters.
std::string DecodeUtf16ToUtf8(std::string_view bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size());
  const auto unit = [&](std::size_t i) -> char32_t {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? static_cast<char32_t>((a << 8) | b) : static_cast<char32_t>((b << 8) | a);
  };
  std::size_t i = 0;
  while (i + 1 < bytes.size()) {
    const char32_t u = unit(i);
    i += 2;
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 < bytes.size()) {
        const char32_t low = unit(i);
        // A unit that is not a low surrogate is not consumed, so the next turn reads it again as a
        // character of its own and only the unpaired high surrogate is replaced.
        if (low >= 0xDC00 && low <= 0xDFFF) {
          i += 2;
          // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
          AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
          continue;
        }
      }
      AppendUtf8(out, 0xFFFD);
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      AppendUtf8(out, 0xFFFD);
    } else {
      AppendUtf8(out, u);
    }
  }
  if (i < bytes.size()) AppendUtf8(out, 0xFFFD);  // an odd byte at the end
  return out;
}

}  // namespace linkshelf
