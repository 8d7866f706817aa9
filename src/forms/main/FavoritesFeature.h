#pragma once

#include <memory>

#include "forms/dialogs/frmImportIEFav.h"
#include "forms/main/frmMain.h"
#include "ports/SpecialFolders.h"

namespace linkshelf {

// File > Import and File > Export "Internet Explorer Favorites", bound into
// the main window's menus when this is made.
class FavoritesFeature final {
 public:
  FavoritesFeature(frmMain& main, SpecialFolders& folders);

  void mnuImpIEFav_Click();  // the import window, not modal
  void mnuIEFav_Click();     // the export, then one message

  frmImportIEFav& ImportForm();

 private:
  frmMain& main_;
  SpecialFolders& folders_;
  std::unique_ptr<frmImportIEFav> import_;
};

}  // namespace linkshelf
