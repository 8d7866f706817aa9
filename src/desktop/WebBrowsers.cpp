#include "desktop/WebBrowsers.h"

#include "store/Text.h"

namespace linkshelf {

const BrowserSuffix* MatchBrowserTitle(std::string_view title) {
  const BrowserSuffix* best = nullptr;
  for (const auto& entry : kBrowserSuffixes)
    if (title.ends_with(entry.suffix) && (best == nullptr || entry.suffix.size() > best->suffix.size())) best = &entry;
  return best;
}

namespace {

// The suffix entry whose browser name alone (the suffix less its " - ") is
// the whole title.
const BrowserSuffix* MatchBareName(std::string_view title) {
  for (const auto& entry : kBrowserSuffixes) {
    const auto gap = entry.suffix.find(' ', 1);
    if (gap != std::string_view::npos && entry.suffix.substr(gap + 1) == title) return &entry;
  }
  return nullptr;
}

}  // namespace

const BrowserClass* MatchBrowserClass(const TopLevelWindow& window) {
  for (const auto& entry : kBrowserClasses) {
    // Chromium started with its own profile folder adds it: "chromium (/path)".
    const std::string_view instance = std::string_view(window.instance).substr(0, window.instance.find(" ("));
    if (IEquals(instance, entry.instance) && IStartsWith(window.windowClass, entry.classStart)) return &entry;
  }
  return nullptr;
}

BrowserCapture CaptureBrowserPage(const std::vector<TopLevelWindow>& windows, OpenPages& firefoxPages,
                                  PageHistory& history) {
  BrowserCapture capture;
  for (const auto& window : windows) {
    // A hidden window shows no page to the user; a browser's unmapped
    // helper windows and minimised windows would otherwise win over the one
    // in front.
    if (window.hidden) continue;
    const BrowserSuffix* match = MatchBrowserTitle(window.title);
    const BrowserClass* kind = MatchBrowserClass(window);
    if (match == nullptr && kind == nullptr) continue;
    capture.found = true;
    PageSource source = PageSource::None;
    bool untitled = false;
    if (match != nullptr) {
      capture.browser = std::string(match->browser);
      capture.name = window.title.substr(0, window.title.size() - match->suffix.size());
      source = match->pages;
    } else if (const BrowserSuffix* bare = MatchBareName(window.title)) {
      capture.browser = std::string(bare->browser);
      source = bare->pages;
      untitled = true;
    } else {
      // A title of a form the table does not know: the page is named by it.
      capture.browser = std::string(kind->browser);
      capture.name = window.title;
      source = kind->pages;
    }
    if (source == PageSource::FirefoxSession) {
      OpenPagesResult pages = firefoxPages.SelectedTabs();
      capture.error = std::move(pages.error);
      for (const auto& page : pages.pages) {
        if (untitled ? page.Untitled() : page.title == capture.name) {
          capture.address = page.url;
          if (untitled) capture.name = page.url;
          break;
        }
      }
    }
    if (source != PageSource::None && !untitled && capture.address.empty())
      capture.address = history.AddressForTitle(capture.browser, capture.name);
    return capture;
  }
  return capture;
}

}  // namespace linkshelf
