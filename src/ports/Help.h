#pragma once

#include "ports/ActionResult.h"

namespace linkshelf {

// The program's help pages.
class Help {
 public:
  virtual ~Help() = default;
  // Opens the help at its list of contents.
  virtual ActionResult ShowContents() = 0;
  // Opens the help with its search field ready for a word.
  virtual ActionResult ShowSearch() = 0;
};

}  // namespace linkshelf
