#include "forms/main/FindPrintCommands.h"

#include "exchange/PrintListing.h"

namespace linkshelf {

FindPrintCommands::FindPrintCommands(FeatureHost& main, Printer& printer, PrintPrompts& prompts)
    : find(main.Settings(), main.Ports().dialogs, main.Ports().shell), main_(main), printer_(printer), prompts_(prompts) {
  // Loaded once here; closing the window unloads it, which leaves it loaded
  // afresh for the next time it is shown.
  find.Form_Load();
  main.BindMenu("mnuFileFind", [this] { ShowFind(); });
  main.BindMenu("mnuFilePageSetup", [this] { PageSetup(); });
  main.BindMenu("mnuFilePrint", [this] { Print(); });
}

void FindPrintCommands::ShowFind() {
  // What is being typed in the main window is written first, so Find sees it.
  main_.CommitPendingEdit();
  main_.Ports().host.Show(find, ShowMode::Modeless);
}

void FindPrintCommands::Print() {
  main_.CommitPendingEdit();
  PrintBookmarks(main_.File(), main_.Ports().dialogs, printer_, prompts_);
}

void FindPrintCommands::PageSetup() { printer_.PageSetup(); }

}  // namespace linkshelf
