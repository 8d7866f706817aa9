#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "forms/dialogs/frmAddBookmark.h"
#include "forms/main/CategoryBrowser.h"
#include "forms/main/DetailsPanel.h"
#include "forms/main/FeatureHost.h"
#include "forms/main/MenuTable.h"
#include "store/DataFile.h"
#include "store/Registry.h"

// A main window for features to be built over, without the main window: the
// real menu table and category column, and a record of what the features
// asked of it. The ports are the test's.
namespace linkshelf::fakes {

class FakeFeatureHost final : public FeatureHost, private MainWindowLink {
 public:
  explicit FakeFeatureHost(ProgramPorts ports)
      : registry(ports.settings),
        dataFile(registry, ports.dialogs),
        details(dataFile, ports.dialogs, ports.clock, ports.shell),
        browser(dataFile, details),
        ports_(ports) {}

  Registry registry;
  DataFile dataFile;
  DetailsPanel details;
  CategoryBrowser browser;
  MenuTable menus = MenuTable::MainMenus();
  Record shown;  // what ShownBookmark gives
  std::string caption = "Linkshelf";
  std::vector<std::string> calls;  // "commit", "reset", "reset from text", in order

  bool BindMenu(const std::string& item, std::function<void()> command) override {
    return menus.Bind(item, std::move(command));
  }
  const ProgramPorts& Ports() const override { return ports_; }
  Registry& Settings() override { return registry; }
  DataFile& File() override { return dataFile; }
  void CommitPendingEdit() override { calls.push_back("commit"); }
  Record ShownBookmark() const override { return shown; }
  frmAddBookmark& AddBookmarkForm() override {
    MainWindowLink& link = *this;
    if (!addBookmark_) addBookmark_ = std::make_unique<frmAddBookmark>(dataFile, ports_.dialogs, ports_.clock, link);
    return *addBookmark_;
  }
  const std::string& WindowCaption() const override { return caption; }
  void SetWindowCaption(std::string text) override { caption = std::move(text); }
  void ResetCategories() override {
    calls.push_back("reset");
    browser.ResetCategories();
    Notify();
  }
  void ResetCategoriesFrom(std::string_view text) override {
    calls.push_back("reset from text");
    browser.ResetCategoriesFrom(text);
    Notify();
  }
  CategoryBrowser& Column() override { return browser; }
  void OnFileChanged(std::function<void()> observer) override { observers_.push_back(std::move(observer)); }

 private:
  // MainWindowLink, for the Add Bookmark dialog: no category button has the focus.
  std::optional<std::string> FocusedCategoryButton() const override { return std::nullopt; }
  void Notify() const {
    for (const auto& observer : observers_) observer();
  }
  ProgramPorts ports_;
  std::unique_ptr<frmAddBookmark> addBookmark_;
  std::vector<std::function<void()>> observers_;
};

}  // namespace linkshelf::fakes
