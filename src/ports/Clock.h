#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace linkshelf {

class Clock {
 public:
  virtual ~Clock() = default;
  // Today's date in the user's short date format, as text.
  virtual std::string ShortDate() = 0;
  // The day a moment fell on here (seconds since 1970, UTC), in the same format.
  virtual std::string ShortDateOf(std::int64_t secondsSince1970) = 0;
  // The days of many moments, in order, each as ShortDateOf tells it: an
  // import asks for thousands at once.
  virtual std::vector<std::string> ShortDatesOf(std::span<const std::int64_t> moments) {
    std::vector<std::string> days;
    days.reserve(moments.size());
    for (const std::int64_t moment : moments) days.push_back(ShortDateOf(moment));
    return days;
  }
};

}  // namespace linkshelf
