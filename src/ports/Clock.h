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
  // The days of many moments at once (an import's addition dates), each as
  // ShortDateOf tells it: `days` gets each day's text once, in the order the
  // days are first met, and `dayOf` one entry per moment, its day's place
  // in `days`.
  virtual void ShortDatesOf(std::span<const std::int64_t> moments, std::vector<std::string>& days,
                            std::vector<std::uint32_t>& dayOf) {
    for (const std::int64_t moment : moments) {
      std::string day = ShortDateOf(moment);
      std::uint32_t at = 0;
      while (at < days.size() && days[at] != day) ++at;
      if (at == days.size()) days.push_back(std::move(day));
      dayOf.push_back(at);
    }
  }
};

}  // namespace linkshelf
