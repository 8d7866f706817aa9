/*
 * Keeps the tray icon's popup menu as a tree of named items and turns the icon's notifications
 * into actions. The constructor builds the fixed menu and then registers as the icon's listener. A
 * right click refills the QuickLinks submenu from the slots, shows the popup, and runs the handler
 * for the name it returns. The handlers call the owner's callbacks, or open the address that the
 * refill copied into the item's tag. Item names therefore link construction, refill and dispatch,
 * and must agree in all three.
 */
#include "desktop/TaskBar.h"

#include <utility>

namespace linkshelf {

namespace {

constexpr const char* kQuickLinkItem = "mnuMenuQuickLink";

TrayMenuItem Item(std::string name, std::string caption) {
  TrayMenuItem item;
  item.name = std::move(name);
  item.caption = std::move(caption);
  return item;
}

TrayMenuItem Separator(std::string name) {
  // The port shows an item without a name as a separator; the model's own
  // names for the separators are kept in the tag.
  TrayMenuItem item;
  item.tag = std::move(name);
  return item;
}

// Slot 3 gives "mnuMenuQuickLink3"; the submenu itself ends in "s", so no slot's name can equal
// it.
std::string QuickLinkItemName(int n) { return kQuickLinkItem + std::to_string(n); }

}  // namespace

TaskBar::TaskBar(TrayIcon& icon, QuickLinks& quickLinks, TaskBarActions actions)
    : icon_(icon), quickLinks_(quickLinks), actions_(std::move(actions)) {
  TrayMenuItem quick = Item("mnuMenuQuickLinks", "QuickLinks");
  for (int n = 1; n <= kQuickLinkSlots; ++n) quick.items.push_back(Item(QuickLinkItemName(n), ""));
  TrayMenuItem find = Item("mnuFileFindBookmark", "Search...");
  // Decided once, here: the callback has to be set before construction for the item to be enabled.
  find.enabled = static_cast<bool>(actions_.showFind);
  mnuPopMenu = {
      Item("mnuMenuReturntoLS", "Return to Linkshelf"),
      Separator("mnuMenuSeperatorB"),
      std::move(quick),
      Separator("mnuMenuBarB"),
      std::move(find),
      Item("mnuMenuAddBookmark", "Add Bookmark"),
      Separator("mnuMenuSeperator"),
      Item("mnuMenuExit", "Exit"),
  };
  // Comes last, so that a notification finds the menu complete.
  icon_.SetListener(this);
}

// The icon is used here once more, so it must outlive this object.
TaskBar::~TaskBar() { icon_.SetListener(nullptr); }

void TaskBar::AddTrayIcon() { icon_.ShowIcon(kTrayTip); }

void TaskBar::RemoveTrayIcon() { icon_.RemoveIcon(); }

bool TaskBar::CanRestoreWindow() const { return icon_.IconShown() && icon_.DesktopHasTray(); }

// Walks the tree with a list of pending levels, the top level first. The pointer leads into the
// menu's own vectors, so adding or removing items can invalidate it.
TrayMenuItem* TaskBar::FindItem(const std::string& name) {
  std::vector<std::vector<TrayMenuItem>*> pending{&mnuPopMenu};
  while (!pending.empty()) {
    auto* items = pending.back();
    pending.pop_back();
    for (auto& item : *items) {
      if (!item.IsSeparator() && item.name == name) return &item;
      if (!item.items.empty()) pending.push_back(&item.items);
    }
  }
  return nullptr;
}

void TaskBar::FillTrayQuickLinks() {
  bool found = false;
  for (int n = 1; n <= kQuickLinkSlots; ++n) {
    // Relies on the constructor having made an item for every slot.
    TrayMenuItem& item = *FindItem(QuickLinkItemName(n));
    const QuickLinkSlot slot = quickLinks_.Read(n);
    if (!slot.name.empty()) {
      item.visible = true;
      // Slot 12's item may still be disabled from serving as the "-None-" line.
      item.enabled = true;
      item.caption = slot.name;
      // The key opens the same address from the main window.
      item.shortcut = "F" + std::to_string(n);
      item.tag = slot.address;
      found = true;
    } else {
      item.visible = false;
    }
  }
  // With no named slot, the last item stands in as a disabled line, which MenuItem_Click ignores.
  if (!found) {
    TrayMenuItem& last = *FindItem(QuickLinkItemName(kQuickLinkSlots));
    last.visible = true;
    last.enabled = false;
    last.caption = "-None-";
    last.shortcut.clear();
    last.tag.clear();
  }
}

void TaskBar::TrayNotify(TrayEvent event) {
  if (busy_) return;
  busy_ = true;
  // Resets the flag however the handler is left, by an exception too; otherwise later
  // notifications would all be dropped.
  struct Clear {
    bool& flag;
    ~Clear() { flag = false; }
  } clear{busy_};
  switch (event) {
    case TrayEvent::DoubleClick: mnuMenuReturntoLS_Click(); break;
    case TrayEvent::RightButton: {
      FillTrayQuickLinks();
      const std::string chosen = icon_.PopupMenu(mnuPopMenu);
      if (!chosen.empty()) MenuItem_Click(chosen);
      break;
    }
    case TrayEvent::LeftClick:
    case TrayEvent::Other: break;
  }
}

void TaskBar::MenuItem_Click(const std::string& name) {
  const TrayMenuItem* item = FindItem(name);
  // A disabled or hidden item cannot have been chosen.
  if (item == nullptr || !item->enabled || !item->visible) return;
  if (name == "mnuMenuReturntoLS") return mnuMenuReturntoLS_Click();
  if (name == "mnuFileFindBookmark") return mnuFileFindBookmark_Click();
  if (name == "mnuMenuAddBookmark") return mnuMenuAddBookmark_Click();
  if (name == "mnuMenuExit") return mnuMenuExit_Click();
  for (int n = 1; n <= kQuickLinkSlots; ++n)
    if (name == QuickLinkItemName(n)) return mnuMenuQuickLink_Click(n);
}

void TaskBar::mnuMenuReturntoLS_Click() {
  if (actions_.showMainWindow) actions_.showMainWindow();
}

void TaskBar::mnuMenuQuickLink_Click(int n) {
  // The item opens the address copied into it when the menu was filled.
  const TrayMenuItem* item = FindItem(QuickLinkItemName(n));
  if (item != nullptr) quickLinks_.OpenAddress(item->tag);
}

void TaskBar::mnuFileFindBookmark_Click() {
  if (actions_.showFind) actions_.showFind();
}

void TaskBar::mnuMenuAddBookmark_Click() {
  if (actions_.addBookmarkFromBrowser) actions_.addBookmarkFromBrowser();
}

void TaskBar::mnuMenuExit_Click() {
  RemoveTrayIcon();
  // With the main window visible, only the icon goes and the program runs on.
  if (actions_.mainWindowVisible && !actions_.mainWindowVisible() && actions_.endProgram) actions_.endProgram();
}

}  // namespace linkshelf
