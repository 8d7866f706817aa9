#include "ui/ProgramWindow.h"

#include <QApplication>
#include <QTimer>

#include "platform/linux/ProgramIcon.h"
#include "store/CommandLine.h"
#include "ui/QuickLinkKeys.h"

namespace linkshelf {

ProgramWindow::ProgramWindow(CorePorts core, QtFormHost& host, DesktopPorts desktop)
    : quickRegistry_(core.settings),
      quickLinks(quickRegistry_, core.shell, core.dialogs),
      // The tray's handlers run only once the icon shows, after construction.
      taskBar(desktop.trayIcon, quickLinks,
              TaskBarActions{[this] { ShowMainWindow(); }, [this] { return window.isVisible(); },
                             [this] { findPrint.ShowFind(); }, [this] { capture.AddBookmarkFromBrowser(); },
                             [this] { EndProgram(); }}),
      model(ProgramPorts{core.settings, core.dialogs, core.clock, core.shell, taskBar, desktop.shortcuts, core.volumes,
                         host}),
      findPrint(model, desktop.printer, desktop.printPrompts, desktop.progress),
      favorites(model, desktop.specialFolders),
      fileCommands(model, desktop.progress),
      browserImport(model, desktop.specialFolders),
      duplicates(model),
      desktopCommands(model, quickLinks, desktop.help, desktop.programs),
      capture(model, desktop.windows, desktop.firefoxPages, desktop.pageHistory),
      arrange(model),
      checkLinks(model, desktop.links),
      undo(model),
      watching(model, fileWatcher, fileCommands),
      // Built after every feature has bound its items: the view reads the
      // menus' enabled state from the table at every Sync.
      window(model, host) {
  QApplication::setWindowIcon(ProgramIcon());
  // F1 to F12 anywhere in the main window, whatever the modifiers; the key
  // still reaches the focused control. Owned by the window.
  new QuickLinkKeyFilter(window, [this](int slot) { quickLinks.Open(slot); });
  fileWatcher.afterChange = [this] { window.Sync(); };
}

void ProgramWindow::ShowMainWindow() {
  model.Visible = true;
  window.Sync();
  if (window.isMinimized()) window.showNormal();
  window.show();
  window.raise();
  window.activateWindow();
}

void ProgramWindow::AnotherStart(const HandedStart& start) {
  if (model.unloaded) return;
  if (QWidget* modal = QApplication::activeModalWidget()) {
    modal->raise();
    modal->activateWindow();
    constexpr int kRetryMs = 250;
    QTimer::singleShot(kRetryMs, &window, [this, start] { AnotherStart(start); });
    return;
  }
  const StartupRequest request = ParseCommandLine(start.args, start.workingDirectory);
  if (request.startInTray) {
    taskBar.AddTrayIcon();
    return;
  }
  ShowMainWindow();
  model.dataFile.NewAction();
  if (request.refused) model.Ports().dialogs.MsgBox(*request.refused, "Error", MsgIcon::Exclamation);
  if (request.bookmarkFile) {
    // Typing pending in the details panel belongs to the file shown now.
    model.CommitPendingEdit();
    fileCommands.OpenFile(request.bookmarkFile->first + request.bookmarkFile->second);
  }
  window.Sync();
}

void ProgramWindow::EndProgram() {
  model.Form_Unload();
  window.close();
}

}  // namespace linkshelf
