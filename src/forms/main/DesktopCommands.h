#pragma once

#include "desktop/QuickLinks.h"
#include "forms/main/frmMain.h"
#include "ports/DesktopShortcuts.h"
#include "ports/Help.h"
#include "ports/Programs.h"

// The main window's commands that reach the desktop: Options > "Set as
// QuickLink" and "&Preferences", and the Help menu. Each binds its items of
// `main`; the ports must outlive it.
namespace linkshelf {

// Options > "Set as QuickLink": the "Set QuickLink Key" dialog, modal, for
// the bookmark the details panel shows; nothing when it shows none.
void InstallQuickLinkCommand(frmMain& main, QuickLinks& quickLinks);

// Options > "&Preferences": the "Properties" dialog, modal. Its "Change
// Directory" shows frmChngDirectory modally; when the directory changed, the
// category column is loaded from the new data file.
void InstallPreferencesCommand(frmMain& main, Tray& tray, DesktopShortcuts& shortcuts);

// Help > "&Contents", "&Search For Help On..." and "&About Linkshelf...".
void InstallHelpCommands(frmMain& main, Help& help, Programs& programs);

}  // namespace linkshelf
