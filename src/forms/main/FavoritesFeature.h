#pragma once

#include <memory>

#include "forms/dialogs/frmImportIEFav.h"
#include "forms/main/FeatureHost.h"
#include "ports/SpecialFolders.h"

namespace linkshelf {

// File > Import and File > Export "Internet Explorer Favorites", bound into
// the main window's menus when this is made.
class FavoritesFeature final {
 public:
  FavoritesFeature(FeatureHost& main, SpecialFolders& folders);
  FavoritesFeature(const FavoritesFeature&) = delete;
  FavoritesFeature& operator=(const FavoritesFeature&) = delete;

  void mnuImpIEFav_Click();  // the import window, not modal
  void mnuIEFav_Click();     // the export, then one message

  frmImportIEFav& ImportForm();

 private:
  FeatureHost& main_;
  SpecialFolders& folders_;
  std::unique_ptr<frmImportIEFav> import_;
};

}  // namespace linkshelf
