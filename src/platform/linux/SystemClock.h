#pragma once

#include "ports/Ports.h"

namespace linkshelf {

class SystemClock final : public Clock {
 public:
  std::string ShortDate() override;
  std::string ShortDateOf(std::int64_t secondsSince1970) override;
};

}  // namespace linkshelf
