#pragma once

#include "ports/Ports.h"

namespace linkshelf {

class SystemClock final : public Clock {
 public:
  std::string ShortDate() override;
};

}  // namespace linkshelf
