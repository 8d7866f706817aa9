#pragma once

#include <string>
#include <string_view>

// The pages a web browser has visited, from its history: the address of a
// page the browser shows when its open pages do not tell it (Firefox writes
// its session only every 15 seconds; the Chromium family keeps none a
// reader can use), since both record a visit at once.
namespace linkshelf {

class PageHistory {
 public:
  virtual ~PageHistory() = default;
  // The address of the page titled exactly `title` that `browser` (named as
  // the capture names it: "Firefox", "Chromium", "Google Chrome", ...)
  // visited last, in its most recently used profile that has one; empty when
  // none has, or the history cannot be read.
  virtual std::string AddressForTitle(std::string_view browser, std::string_view title) = 0;
};

}  // namespace linkshelf
