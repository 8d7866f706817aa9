#pragma once

#include <string>

namespace linkshelf {

// Work that can take a while: the user sees how far it is (only once it has
// lasted half a second, so quick work shows nothing) and can cancel it. The
// work asks between its phases and stops before it changes anything.
class Progress {
 public:
  virtual ~Progress() = default;
  // The work starts; `what` says what it is, for the user.
  virtual void Begin(const std::string& what) = 0;
  // Between phases: `step` of `steps` done. False once the user has asked to
  // cancel.
  virtual bool Continue(int step, int steps) = 0;
  // What the work is at, when that tells more than how far it is ("page 12
  // of about 134"). Shown from then on; work that does not say keeps `what`.
  virtual void Describe(const std::string& now) { (void)now; }
  // The work has ended, done or cancelled.
  virtual void End() = 0;
};

}  // namespace linkshelf
