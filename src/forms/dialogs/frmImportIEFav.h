#pragma once

#include <string>
#include <string_view>

#include "exchange/DroppedLinks.h"
#include "forms/FormControls.h"
#include "forms/main/CategoryBrowser.h"
#include "ports/Clock.h"
#include "ports/Dialogs.h"
#include "ports/FormHost.h"
#include "ports/Shell.h"
#include "ports/SpecialFolders.h"
#include "store/DataFile.h"

namespace linkshelf {

// "Import Internet Explorer Favorites": a window the user drops shortcut
// files, folders of them and web links on. Each drop is one batch and ends
// with one summary message; closing the window rebuilds the main window's
// category column.
class frmImportIEFav final : public FormModel {
 public:
  frmImportIEFav(DataFile& file, Dialogs& dialogs, Clock& clock, Shell& shell, SpecialFolders& folders,
                 CategoryBrowser& browser);
  std::string_view FormName() const override { return "frmImportIEFav"; }

  std::string Caption = "Import Internet Explorer Favorites";
  // Wider than designed, so that a title bar shows the whole caption.
  Twips size{0, 0, 6480, 2100};
  Control frmInstructions, cmdOpenFavorites;
  bool loaded = false;

  void Form_Load();
  // Opens the Favorites folder in the file manager, making it first when it
  // is missing, so the user has a window to drag from.
  void cmdOpenFavorites_Click();
  void Form_OLEDragDrop(const DroppedItems& drop);
  void Form_Unload();

  // The category of a web link dropped here: the one a shortcut lying
  // straight in the Favorites folder gets, the folder's own name.
  std::string LinkCategory() const;

 private:
  DataFile& file_;
  Dialogs& dialogs_;
  Clock& clock_;
  Shell& shell_;
  SpecialFolders& folders_;
  CategoryBrowser& browser_;
};

}  // namespace linkshelf
