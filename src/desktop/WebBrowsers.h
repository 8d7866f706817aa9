#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "ports/OpenPages.h"
#include "ports/WindowList.h"

// Finding the page a running browser shows, for the tray's "Add Bookmark"
// (forms/main/TrayCapture.h): the page title from the browser window's title,
// the address from where the browser keeps its open pages readably (on Linux
// no program can read another program's address box).
namespace linkshelf {

// Where a browser's open pages can be read, if anywhere.
enum class PageSource { None, FirefoxSession };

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
    {"Chromium", " - Chromium", PageSource::None},
    {"Google Chrome", " - Google Chrome", PageSource::None},
    {"Brave", " - Brave", PageSource::None},
    {"Vivaldi", " - Vivaldi", PageSource::None},
    {"Epiphany", " - Epiphany", PageSource::None},
    {"Epiphany", " \u2014 Epiphany", PageSource::None},
    {"Web", " - Web", PageSource::None},
    {"Web", " \u2014 Web", PageSource::None},
    {"Falkon", " - Falkon", PageSource::None},
    {"Konqueror", " - Konqueror", PageSource::None},
    {"Konqueror", " \u2014 Konqueror", PageSource::None},
    {"Konqueror", " \u2013 Konqueror", PageSource::None},
    {"Opera", " - Opera", PageSource::None},
}};

// The longest suffix that ends `title`, or nullptr when it is no browser's.
const BrowserSuffix* MatchBrowserTitle(std::string_view title);

struct BrowserCapture {
  bool found = false;    // a browser window was found
  std::string browser;   // which one
  std::string name;      // its title without the suffix
  std::string address;   // empty when the browser keeps no readable address for it
  // Why the open pages could not be read (naming the file), when they exist
  // but are unreadable. The capture still gives the name.
  std::string error;
};

// The first window, front to back, that is on screen and whose title ends
// with a browser suffix. Private windows have no readable pages; Firefox's
// pages are matched to the window by the selected tab's title.
BrowserCapture CaptureBrowserPage(const std::vector<TopLevelWindow>& windows, OpenPages& firefoxPages);

}  // namespace linkshelf
