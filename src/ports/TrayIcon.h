#pragma once

#include <string>
#include <vector>

// The program's icon in the desktop's notification area.
namespace linkshelf {

// What the icon reports back. Double-click and the right button are the two
// the program acts on; a single left click is reported so that a listener can
// see it does nothing.
enum class TrayEvent { LeftClick, DoubleClick, RightButton, Other };

class TrayIconListener {
 public:
  virtual ~TrayIconListener() = default;
  // Called on the user-interface thread, possibly while a popup of the same
  // icon is still open (the popup runs its own event loop).
  virtual void TrayNotify(TrayEvent event) = 0;
};

// One entry of a popup menu; an empty name is a separator.
struct TrayMenuItem {
  std::string name;
  std::string caption;   // shown as written: "&" is no access key
  std::string shortcut;  // the key that does the same elsewhere ("F5"), shown beside the caption
  std::string tag;       // what the item opens, for the owner of the menu
  bool enabled = true;
  bool visible = true;
  std::vector<TrayMenuItem> items;  // submenu
  bool IsSeparator() const { return name.empty(); }
};

class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  // Whether the desktop has a notification area that can show the icon now.
  virtual bool DesktopHasTray() const = 0;
  // Shows the icon with its tip; showing it again keeps the one icon.
  virtual void ShowIcon(const std::string& tip) = 0;
  // Removing an absent icon changes nothing.
  virtual void RemoveIcon() = 0;
  virtual bool IconShown() const = 0;
  // nullptr stops the reports.
  virtual void SetListener(TrayIconListener* listener) = 0;
  // Pops the menu up at the mouse pointer and returns when it has closed:
  // the name of the chosen item, or empty when none was chosen.
  virtual std::string PopupMenu(const std::vector<TrayMenuItem>& items) = 0;
};

}  // namespace linkshelf
