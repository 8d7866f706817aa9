#include "ui/ProgramWindow.h"

#include "ui/QuickLinkKeys.h"

namespace linkshelf {

ProgramWindow::ProgramWindow(CorePorts core, QtFormHost& host, DesktopPorts desktop)
    : quickRegistry_(core.settings),
      quickLinks(quickRegistry_, core.shell),
      // The tray's handlers run only once the icon shows, after construction.
      taskBar(desktop.trayIcon, quickLinks, core.shell,
              TaskBarActions{[this] { ShowMainWindow(); }, [this] { return window.isVisible(); },
                             [this] { findPrint.ShowFind(); },
                             [this] { capture.AddBookmarkFromBrowser(); },
                             [this] { EndProgram(); }}),
      model(ProgramPorts{core.settings, core.dialogs, core.clock, core.shell, taskBar, desktop.shortcuts, core.volumes,
                         host}),
      findPrint(model, desktop.printer, desktop.printPrompts),
      favorites(model, desktop.specialFolders),
      fileCommands(model, desktop.progress),
      desktopCommands(model, quickLinks, desktop.help, desktop.programs),
      capture(model, desktop.windows, desktop.firefoxPages),
      // Built after every feature has bound its items: the view reads the
      // menus' enabled state from the table at every Sync.
      window(model, host) {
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
