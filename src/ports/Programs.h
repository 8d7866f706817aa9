#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ports/ActionResult.h"

namespace linkshelf {

// Other programs installed on the machine.
class Programs {
 public:
  virtual ~Programs() = default;
  // The full path of the program of that name on the search path; nullopt
  // when none is installed.
  virtual std::optional<std::string> Find(const std::string& name) = 0;
  // Starts argv[0] with the other elements as its arguments, each passed as
  // it stands (no shell), and does not wait for it.
  virtual ActionResult Start(const std::vector<std::string>& argv) = 0;
};

}  // namespace linkshelf
