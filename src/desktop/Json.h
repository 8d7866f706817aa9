#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A small JSON reader for files other programs write (a browser's session
// file). It never recurses while parsing, limits the nesting depth, and
// answers a malformed document with a message instead of a partial tree.
namespace linkshelf::json {

class Value {
 public:
  enum class Kind { Null, Bool, Number, String, Array, Object };

  Kind kind() const { return kind_; }
  bool IsObject() const { return kind_ == Kind::Object; }
  bool IsArray() const { return kind_ == Kind::Array; }
  bool IsString() const { return kind_ == Kind::String; }
  bool IsNumber() const { return kind_ == Kind::Number; }

  const std::string& AsString() const { return text_; }
  double AsNumber() const { return number_; }
  bool AsBool() const { return boolean_; }
  // Elements of an array, or the values of an object's members in order.
  const std::vector<Value>& Elements() const { return elements_; }
  // The first member of that name, or nullptr (also for a non-object).
  const Value* Find(std::string_view key) const;
  // A member that is a number holding a whole value in [min, max], else fallback.
  long long IntegerOr(std::string_view key, long long fallback, long long min, long long max) const;

 private:
  friend class Parser;
  Kind kind_ = Kind::Null;
  bool boolean_ = false;
  double number_ = 0;
  std::string text_;
  std::vector<std::string> keys_;  // member names of an object, parallel to elements_
  std::vector<Value> elements_;
};

struct ParseResult {
  Value value;
  std::string error;  // empty on success; else what is wrong and at which byte
  bool ok() const { return error.empty(); }
};

// Deeper documents are refused. Values nest as deep as the document, and the
// tree's destruction is recursive, so the limit bounds the stack too.
inline constexpr std::size_t kMaxDepth = 256;

ParseResult Parse(std::string_view text);

}  // namespace linkshelf::json
