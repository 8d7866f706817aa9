#pragma once

#include "desktop/QuickLinks.h"
#include "forms/main/FeatureHost.h"
#include "ports/Help.h"
#include "ports/Programs.h"

// The main window's commands that reach the desktop: Options > "Set as
// QuickLink" and "&Preferences", and the Help menu, bound when this is made.
// The ports must outlive it.
namespace linkshelf {

class DesktopCommands final {
 public:
  DesktopCommands(FeatureHost& main, QuickLinks& quickLinks, Help& help, Programs& programs);
  DesktopCommands(const DesktopCommands&) = delete;
  DesktopCommands& operator=(const DesktopCommands&) = delete;

  // Options > "Set as QuickLink": the "Set QuickLink Key" dialog, modal, for
  // the bookmark the details panel shows; nothing when it shows none.
  void mnuSetQuickLink_Click();
  // Options > "&Preferences": the "Properties" dialog, modal. Its "Change
  // Directory" shows frmChngDirectory modally; when the directory changed,
  // the category column is loaded from the new data file.
  void mnuOptionsPreferences_Click();
  // Help > "&Contents", "&Search For Help On..." and "&About Linkshelf...".
  void mnuHelpContents_Click();
  void mnuHelpSearch_Click();
  void mnuHelpAbout_Click();

 private:
  FeatureHost& main_;
  QuickLinks& quickLinks_;
  Help& help_;
  Programs& programs_;
};

}  // namespace linkshelf
