#include "desktop/WebBrowsers.h"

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

}  // namespace linkshelf
