#pragma once

#include <string>
#include <vector>

#include "ports/WindowList.h"

namespace linkshelf {

// The top-level windows of an X11 display. With a window manager that keeps
// the EWMH stacking list (_NET_CLIENT_LIST_STACKING) that list is used;
// without one (a bare X server) the root's children are, which X keeps in
// stacking order too. A Wayland session shows no other program's windows, so
// the list is empty there, as it is when no X display can be opened.
class X11WindowList final : public WindowList {
 public:
  // display: an X display name such as ":3"; empty means $DISPLAY, and then a
  // Wayland session gives no windows.
  explicit X11WindowList(std::string display = {}) : display_(std::move(display)) {}

  std::vector<TopLevelWindow> TopLevelWindows() override;

 private:
  std::string display_;
};

}  // namespace linkshelf
