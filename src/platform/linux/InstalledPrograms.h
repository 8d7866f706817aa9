#pragma once

#include "ports/Programs.h"

namespace linkshelf {

// Programs on the search path, started detached with an argument list (no
// shell, so nothing in an argument is taken as a command).
class InstalledPrograms final : public Programs {
 public:
  std::optional<std::string> Find(const std::string& name) override;
  ActionResult Start(const std::vector<std::string>& argv) override;
};

}  // namespace linkshelf
