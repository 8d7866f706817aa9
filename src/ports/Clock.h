#pragma once

#include <string>

namespace linkshelf {

class Clock {
 public:
  virtual ~Clock() = default;
  // Today's date in the user's short date format, as text.
  virtual std::string ShortDate() = 0;
};

}  // namespace linkshelf
