#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <simdjson.h>

// Reading JSON that other programs write (a browser's bookmarks, its profile
// list, its session) with simdjson's on-demand parser, as a stream of events
// to a handler: nothing is built but what the handler keeps. Every value is
// visited and checked (each text unescaped, each number and word read), so
// a damaged document is refused wherever the damage lies, as a parser that
// built the whole document would refuse it.
//
// A handler has these members, each returning false to stop the reading
// there (Read then reports no error):
//   bool null();  bool boolean(bool);  bool string(std::string_view);
//   bool number(std::optional<std::int64_t> whole);  // nullopt: a fraction, an exponent, or beyond 64 bits
//   bool key(std::string_view);
//   bool start_object();  bool end_object();  bool start_array();  bool end_array();
// The texts it is given stay valid while the Reader lives and reads nothing
// else, and the text it read is neither changed nor freed (a text without
// escapes is given as it stands in the input, one with escapes as the
// parser's own copy), so a handler may keep views of them instead of copies.
namespace linkshelf::json {

// The parser reads its input in blocks, past the text's end: this much room
// must follow the text in memory.
inline constexpr std::size_t kPadding = simdjson::SIMDJSON_PADDING;

// Gives `text` the room the parser needs after its end; a copy only when its
// string has too little spare capacity.
void Pad(std::string& text);

// Replaces an escaped lone surrogate, which JavaScript's JSON.stringify
// writes for a text cut inside an emoji, by U+FFFD (the same six characters
// long), so that the document is not refused for it.
void RepairLoneSurrogates(std::string& text);

// Why a document could not be read, for the user.
std::string Why(simdjson::error_code error, std::size_t maxDepth);

class Reader {
 public:
  // Reads `text` (given the room it needs first) and passes its events to
  // `events`. Containers nest at most `maxDepth` deep. Empty when the whole
  // document was read or the handler chose to stop; otherwise why not.
  template <class Events>
  std::string Read(std::string& text, Events& events, std::size_t maxDepth);
  // The same for text that may lack the room: it is copied first.
  template <class Events>
  std::string Read(std::string_view text, Events& events, std::size_t maxDepth);
  // Whether the last reading stopped at the depth limit.
  bool TooDeep() const { return tooDeep_; }
  // Whether the last reading found too little memory for the parser.
  bool OutOfMemory() const { return outOfMemory_; }

 private:
  template <class Events>
  std::string ReadPadded(std::string_view text, std::size_t capacity, Events& events, std::size_t maxDepth);

  simdjson::ondemand::parser parser_;
  simdjson::padded_string copy_;
  bool tooDeep_ = false;
  bool outOfMemory_ = false;
};

namespace detail {

// One document's walk: depth first, with the recursion bounded by the
// depth limit.
template <class Events>
class Walk {
 public:
  Walk(Events& events, std::size_t maxDepth) : events_(events), maxDepth_(maxDepth) {}

  bool stopped = false;  // by the handler
  bool tooDeep = false;

  // `open`: the containers around the value.
  simdjson::error_code Value(simdjson::ondemand::value value, std::size_t open) {
    using namespace simdjson;
    ondemand::json_type type;
    SIMDJSON_TRY(value.type().get(type));
    switch (type) {
      case ondemand::json_type::object: {
        if (open >= maxDepth_) return Deep();
        ondemand::object object;
        SIMDJSON_TRY(value.get_object().get(object));
        if (!events_.start_object()) return Stop();
        for (auto member : object) {
          ondemand::field field;
          SIMDJSON_TRY(std::move(member).get(field));
          std::string_view key;
          SIMDJSON_TRY(Key(field, key));
          if (!events_.key(key)) return Stop();
          SIMDJSON_TRY(Value(field.value(), open + 1));
        }
        return events_.end_object() ? SUCCESS : Stop();
      }
      case ondemand::json_type::array: {
        if (open >= maxDepth_) return Deep();
        ondemand::array array;
        SIMDJSON_TRY(value.get_array().get(array));
        if (!events_.start_array()) return Stop();
        for (auto element : array) {
          ondemand::value inner;
          SIMDJSON_TRY(std::move(element).get(inner));
          SIMDJSON_TRY(Value(inner, open + 1));
        }
        return events_.end_array() ? SUCCESS : Stop();
      }
      case ondemand::json_type::string: {
        std::string_view text;
        SIMDJSON_TRY(Text(value, text));
        return events_.string(text) ? SUCCESS : Stop();
      }
      case ondemand::json_type::number: {
        ondemand::number number;
        std::optional<std::int64_t> whole;
        if (const error_code error = value.get_number().get(number); error == SUCCESS) {
          if (number.is_int64()) whole = number.get_int64();
        } else {
          // A whole number beyond 64 bits is still a number.
          double ignored = 0;
          if (error != NUMBER_ERROR || value.get_double().get(ignored) != SUCCESS) return error;
        }
        return events_.number(whole) ? SUCCESS : Stop();
      }
      case ondemand::json_type::boolean: {
        bool truth = false;
        SIMDJSON_TRY(value.get_bool().get(truth));
        return events_.boolean(truth) ? SUCCESS : Stop();
      }
      case ondemand::json_type::null: {
        bool isNull = false;
        SIMDJSON_TRY(value.is_null().get(isNull));
        if (!isNull) return N_ATOM_ERROR;
        return events_.null() ? SUCCESS : Stop();
      }
    }
    return TAPE_ERROR;
  }

