#include "desktop/Json.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "store/TextEncoding.h"

namespace linkshelf::json {

const Value* Value::Find(std::string_view key) const {
  if (kind_ != Kind::Object) return nullptr;
  for (std::size_t i = 0; i < keys_.size(); ++i)
    if (keys_[i] == key) return &elements_[i];
  return nullptr;
}

long long Value::IntegerOr(std::string_view key, long long fallback, long long min, long long max) const {
  const Value* member = Find(key);
  if (member == nullptr || !member->IsNumber()) return fallback;
  const double n = member->number_;
  if (!(n >= static_cast<double>(min) && n <= static_cast<double>(max)) || std::floor(n) != n) return fallback;
  return static_cast<long long>(n);
}

namespace {

}  // namespace

class Parser {
 public:
  explicit Parser(std::string_view text) : s_(text) {}

  ParseResult Run() {
    ParseResult result;
    // Containers being filled, innermost last. A value that is complete is
    // moved into the container on top, or becomes the result at depth 0.
    struct Open {
      Value value;
      std::string pendingKey;
    };
    std::vector<Open> stack;
    Value done;
    bool haveRoot = false;

    while (true) {
      SkipSpace();
      // Inside a container: a closing bracket, a separator or (for an object)
      // a key comes first.
      if (!stack.empty()) {
        Open& top = stack.back();
        const bool isObject = top.value.kind_ == Value::Kind::Object;
        const bool empty = top.value.elements_.empty();
        if (Peek() == (isObject ? '}' : ']')) {
          ++pos_;
          Value finished = std::move(top.value);
          stack.pop_back();
          if (!Complete(stack, std::move(finished), done, haveRoot)) return Fail(result);
          if (haveRoot) break;
          continue;
        }
        if (!empty) {
          if (Peek() != ',') return Fail(result, isObject ? "expected ',' or '}'" : "expected ',' or ']'");
          ++pos_;
          SkipSpace();
        }
        if (isObject) {
          if (Peek() != '"') return Fail(result, "expected a member name");
          std::string key;
          if (!ReadString(key)) return Fail(result);
          SkipSpace();
          if (Peek() != ':') return Fail(result, "expected ':'");
          ++pos_;
          SkipSpace();
          stack.back().pendingKey = std::move(key);
        }
      }

      const char c = Peek();
      if (c == '{' || c == '[') {
        if (stack.size() >= kMaxDepth) return Fail(result, "nested too deeply");
        ++pos_;
        Open open;
        open.value.kind_ = c == '{' ? Value::Kind::Object : Value::Kind::Array;
        stack.push_back(std::move(open));
        continue;
      }
      Value scalar;
      if (!ReadScalar(scalar)) return Fail(result);
      if (!Complete(stack, std::move(scalar), done, haveRoot)) return Fail(result);
      if (haveRoot) break;
    }
    SkipSpace();
    if (pos_ != s_.size()) return Fail(result, "text after the end of the document");
    result.value = std::move(done);
    return result;
  }

 private:
  template <typename Stack>
  bool Complete(Stack& stack, Value value, Value& done, bool& haveRoot) {
    if (stack.empty()) {
      done = std::move(value);
      haveRoot = true;
      return true;
    }
    auto& top = stack.back();
    if (top.value.kind_ == Value::Kind::Object) top.value.keys_.push_back(std::move(top.pendingKey));
    top.value.elements_.push_back(std::move(value));
    return true;
  }

  char Peek() const { return pos_ < s_.size() ? s_[pos_] : '\0'; }
  bool AtEnd() const { return pos_ >= s_.size(); }

  void SkipSpace() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) ++pos_;
  }

  bool Error(const char* what) {
    if (error_.empty()) error_ = what;
    return false;
  }

  ParseResult& Fail(ParseResult& result, const char* what = nullptr) {
    if (what != nullptr) Error(what);
    if (AtEnd() && error_.find("end") == std::string::npos) error_ = "unexpected end of the document";
    result.error = error_ + " at byte " + std::to_string(pos_);
    result.value = Value();
    return result;
  }

  bool Literal(std::string_view word) {
    if (s_.substr(pos_, word.size()) != word) return Error("unknown word");
    pos_ += word.size();
    return true;
  }

  bool ReadScalar(Value& out) {
    switch (Peek()) {
      case '"':
        out.kind_ = Value::Kind::String;
        return ReadString(out.text_);
      case 't':
        out.kind_ = Value::Kind::Bool;
        out.boolean_ = true;
        return Literal("true");
      case 'f':
        out.kind_ = Value::Kind::Bool;
        return Literal("false");
      case 'n':
        return Literal("null");
      default:
        return ReadNumber(out);
    }
  }

  bool ReadNumber(Value& out) {
    const std::size_t start = pos_;
    if (Peek() == '-') ++pos_;
    if (!IsDigit(Peek())) return Error("expected a value");
    while (IsDigit(Peek())) ++pos_;
    if (Peek() == '.') {
      ++pos_;
      if (!IsDigit(Peek())) return Error("expected a digit");
      while (IsDigit(Peek())) ++pos_;
    }
    if (Peek() == 'e' || Peek() == 'E') {
      ++pos_;
      if (Peek() == '+' || Peek() == '-') ++pos_;
      if (!IsDigit(Peek())) return Error("expected a digit");
      while (IsDigit(Peek())) ++pos_;
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(s_.data() + start, s_.data() + pos_, value);
    // Out-of-range numbers are kept as infinities; nothing here needs them.
    if (ec == std::errc::result_out_of_range) value = s_[start] == '-' ? -HUGE_VAL : HUGE_VAL;
    else if (ec != std::errc() || end != s_.data() + pos_) return Error("bad number");
    out.kind_ = Value::Kind::Number;
    out.number_ = value;
    return true;
  }

  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

  bool ReadHex4(std::uint32_t& out) {
    if (s_.size() - pos_ < 4) return Error("short \\u escape");
    out = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = s_[pos_++];
      out <<= 4;
      if (c >= '0' && c <= '9') out |= static_cast<std::uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') out |= static_cast<std::uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') out |= static_cast<std::uint32_t>(c - 'A' + 10);
      else return Error("bad \\u escape");
    }
    return true;
  }

  // Reads a string starting at its opening quote. Lone surrogates, which
  // browsers do write for cut-off titles, become U+FFFD instead of failing
  // the whole document.
  bool ReadString(std::string& out) {
    ++pos_;
    while (true) {
      if (AtEnd()) return Error("unterminated string");
      const char c = s_[pos_++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) return Error("control character in a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (AtEnd()) return Error("unterminated string");
      const char e = s_[pos_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          std::uint32_t cp = 0;
          if (!ReadHex4(cp)) return false;
          if (cp >= 0xD800 && cp <= 0xDBFF && s_.substr(pos_, 2) == "\\u") {
            const std::size_t save = pos_;
            pos_ += 2;
            std::uint32_t low = 0;
            if (!ReadHex4(low)) return false;
            if (low >= 0xDC00 && low <= 0xDFFF) {
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            } else {
              pos_ = save;
              cp = 0xFFFD;
            }
          } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
          }
          AppendUtf8(out, cp);
          break;
        }
        default:
          return Error("bad escape");
      }
    }
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  std::string error_;
};

ParseResult Parse(std::string_view text) { return Parser(text).Run(); }

}  // namespace linkshelf::json
