#pragma once

#include <functional>
#include <string>
#include <vector>

#include "desktop/QuickLinks.h"
#include "ports/Ports.h"
#include "ports/TrayIcon.h"

// The tray icon's model: the icon, its popup menu mnuPopMenu with the
// QuickLinks submenu, and the handling of the icon's notifications. What
// belongs to the main window comes in as callbacks, so frmMain plugs in.
namespace linkshelf {

inline constexpr const char* kTrayTip = "Linkshelf";

struct TaskBarActions {
  std::function<void()> showMainWindow;  // make it visible and bring it to the front
  std::function<bool()> mainWindowVisible;
  std::function<void()> showFind;  // Find modeless; while unset "Search..." is disabled
  std::function<void()> addBookmarkFromBrowser;
  std::function<void()> endProgram;  // ends at once, closing open files
};

// Implements the start-up port: frmMain's AddTrayIcon/RemoveTrayIcon calls
// land here, and "TB" starts hidden only while an icon can bring it back.
class TaskBar final : public Tray, private TrayIconListener {
 public:
  TaskBar(TrayIcon& icon, QuickLinks& quickLinks, TaskBarActions actions);
  ~TaskBar() override;
  TaskBar(const TaskBar&) = delete;
  TaskBar& operator=(const TaskBar&) = delete;

  // Tray
  void AddTrayIcon() override;
  void RemoveTrayIcon() override;
  bool CanRestoreWindow() const override;

  // The menu, top to bottom as it pops up.
  std::vector<TrayMenuItem> mnuPopMenu;
  TrayMenuItem* FindItem(const std::string& name);

  // Brings the QuickLinks submenu up to date with the slots.
  void FillTrayQuickLinks();

  // The icon's notification handler. One notification is handled at a time:
  // while the popup is open (it runs its own event loop) further ones are
  // dropped.
  void TrayNotify(TrayEvent event) override;
  bool Busy() const { return busy_; }

  // Runs the handler of the item of that name (what the popup returned).
  void MenuItem_Click(const std::string& name);
  void mnuMenuReturntoLS_Click();
  void mnuMenuQuickLink_Click(int n);
  void mnuFileFindBookmark_Click();
  void mnuMenuAddBookmark_Click();
  void mnuMenuExit_Click();

 private:
  TrayIcon& icon_;
  QuickLinks& quickLinks_;
  TaskBarActions actions_;
  bool busy_ = false;
};

}  // namespace linkshelf
