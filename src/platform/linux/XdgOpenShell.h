#pragma once

#include <string>

#include "ports/Shell.h"

// The shell's "open" without a toolkit, for the command line: xdg-open with
// the address as its one argument (started without a shell, so nothing in
// the address is ever interpreted), waited for, its failure told.
namespace linkshelf {

class XdgOpenShell final : public Shell {
 public:
  ActionResult Open(const std::string& address) override;
};

}  // namespace linkshelf
