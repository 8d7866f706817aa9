#include "ui/ProgramWindow.h"

#include "forms/main/DesktopCommands.h"
#include "ui/QuickLinkKeys.h"

namespace linkshelf {

ProgramWindow::ProgramWindow(CorePorts core, QtFormHost& host, DesktopPorts desktop)
    : quickRegistry_(core.settings),
      quickLinks(quickRegistry_, core.shell, core.dialogs),
      browsers(desktop.windows, desktop.firefoxPages, host, core.dialogs),
      // The tray's handlers run only once the icon shows, after construction.
      taskBar(desktop.trayIcon, quickLinks,
              TaskBarActions{[this] { ShowMainWindow(); }, [this] { return window.isVisible(); },
                             [this] { findPrint.ShowFind(); },
                             [this] { browsers.AddBookmarkFromBrowser(model.AddBookmarkForm()); },
                             [this] { EndProgram(); }}),
      model(ProgramPorts{core.settings, core.dialogs, core.clock, core.shell, taskBar, desktop.shortcuts, core.volumes,
                         host}),
      findPrint(model, desktop.printer, desktop.printPrompts),
      favorites(model, desktop.specialFolders),
      window(model, host) {
  // The window mirrors the menus' enabled state from the table at every Sync.
  fileCommands = InstallFileCommands(model, desktop.progress);
  InstallQuickLinkCommand(model, quickLinks);
  InstallPreferencesCommand(model, taskBar, desktop.shortcuts);
  InstallHelpCommands(model, desktop.help, desktop.programs);
  // F1 to F12 anywhere in the main window, whatever the modifiers; the key
  // still reaches the focused control. Owned by the window.
  new QuickLinkKeyFilter(window, [this](int slot) { quickLinks.Open(slot); });
}

void ProgramWindow::ShowMainWindow() {
  model.Visible = true;
  window.Sync();
  if (window.isMinimized()) window.showNormal();
  window.show();
  window.raise();
  window.activateWindow();
}

void ProgramWindow::EndProgram() {
  model.Form_Unload();
  window.close();
}

}  // namespace linkshelf
