#include "desktop/WebBrowsers.h"

#include "store/Registry.h"

namespace linkshelf {

const BrowserSuffix* MatchBrowserTitle(std::string_view title) {
  const BrowserSuffix* best = nullptr;
  for (const auto& entry : kBrowserSuffixes)
    if (title.ends_with(entry.suffix) && (best == nullptr || entry.suffix.size() > best->suffix.size())) best = &entry;
  return best;
}

BrowserCapture CaptureBrowserPage(const std::vector<TopLevelWindow>& windows, OpenPages& firefoxPages) {
  BrowserCapture capture;
  for (const auto& window : windows) {
    // A hidden window shows no page to the user; a browser's unmapped
    // helper windows and minimised windows would otherwise win over the one
    // in front.
    if (window.hidden) continue;
    const BrowserSuffix* match = MatchBrowserTitle(window.title);
    if (match == nullptr) continue;
    capture.found = true;
    capture.browser = std::string(match->browser);
    capture.name = window.title.substr(0, window.title.size() - match->suffix.size());
    if (match->pages == PageSource::FirefoxSession) {
      OpenPagesResult pages = firefoxPages.SelectedTabs();
      capture.error = std::move(pages.error);
      for (const auto& page : pages.pages) {
        if (page.title == capture.name) {
          capture.address = page.url;
          break;
        }
      }
    }
    return capture;
  }
  return capture;
}

BrowserCapture WebBrowsers::AddBookmarkFromBrowser(frmAddBookmark& form) {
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
    dialogs_.MsgBox("The address of the page could not be read: " + capture.error, kAppName, MsgIcon::Exclamation);
  host_.Show(form, ShowMode::Modeless);
  return capture;
}

}  // namespace linkshelf
