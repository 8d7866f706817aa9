#pragma once

#include <string>
#include <vector>

// The desktop's top-level windows, as far as the window system lets a program
// see other programs' windows.
namespace linkshelf {

struct TopLevelWindow {
  std::string title;    // UTF-8
  bool hidden = false;  // unmapped, minimised or otherwise not on screen
};

class WindowList {
 public:
  virtual ~WindowList() = default;
  // Front to back. Empty where the window system shows no other program's
  // windows (a Wayland session) or no window system is reachable.
  virtual std::vector<TopLevelWindow> TopLevelWindows() = 0;
};

}  // namespace linkshelf
