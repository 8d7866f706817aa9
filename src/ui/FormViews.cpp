/*
 * Ties each form type to a function that builds its dialog, so the host can open a view from the
 * form alone. Registering builds no dialog; the form, the parent and the change callback arrive
 * when the host calls the function.
 */
#include "ui/AboutDialog.h"
#include "ui/AddBookmarkDialog.h"
#include "ui/ChangeDirectoryDialog.h"
#include "ui/CheckLinksDialog.h"
#include "ui/FindBookmarkDialog.h"
#include "ui/FindDuplicatesDialog.h"
#include "ui/ImportBrowserDialog.h"
#include "ui/ImportFavoritesDialog.h"
#include "ui/PropertiesDialog.h"
#include "ui/QtFormHost.h"
#include "ui/QuickLinkDialog.h"

namespace linkshelf {

// A new form needs an entry here to be paired with its dialog. The written return type makes each
// lambda give the host a plain QDialog pointer, whatever dialog it creates.
void RegisterFormViews(QtFormHost& host) {
  using Context = QtFormHost::ViewContext;
  host.Register<frmAddBookmark>([](frmAddBookmark& form, const Context& c) -> QDialog* {
    return new AddBookmarkDialog(form, c.changed, c.parent);
  });
  host.Register<frmChngDirectory>(
      [](frmChngDirectory& form, const Context& c) -> QDialog* { return new ChangeDirectoryDialog(form, c.parent); });
  host.Register<frmFindBookmark>(
      [](frmFindBookmark& form, const Context& c) -> QDialog* { return new FindBookmarkDialog(form, c.parent); });
  host.Register<frmQuickLink>(
      [](frmQuickLink& form, const Context& c) -> QDialog* { return new QuickLinkDialog(form, c.parent); });
  host.Register<frmProp>(
      [](frmProp& form, const Context& c) -> QDialog* { return new PropertiesDialog(form, c.parent); });
  host.Register<frmAbout>([](frmAbout& form, const Context& c) -> QDialog* { return new AboutDialog(form, c.parent); });
  // This dialog also takes the change callback, as it is a window beside the main one: it calls it
  // after each drop is read and again on closing.
  host.Register<frmImportIEFav>([](frmImportIEFav& form, const Context& c) -> QDialog* {
    return new ImportFavoritesDialog(form, c.changed, c.parent);
  });
  host.Register<frmImportBrowser>(
      [](frmImportBrowser& form, const Context& c) -> QDialog* { return new ImportBrowserDialog(form, c.parent); });
  host.Register<frmFindDuplicates>(
      [](frmFindDuplicates& form, const Context& c) -> QDialog* { return new FindDuplicatesDialog(form, c.parent); });
  host.Register<frmCheckLinks>(
      [](frmCheckLinks& form, const Context& c) -> QDialog* { return new CheckLinksDialog(form, c.parent); });
}

}  // namespace linkshelf
