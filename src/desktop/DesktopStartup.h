#pragma once

#include "ports/ActionResult.h"
#include "ports/DesktopShortcuts.h"

namespace linkshelf {

// Run once at start: the application-menu entry and the ".bkm" file type are
// written again when they are missing or start another program than the one
// running (the program was moved or renamed). When both are current nothing
// is written. The program becomes the type's default only while none is set:
// a program the user chose for ".bkm" files since stays. The errors are
// joined, one a line.
ActionResult RefreshDesktopIntegration(DesktopShortcuts& shortcuts);

}  // namespace linkshelf
