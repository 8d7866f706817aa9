/*
 * Reads a JSON document as a stream of events without building a tree. Read checks the size,
 * repairs the text in place and runs the nlohmann SAX parser with a Guard between it and the
 * caller's handler. The Guard forwards events, stops the parse when nesting goes too deep, and
 * holds the message that Read returns.
 */
#include "desktop/Json.h"

#include <exception>
#include <new>
#include <string_view>

#include "store/FileIO.h"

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
  // The length check also covers a start past the end, so a caller may ask about the place after
  // the last escape and get -1.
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
      ++i;  // a one-character escape: skip what it escapes
      continue;
    }
    if (IsHigh(unit) && IsLow(EscapedUnit(text, i + 6))) {
      // Eleven, and one more from the loop, pass the twelve characters of both escapes.
      i += 11;  // a proper pair
      continue;
    }
    if (IsHigh(unit) || IsLow(unit)) text.replace(i + 2, 4, "fffd");
    i += 5;
  }
}

// Passes every event on, counting the depth and keeping the parser's message.
class Guard final : public Events {
 public:
  explicit Guard(Events& inner) : inner_(inner) {}

  std::string error;

  bool null() override { return inner_.null(); }
  bool boolean(bool v) override { return inner_.boolean(v); }
  bool number_integer(number_integer_t v) override { return inner_.number_integer(v); }
  bool number_unsigned(number_unsigned_t v) override { return inner_.number_unsigned(v); }
  bool number_float(number_float_t v, const string_t& s) override { return inner_.number_float(v, s); }
  bool string(string_t& v) override { return inner_.string(v); }
  bool binary(binary_t& v) override { return inner_.binary(v); }
  bool key(string_t& v) override { return inner_.key(v); }
  // The depth is tested first, so the inner handler never sees the start of a level that is
  // refused.
  bool start_object(std::size_t n) override { return Deeper() && inner_.start_object(n); }
  bool start_array(std::size_t n) override { return Deeper() && inner_.start_array(n); }
  bool end_object() override {
    --depth_;
    return inner_.end_object();
  }
  bool end_array() override {
    --depth_;
    return inner_.end_array();
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception& ex) override {
    // The library's messages begin with its own tag in brackets.
    std::string_view what = ex.what();
    if (const auto end = what.find("] "); what.starts_with('[') && end != std::string_view::npos)
      what.remove_prefix(end + 2);
    error = std::string(what);
    // The inner handler is not told of a syntax error; it may already have received events from
    // the part before it.
    return false;
  }

 private:
  bool Deeper() {
    if (++depth_ <= kMaxDepth) return true;
    error = "it is nested more than " + std::to_string(kMaxDepth) + " levels deep";
    return false;
  }

  Events& inner_;
  std::size_t depth_ = 0;
};

}  // namespace

std::string Read(std::string& text, Events& events) {
  if (text.size() > kMaxReadBytes)
    return std::string("it is larger than ") + kMaxReadText + ", the most Linkshelf reads from one file";
  RepairLoneSurrogates(text);
  Guard guard(events);
  // Exceptions thrown by the caller's handler pass through the parser and are caught here too.
  try {
    nlohmann::json::sax_parse(text.begin(), text.end(), &guard);
  } catch (const std::bad_alloc&) {
    return "there is not enough memory to read it";
  } catch (const std::exception& e) {
    return e.what();
  }
  // Still empty when the handler itself ended the parse by returning false.
  return guard.error;
}

}  // namespace linkshelf::json
