#pragma once

#include <functional>
#include <string>
#include <vector>

#include "forms/FormControls.h"

// The main window's menus: one table that the model and the view both read.
// The layout (names, captions, shortcuts, which menus pop up instead of
// showing in the bar) is listed once in MenuTable.cpp; a feature plugs its
// command into its item through FeatureHost::BindMenu, which also enables the
// item. An item without a command stays disabled, so nothing pretends to
// work. The tray's menu is the tray model's own (desktop/TaskBar.cpp).
namespace linkshelf {

class MenuTable {
 public:
  // The main window's layout, every command unbound.
  static MenuTable MainMenus();

  std::vector<MenuItem> bar;  // visible menus first, then the hidden popup menus

  MenuItem* Find(const std::string& name);
  const MenuItem* Find(const std::string& name) const;

  // Puts the command on the named item and enables it. False when there is
  // no such item.
  bool Bind(const std::string& name, std::function<void()> command);

  // Runs the named item's command; false when the item has none or is
  // disabled.
  bool Run(const std::string& name) const;
};

}  // namespace linkshelf
