#pragma once

#include <string>

namespace linkshelf {

// The shell's "open": hands an address to the program registered for it.
class Shell {
 public:
  virtual ~Shell() = default;
  virtual void Open(const std::string& address) = 0;
};

}  // namespace linkshelf
