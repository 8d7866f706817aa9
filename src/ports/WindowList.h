#pragma once

#include <string>
#include <vector>

// The desktop's top-level windows, as far as the window system lets a program
// see other programs' windows.
namespace linkshelf {

struct TopLevelWindow {
  std::string title;    // UTF-8
  bool hidden = false;  // unmapped, minimised or otherwise not on screen
  // What kind of window the program says it is (X11's WM_CLASS: the
  // instance and the class name), empty where the window system tells none.
  std::string instance{};
  std::string windowClass{};
};

class WindowList {
 public:
  virtual ~WindowList() = default;
  // Front to back. Empty where the window system shows no other program's
  // windows (a Wayland session) or no window system is reachable.
  virtual std::vector<TopLevelWindow> TopLevelWindows() = 0;
};

}  // namespace linkshelf
