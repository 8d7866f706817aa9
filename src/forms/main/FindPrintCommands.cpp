#include "forms/main/FindPrintCommands.h"

#include "exchange/PrintListing.h"

namespace linkshelf {

FindPrintCommands::FindPrintCommands(frmMain& main, Printer& printer, PrintPrompts& prompts, Progress& progress)
    : find(main.registry, main.Ports().dialogs, main.Ports().shell),
      main_(main),
      printer_(printer),
      prompts_(prompts),
      progress_(progress) {
  // Loaded once here; closing the window unloads it, which leaves it loaded
  // afresh for the next time it is shown.
  find.Form_Load();
  main.menus.Bind("mnuFileFind", [this] { ShowFind(); });
  main.menus.Bind("mnuFilePageSetup", [this] { PageSetup(); });
  main.menus.Bind("mnuFilePrint", [this] { Print(); });
}

void FindPrintCommands::ShowFind() {
  // What is being typed in the main window is written first, so Find sees it.
  main_.CommitPendingEdit();
  main_.Ports().host.Show(find, ShowMode::Modeless);
}

void FindPrintCommands::Print() {
  main_.CommitPendingEdit();
  PrintBookmarks(main_.dataFile, main_.Ports().dialogs, printer_, prompts_, progress_);
}

void FindPrintCommands::PageSetup() { printer_.PageSetup(); }

}  // namespace linkshelf
