/*
 * Passes a help request to the Help port and hands the outcome to Report, which opens a message
 * box only on failure, so success stays silent.
 */
#include "desktop/HelpCommands.h"

namespace linkshelf {

namespace {
void Report(const ActionResult& result, Dialogs& dialogs, const std::string& mainCaption) {
  if (!result) dialogs.MsgBox(result.error, mainCaption, MsgIcon::Information);
}
}  // namespace

void ShowHelpContents(Help& help, Dialogs& dialogs, const std::string& mainCaption) {
  Report(help.ShowContents(), dialogs, mainCaption);
}

void ShowHelpSearch(Help& help, Dialogs& dialogs, const std::string& mainCaption) {
  Report(help.ShowSearch(), dialogs, mainCaption);
}

}  // namespace linkshelf
