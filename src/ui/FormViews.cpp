#include "ui/AddBookmarkDialog.h"
#include "ui/ChangeDirectoryDialog.h"
#include "ui/ImportFavoritesDialog.h"
#include "ui/QtFormHost.h"

namespace linkshelf {

void RegisterFormViews(QtFormHost& host) {
  using Context = QtFormHost::ViewContext;
  host.Register<frmAddBookmark>([](frmAddBookmark& form, const Context& c) -> QDialog* {
    return new AddBookmarkDialog(form, c.changed, c.parent);
  });
  host.Register<frmChngDirectory>(
      [](frmChngDirectory& form, const Context& c) -> QDialog* { return new ChangeDirectoryDialog(form, c.parent); });
  host.Register<frmImportIEFav>([](frmImportIEFav& form, const Context& c) -> QDialog* {
    return new ImportFavoritesDialog(form, c.changed, c.parent);
  });
}

}  // namespace linkshelf
