/*
 * Serves two Favorites menu items: an import window kept between uses, and an export done in a
 * single call.
 */
#include "forms/main/FavoritesFeature.h"

#include "exchange/FavoritesCommands.h"

namespace linkshelf {

FavoritesFeature::FavoritesFeature(FeatureHost& main, SpecialFolders& folders) : main_(main), folders_(folders) {
  main_.BindMenu("mnuImpIEFav", [this] { mnuImpIEFav_Click(); });
  main_.BindMenu("mnuIEFav", [this] { mnuIEFav_Click(); });
}

frmImportIEFav& FavoritesFeature::ImportForm() {
  // Built on first use and kept in a member, because a modeless window must outlive the click that
  // shows it.
  if (!import_) {
    const ProgramPorts& ports = main_.Ports();
    import_ = std::make_unique<frmImportIEFav>(main_.File(), ports.dialogs, ports.clock, ports.shell, folders_,
                                               main_.Column());
  }
  return *import_;
}

void FavoritesFeature::mnuImpIEFav_Click() {
  frmImportIEFav& form = ImportForm();
  // Clicking again while the form is loaded shows it without repeating Form_Load.
  if (!form.loaded) form.Form_Load();
  main_.Ports().host.Show(form, ShowMode::Modeless);
}

void FavoritesFeature::mnuIEFav_Click() { ExportFavoritesCommand(main_.File(), folders_, main_.Ports().dialogs); }

}  // namespace linkshelf
