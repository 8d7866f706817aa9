#pragma once

#include <functional>
#include <string>
#include <vector>

// One running copy of the program per user session and display. A later
// start hands its command line to the copy that runs and ends; the running
// copy acts on it as on its own command line.
namespace linkshelf {

// A later start's command line and the folder it was started in (its
// relative paths are relative to that folder, not to the running copy's).
struct HandedStart {
  std::string workingDirectory;
  std::vector<std::string> args;
};

enum class StartRole {
  First,       // no copy runs: this one is the running copy from now on
  HandedOver,  // a copy runs and has the arguments: this start ends
  Unshared,    // a copy runs but could not be reached: this one runs on its own
};

class RunningCopy {
 public:
  virtual ~RunningCopy() = default;
  // Called once, before any window is made.
  virtual StartRole Claim(const HandedStart& start) = 0;
  // Where later starts' arguments go, on the user-interface thread; any that
  // arrived before this call are delivered now, in order.
  virtual void Receive(std::function<void(const HandedStart&)> receiver) = 0;
};

}  // namespace linkshelf
