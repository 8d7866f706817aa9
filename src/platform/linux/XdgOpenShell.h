#pragma once

#include <string>

#include "ports/Shell.h"

// The shell's "open" without a toolkit, for the command line: xdg-open with
// the address as its one argument (started without a shell, so nothing in
// the address is ever interpreted), waited for, its failure kept.
namespace linkshelf {

class XdgOpenShell final : public Shell {
 public:
  void Open(const std::string& address) override;
  // Why the last Open did not open the address; empty when it did.
  const std::string& Error() const { return error_; }

 private:
  std::string error_;
};

}  // namespace linkshelf
