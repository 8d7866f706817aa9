#pragma once

#include "forms/dialogs/frmFindBookmark.h"
#include "forms/main/FeatureHost.h"
#include "ports/Printer.h"

// File > "Find", "Page Set&up..." and "&Print...": the Find window's model
// lives here for the whole session, so an open window keeps its text and
// list when it is asked for again (from the menu or the tray).
namespace linkshelf {

class FindPrintCommands final {
 public:
  // Binds the three File menu items.
  FindPrintCommands(FeatureHost& main, Printer& printer, PrintPrompts& prompts);
  FindPrintCommands(const FindPrintCommands&) = delete;
  FindPrintCommands& operator=(const FindPrintCommands&) = delete;

  // Shows the Find window modeless; an open one comes to the front as it is.
  void ShowFind();
  void Print();
  void PageSetup();

  frmFindBookmark find;

 private:
  FeatureHost& main_;
  Printer& printer_;
  PrintPrompts& prompts_;
};

}  // namespace linkshelf
