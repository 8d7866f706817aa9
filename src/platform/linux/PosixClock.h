#pragma once

#include "ports/Clock.h"

// Today as the C library's short date of the locale (strftime's "%x"), for
// the command line, which loads no toolkit.
namespace linkshelf {

class PosixClock final : public Clock {
 public:
  std::string ShortDate() override;
  std::string ShortDateOf(std::int64_t secondsSince1970) override;
};

}  // namespace linkshelf
