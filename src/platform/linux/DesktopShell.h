#pragma once

#include "ports/Ports.h"

namespace linkshelf {

// Hands an address to the desktop's handler for its scheme (the web browser
// for http, the file manager for a folder). The address is never part of a
// command line, so no text in it can run anything.
//
// An address with a scheme ("http:", "mailto:", "file:") is taken as it is
// stored, with only the characters a URL cannot hold (a blank) percent-
// encoded; a path from the root is a file; anything else is a web address
// typed without its "http://" ("www.example.com/news") when it begins with a
// host name, and is refused otherwise ("--help", "$(x)").
class DesktopShell final : public Shell {
 public:
  ActionResult Open(const std::string& address) override;
};

}  // namespace linkshelf
