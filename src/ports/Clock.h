#pragma once

#include <cstdint>
#include <string>

namespace linkshelf {

class Clock {
 public:
  virtual ~Clock() = default;
  // Today's date in the user's short date format, as text.
  virtual std::string ShortDate() = 0;
  // The day a moment fell on here (seconds since 1970, UTC), in the same format.
  virtual std::string ShortDateOf(std::int64_t secondsSince1970) = 0;
};

}  // namespace linkshelf
