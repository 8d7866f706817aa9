#pragma once

#include <string>

#include "ports/ActionResult.h"

namespace linkshelf {

// The shell's "open": hands an address to the program registered for it.
class Shell {
 public:
  virtual ~Shell() = default;
  // Ok once the address was handed over exactly as stored; else the reason
  // for the user (an address no program can be given, no program for it),
  // and nothing was started.
  virtual ActionResult Open(const std::string& address) = 0;
};

}  // namespace linkshelf
