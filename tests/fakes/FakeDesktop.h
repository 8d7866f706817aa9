#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ports/Help.h"
#include "ports/OpenPages.h"
#include "ports/PageHistory.h"
#include "ports/Programs.h"
#include "ports/TrayIcon.h"
#include "ports/WindowList.h"

// In-memory stand-ins for the tray, the window list and a browser's open
// pages, for tests only.
namespace linkshelf::fakes {

class FakeTrayIcon final : public TrayIcon {
 public:
  bool desktopHasTray = true;
  bool shown = false;
  std::string tip;
  int shows = 0;
  int popups = 0;
  TrayIconListener* listener = nullptr;
  std::vector<TrayMenuItem> lastMenu;  // what the latest popup showed
  // Runs while the popup is "open" and gives the chosen item's name.
  std::function<std::string(const std::vector<TrayMenuItem>&)> onPopup;

  bool DesktopHasTray() const override { return desktopHasTray; }
  void ShowIcon(const std::string& text) override {
    ++shows;
    if (!shown) tip = text;
    shown = true;
  }
  void RemoveIcon() override { shown = false; }
  bool IconShown() const override { return shown; }
  void SetListener(TrayIconListener* l) override { listener = l; }
  std::string PopupMenu(const std::vector<TrayMenuItem>& items) override {
    ++popups;
    lastMenu = items;
    return onPopup ? onPopup(items) : std::string();
  }
  void Notify(TrayEvent event) {
    if (listener != nullptr) listener->TrayNotify(event);
  }
};

class FakeWindowList final : public WindowList {
 public:
  std::vector<TopLevelWindow> windows;
  std::vector<TopLevelWindow> TopLevelWindows() override { return windows; }
};

class FakeOpenPages final : public OpenPages {
 public:
  OpenPagesResult result;
  int reads = 0;
  OpenPagesResult SelectedTabs() override {
    ++reads;
    return result;
  }
};

// A history of (browser, title) -> address; records what it was asked.
class FakePageHistory final : public PageHistory {
 public:
  std::map<std::pair<std::string, std::string>, std::string> addresses;
  std::vector<std::pair<std::string, std::string>> asked;
  std::string AddressForTitle(std::string_view browser, std::string_view title) override {
    asked.emplace_back(browser, title);
    const auto it = addresses.find({std::string(browser), std::string(title)});
    return it == addresses.end() ? std::string() : it->second;
  }
};

// The help window: records which page was asked for.
class RecordingHelp final : public Help {
 public:
  ActionResult result;
  std::vector<std::string> calls;  // "contents", "search"
  ActionResult ShowContents() override {
    calls.push_back("contents");
    return result;
  }
  ActionResult ShowSearch() override {
    calls.push_back("search");
    return result;
  }
};

// A machine with no other programs installed; records what was started.
class RecordingPrograms final : public Programs {
 public:
  std::vector<std::vector<std::string>> started;
  std::optional<std::string> Find(const std::string&) override { return std::nullopt; }
  ActionResult Start(const std::vector<std::string>& argv) override {
    started.push_back(argv);
    return ActionResult::Fail("not installed");
  }
};

}  // namespace linkshelf::fakes
