#include "forms/main/TrayCapture.h"

#include "store/Registry.h"

namespace linkshelf {

BrowserCapture TrayCapture::AddBookmarkFromBrowser() {
  frmAddBookmark& form = main_.AddBookmarkForm();
  BrowserCapture capture = CaptureBrowserPage(windows_.TopLevelWindows(), firefox_);
  form.EnsureLoaded();
  if (capture.found) {
    form.txtAddress.caption = capture.address;
    form.txtName.caption = capture.name;
  }
  form.chkMore.visible = false;
  form.lblClick.visible = false;
  form.chkMoreValue = false;
  // The name is usable without the address, so the dialog still opens; the
  // user learns why the address box stayed empty.
  if (!capture.error.empty())
    main_.Ports().dialogs.MsgBox("The address of the page could not be read: " + capture.error, kAppName,
                                 MsgIcon::Exclamation);
  main_.Ports().host.Show(form, ShowMode::Modeless);
  return capture;
}

}  // namespace linkshelf
