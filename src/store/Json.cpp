/*
 * Prepares text for the JSON parser and turns its error codes into words for the user. The repair
 * walks the raw text once, tracking whether it stands inside a string, and decodes the escapes
 * there to find surrogates without a partner. It overwrites in place at equal length, so offsets
 * into the text stay right.
 */
#include "store/Json.h"

namespace linkshelf::json {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code unit of a "\uXXXX" escape starting at `at`, or -1.
long EscapedUnit(const std::string& text, std::size_t at) {
  // The length test comes first, so the look-ahead for a second escape may start at or past the
  // end; -1 then counts as neither high nor low.
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
  long unit = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    const int digit = HexValue(text[i]);
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

bool IsHigh(long unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLow(long unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

void Pad(std::string& text) {
  // Size stays the same, but a reallocation invalidates views into the text.
  if (text.capacity() - text.size() < kPadding) text.reserve(text.size() + kPadding);
}

void RepairLoneSurrogates(std::string& text) {
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!inString) {
      inString = c == '"';
      continue;
    }
    if (c == '"') {
      inString = false;
      continue;
    }
    if (c != '\\') continue;
    const long unit = EscapedUnit(text, i);
    if (unit < 0) {
      // Otherwise an escaped quote would end the string, and the second backslash of a pair would
      // start an escape.
      ++i;  // a one-character escape: skip what it escapes
      continue;
    }
    if (IsHigh(unit) && IsLow(EscapedUnit(text, i + 6))) {
      // With the loop's own step, twelve characters: both escapes.
      i += 11;  // a proper pair
      continue;
    }
    if (IsHigh(unit) || IsLow(unit)) text.replace(i + 2, 4, "fffd");
    i += 5;
  }
}

std::string Why(simdjson::error_code error, std::size_t maxDepth) {
  using namespace simdjson;
  switch (error) {
    case DEPTH_ERROR: return "it is nested more than " + std::to_string(maxDepth) + " levels deep";
    case MEMALLOC: return "there is not enough memory to read it";
    case CAPACITY: return "it is too large to read";
    case EMPTY:
    case INCOMPLETE_ARRAY_OR_OBJECT: return "unexpected end of input";
    case UNCLOSED_STRING: return "unexpected end of input: a text is not closed";
    case UTF8_ERROR: return "ill-formed UTF-8";
    case UNESCAPED_CHARS: return "a control character stands unescaped in a text";
    case STRING_ERROR: return "syntax error: a text holds an escape that is not one";
    case NUMBER_ERROR:
    case NUMBER_OUT_OF_RANGE: return "syntax error: a number that cannot be read";
    case T_ATOM_ERROR:
    case F_ATOM_ERROR:
    case N_ATOM_ERROR: return "syntax error: a word other than true, false and null";
    default: return "syntax error";
  }
}

}  // namespace linkshelf::json
