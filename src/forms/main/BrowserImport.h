#pragma once

#include <deque>
#include <string>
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

  // The bookmarks of a profile added to a batch, as views of the row's own
  // texts (nothing is copied per bookmark): each folder a category, the
  // browser's own addition date where it has one, else today's. The dates'
  // texts are kept in `dates`, whose elements never move.
  static void AddToBatch(const BrowserProfileRow& row, Clock& clock, std::vector<RecordView>& batch,
                         std::deque<std::string>& dates);

 private:
  FeatureHost& main_;
  SpecialFolders& folders_;
};

}  // namespace linkshelf
