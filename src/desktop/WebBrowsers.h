#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "ports/OpenPages.h"
#include "ports/PageHistory.h"
#include "ports/WindowList.h"

// Finding the page a running browser shows, for the tray's "Add Bookmark"
// (forms/main/TrayCapture.h): the page title from the browser window's title,
// the address from where the browser keeps its open pages readably, or else
// from its history by that title (on Linux no program can read another
// program's address box).
namespace linkshelf {

// Where a browser's open pages can be read, if anywhere: Firefox's session
// (its history when the session has no page of the title yet), the Chromium
// family's history alone. A private window's pages are in neither.
enum class PageSource { None, FirefoxSession, History };

struct BrowserSuffix {
  std::string_view browser;
  std::string_view suffix;  // compared with the end of a window title, case-sensitive
  PageSource pages;
};

// Every title ending that marks a browser window, in one place. The two
// classic ones come first; the Linux browsers follow with their window-title
// endings as they write them (Firefox switched from " - " to an em dash;
// Konqueror's dash follows the KDE version).
inline constexpr std::array<BrowserSuffix, 19> kBrowserSuffixes{{
    {"Netscape", " - Netscape", PageSource::None},
    {"Internet Explorer", " - Microsoft Internet Explorer", PageSource::None},
    {"Firefox", " - Mozilla Firefox", PageSource::FirefoxSession},
    {"Firefox", " \u2014 Mozilla Firefox", PageSource::FirefoxSession},
    {"Firefox", " - Mozilla Firefox Private Browsing", PageSource::None},
    {"Firefox", " \u2014 Mozilla Firefox Private Browsing", PageSource::None},
    {"Chromium", " - Chromium", PageSource::History},
    {"Google Chrome", " - Google Chrome", PageSource::History},
    {"Brave", " - Brave", PageSource::History},
    {"Vivaldi", " - Vivaldi", PageSource::History},
    {"Epiphany", " - Epiphany", PageSource::None},
    {"Epiphany", " \u2014 Epiphany", PageSource::None},
    {"Web", " - Web", PageSource::None},
    {"Web", " \u2014 Web", PageSource::None},
    {"Falkon", " - Falkon", PageSource::None},
    {"Konqueror", " - Konqueror", PageSource::None},
    {"Konqueror", " \u2014 Konqueror", PageSource::None},
    {"Konqueror", " \u2013 Konqueror", PageSource::None},
    {"Opera", " - Opera", PageSource::History},
}};

// The longest suffix that ends `title`, or nullptr when it is no browser's.
const BrowserSuffix* MatchBrowserTitle(std::string_view title);

// A browser's main windows by their window class, for the titles that carry
// no page: a page without a title, about:blank or a new private window is
// titled with the browser's name alone ("Mozilla Firefox"). The instance is
// compared whole (up to a " (" with a profile folder, as Chromium started with
// its own folder writes) and the class by its start, both ignoring case, so that
// "firefox", "firefox-esr" and the snap's "firefox_firefox" all count; a
// browser's other windows (Firefox's Library is "Places") do not.
struct BrowserClass {
  std::string_view browser;
  std::string_view instance;
  std::string_view classStart;
  PageSource pages;
};
inline constexpr std::array<BrowserClass, 7> kBrowserClasses{{
    {"Firefox", "navigator", "firefox", PageSource::FirefoxSession},
    {"Chromium", "chromium", "chromium", PageSource::History},
    {"Chromium", "chromium-browser", "chromium", PageSource::History},
    {"Google Chrome", "google-chrome", "google-chrome", PageSource::History},
    {"Brave", "brave-browser", "brave", PageSource::History},
    {"Vivaldi", "vivaldi-stable", "vivaldi", PageSource::History},
    {"Opera", "opera", "opera", PageSource::History},
}};

const BrowserClass* MatchBrowserClass(const TopLevelWindow& window);

struct BrowserCapture {
  bool found = false;   // a browser window was found
  std::string browser;  // which one
  std::string name;     // its title without the suffix
  std::string address;  // empty when the browser keeps no readable address for it
  // Why the open pages could not be read (naming the file), when they exist
  // but are unreadable. The capture still gives the name.
  std::string error;
};

// The first window, front to back, that is on screen and is a browser's by
// its title's suffix or its window class; a browser window is never passed
// over for one behind it. Private windows have no readable pages; Firefox's
// pages (front window first) are matched to the window by the selected tab's
// title, and a window titled with the browser's name alone to the front
// window's untitled page, whose address then serves as its name too. A
// titled page whose address the session does not hold (yet), and every
// page of the Chromium family, takes the address of the page of that title
// the browser visited last.
BrowserCapture CaptureBrowserPage(const std::vector<TopLevelWindow>& windows, OpenPages& firefoxPages,
                                  PageHistory& history);

}  // namespace linkshelf
