#pragma once

#include <vector>

#include "exchange/BrowserProfiles.h"
#include "forms/dialogs/frmImportBrowser.h"
#include "forms/main/FeatureHost.h"
#include "ports/SpecialFolders.h"
#include "store/Record.h"

// File > Import > "From an Installed Browser...": the profiles window, then
// one batch of every ticked profile's bookmarks.
namespace linkshelf {

class BrowserImport final {
 public:
  // The profiles are looked for in the user's folders each time the window opens.
  BrowserImport(FeatureHost& main, SpecialFolders& folders);
  BrowserImport(const BrowserImport&) = delete;
  BrowserImport& operator=(const BrowserImport&) = delete;

  void mnuImpBrowser_Click();
  // The batch of the ticked rows of a window that was accepted.
  void Import(const frmImportBrowser& form);

  // The records a profile's bookmarks make: each folder a category, the
  // browser's own addition date where it has one, else today's.
  static std::vector<Record> RecordsOf(const BrowserProfileRow& row, Clock& clock);

 private:
  FeatureHost& main_;
  SpecialFolders& folders_;
};

}  // namespace linkshelf
