#pragma once

#include <string>
#include <utility>

namespace linkshelf {

// The outcome of an action: done, or failed with the reason for the user,
// which names the file, program or printer involved. Every "done, or failed
// with this message" of the program is one of these.
struct ActionResult {
  bool ok = true;
  std::string error;

  static ActionResult Ok() { return {}; }
  static ActionResult Fail(std::string why) { return {false, std::move(why)}; }
  explicit operator bool() const { return ok; }
};

}  // namespace linkshelf
