#pragma once

#include "platform/Ports.h"

namespace linkshelf {

class SystemClock final : public Clock {
 public:
  std::string ShortDate() override;
};

}  // namespace linkshelf
