#pragma once

#include <string>
#include <utility>

namespace linkshelf {

// The outcome of an action on the desktop: ok, or the reason for the user,
// which names the file or program involved.
struct ActionResult {
  bool ok = true;
  std::string error;

  static ActionResult Ok() { return {}; }
  static ActionResult Fail(std::string why) { return {false, std::move(why)}; }
  explicit operator bool() const { return ok; }
};

}  // namespace linkshelf
