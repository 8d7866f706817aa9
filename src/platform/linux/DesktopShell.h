#pragma once

#include "ports/Ports.h"

namespace linkshelf {

// Hands an address to the desktop's handler for its scheme (the web browser
// for http, the file manager for a folder). The address is never part of a
// command line, so no text in it can run anything.
class DesktopShell final : public Shell {
 public:
  void Open(const std::string& address) override;
};

}  // namespace linkshelf
