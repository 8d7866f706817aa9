#pragma once

#include <string>

#include "ports/Help.h"
#include "ports/Ports.h"

// The Help menu's "Contents" and "Search For Help On...". When the help
// cannot be shown, a message says why, titled with the main window's caption.
namespace linkshelf {

void ShowHelpContents(Help& help, Dialogs& dialogs, const std::string& mainCaption);
void ShowHelpSearch(Help& help, Dialogs& dialogs, const std::string& mainCaption);

}  // namespace linkshelf
