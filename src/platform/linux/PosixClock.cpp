/*
 * Formats a moment, now or a given one, as the locale's short date in local time.
 */
#include "platform/linux/PosixClock.h"

#include <ctime>

namespace linkshelf {

std::string PosixClock::ShortDate() { return ShortDateOf(std::time(nullptr)); }

std::string PosixClock::ShortDateOf(std::int64_t secondsSince1970) {
  const auto moment = static_cast<std::time_t>(secondsSince1970);
  std::tm day{};
  // A moment whose year does not fit std::tm gives an empty string.
  if (localtime_r(&moment, &day) == nullptr) return {};
  char text[64];
  const std::size_t size = std::strftime(text, sizeof text, "%x", &day);
  return std::string(text, size);
}

}  // namespace linkshelf
