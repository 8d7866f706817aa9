#include "platform/linux/PosixClock.h"

#include <ctime>

namespace linkshelf {

std::string PosixClock::ShortDate() {
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  if (localtime_r(&now, &today) == nullptr) return {};
  char text[64];
  const std::size_t size = std::strftime(text, sizeof text, "%x", &today);
  return std::string(text, size);
}

}  // namespace linkshelf
