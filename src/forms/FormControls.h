#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

// The state a form model keeps for each control, which its Qt view mirrors.
// Geometry is in twips (1/1440 inch) from the top left of the form's client
// area; a view converts with the screen's logical dpi (15 twips a pixel at 96).
namespace linkshelf {

struct Twips {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

enum class ForeColor { Black, Red, ButtonText, Blue };

struct Control {
  std::string name;  // the control's name, also the Qt object name
  Twips place;
  std::string caption;  // caption of a button or label; text of a text box
  std::string tag;
  bool visible = true;
  bool enabled = true;
  bool locked = false;  // read-only text box
  ForeColor foreColor = ForeColor::Black;
};

inline Control MakeControl(std::string name, Twips place, std::string caption = {}) {
  Control c;
  c.name = std::move(name);
  c.place = place;
  c.caption = std::move(caption);
  return c;
}

struct ScrollBarControl {
  std::string name;
  Twips place;
  int min = 0;
  int max = 1;
  int value = 0;
  int smallChange = 1;
  int largeChange = 1;
  std::string tag = "0";
  bool visible = true;
  bool enabled = true;
};

// A menu item of a form's menu bar or popup menu. The view builds its menus
// from these and runs an item's command when it is chosen.
struct MenuItem {
  std::string name;      // "mnuAddBookmark"; empty for a separator
  std::string caption;   // with "&" before the access key
  std::string shortcut;  // "Ctrl+B", "Del", "Shift+Del", or empty
  bool enabled = true;
  bool visible = true;
  std::function<void()> command;  // empty while the command is not built
  std::vector<MenuItem> items;    // submenu
  bool IsSeparator() const { return name.empty(); }
};

}  // namespace linkshelf