  // A document that is one scalar.
  simdjson::error_code Scalar(simdjson::ondemand::document& document, simdjson::ondemand::json_type type) {
    using namespace simdjson;
    switch (type) {
      case ondemand::json_type::string: {
        std::string_view text;
        SIMDJSON_TRY(document.get_string().get(text));
        return events_.string(text) ? SUCCESS : Stop();
      }
      case ondemand::json_type::number: {
        std::optional<std::int64_t> whole;
        bool integer = false;
        SIMDJSON_TRY(document.is_integer().get(integer));
        std::int64_t value = 0;
        if (integer && document.get_int64().get(value) == SUCCESS) {
          whole = value;
        } else {
          double ignored = 0;
          SIMDJSON_TRY(document.get_double().get(ignored));
        }
        return events_.number(whole) ? SUCCESS : Stop();
      }
      case ondemand::json_type::boolean: {
        bool truth = false;
        SIMDJSON_TRY(document.get_bool().get(truth));
        return events_.boolean(truth) ? SUCCESS : Stop();
      }
      case ondemand::json_type::null: {
        bool isNull = false;
        SIMDJSON_TRY(document.is_null().get(isNull));
        if (!isNull) return N_ATOM_ERROR;
        return events_.null() ? SUCCESS : Stop();
      }
      default: return TAPE_ERROR;
    }
  }

 private:
  // Most texts hold no escape: those are their bytes in the input, which
  // need neither a copy nor a check (the parser's first pass has checked
  // every text's UTF-8 and control characters); only a text with a
  // backslash is unescaped, and so checked, by the parser.
  static simdjson::error_code Key(simdjson::ondemand::field& field, std::string_view& key) {
    // Keys are short: a plain scan to the closing quote or a backslash.
    const char* const start = field.key().raw();
    const char* end = start;
    while (*end != '"' && *end != '\\') ++end;
    if (*end == '\\') return field.unescaped_key().get(key);
    key = std::string_view(start, static_cast<std::size_t>(end - start));
    return simdjson::SUCCESS;
  }
  // Taken as a copy, which reads on the same iterator: a reference would
  // keep the walk's own value out of registers, which costs more than the
  // copy saves.
  static simdjson::error_code Text(simdjson::ondemand::value value, std::string_view& text) {
    // The token runs from the opening quote to the next token, so past the
    // closing quote by the white space between them.
    std::string_view raw = value.raw_json_token();
    while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\n' || raw.back() == '\r' || raw.back() == '\t'))
      raw.remove_suffix(1);
    if (raw.size() < 2 || raw.back() != '"' || std::memchr(raw.data() + 1, '\\', raw.size() - 2) != nullptr)
      return value.get_string().get(text);
    simdjson::ondemand::raw_json_string consumed;
    SIMDJSON_TRY(value.get_raw_json_string().get(consumed));
    text = std::string_view(raw.data() + 1, raw.size() - 2);
    return simdjson::SUCCESS;
  }

  simdjson::error_code Stop() {
    stopped = true;
    return simdjson::UNINITIALIZED;
  }
  simdjson::error_code Deep() {
    tooDeep = true;
    return simdjson::DEPTH_ERROR;
  }

  Events& events_;
  std::size_t maxDepth_;
};

}  // namespace detail

template <class Events>
std::string Reader::Read(std::string& text, Events& events, std::size_t maxDepth) {
  Pad(text);
  return ReadPadded(text, text.capacity(), events, maxDepth);
}

template <class Events>
std::string Reader::Read(std::string_view text, Events& events, std::size_t maxDepth) {
  copy_ = simdjson::padded_string(text);
  outOfMemory_ = copy_.size() != text.size();
  if (outOfMemory_) return Why(simdjson::MEMALLOC, maxDepth);
  return ReadPadded(std::string_view(copy_.data(), copy_.size()), copy_.size() + kPadding, events, maxDepth);
}

template <class Events>
std::string Reader::ReadPadded(std::string_view text, std::size_t capacity, Events& events, std::size_t maxDepth) {
  using namespace simdjson;
  // A byte order mark is no part of the document.
  if (text.starts_with("\xEF\xBB\xBF")) {
    text.remove_prefix(3);
    capacity -= 3;
  }
  detail::Walk<Events> walk(events, maxDepth);
  const auto read = [&]() -> error_code {
    ondemand::document document;
    SIMDJSON_TRY(parser_.iterate(text, capacity).get(document));
    ondemand::json_type type;
    SIMDJSON_TRY(document.type().get(type));
    if (type == ondemand::json_type::object || type == ondemand::json_type::array) {
      ondemand::value root;
      SIMDJSON_TRY(document.get_value().get(root));
      SIMDJSON_TRY(walk.Value(root, 0));
    } else {
      SIMDJSON_TRY(walk.Scalar(document, type));
    }
    // Nothing may follow the document.
    const char* at = nullptr;
    return document.current_location().get(at) == OUT_OF_BOUNDS ? SUCCESS : TAPE_ERROR;
  };
  const error_code error = read();
  tooDeep_ = walk.tooDeep;
  outOfMemory_ = error == MEMALLOC;
  if (error == SUCCESS || walk.stopped) return {};
  return Why(walk.tooDeep ? DEPTH_ERROR : error, maxDepth);
}

}  // namespace linkshelf::json
