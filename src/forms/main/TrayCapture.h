#pragma once

#include "desktop/WebBrowsers.h"
#include "forms/main/FeatureHost.h"
#include "ports/OpenPages.h"
#include "ports/WindowList.h"

// The tray's "Add Bookmark": the page the browser in front shows, taken into
// the main window's Add Bookmark dialog.
namespace linkshelf {

class TrayCapture final {
 public:
  TrayCapture(FeatureHost& main, WindowList& windows, OpenPages& firefoxPages)
      : main_(main), windows_(windows), firefox_(firefoxPages) {}

  // Captures, fills the dialog (after its own load, so the captured texts
  // replace its defaults) and shows it modeless without its "add another"
  // option, so it closes after one add. A title holding characters the data
  // file refuses goes in as it is; the add refuses it.
  BrowserCapture AddBookmarkFromBrowser();

 private:
  FeatureHost& main_;
  WindowList& windows_;
  OpenPages& firefox_;
};

}  // namespace linkshelf
