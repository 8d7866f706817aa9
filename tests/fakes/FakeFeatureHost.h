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
        dataFile(ports.dialogs, DataPathFromSettings(registry)),
        details(dataFile, ports.dialogs, ports.clock, ports.shell),
        browser(dataFile, details),
        ports_(ports) {}

  Registry registry;
  DataFile dataFile;
  DetailsPanel details;
  CategoryBrowser browser;
  MenuTable menus = MenuTable::MainMenus();
  Record shown;                               // what ShownBookmark gives
  std::optional<std::string> chosenCategory;  // the category the user chose in the window, if any
  std::string caption = "Linkshelf";
  std::vector<std::string> calls;  // "commit", "reset", "reset from text", "afresh", in order

  bool BindMenu(const std::string& item, std::function<void()> command) override {
    return menus.Bind(item, std::move(command));
  }
  MenuItem* FindMenu(const std::string& item) override { return menus.Find(item); }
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
  void ResetCategoriesShowing(std::string_view text, const ColumnState& state) override {
    ResetCategoriesFrom(text);
    shownAfterReset = state;
  }
  std::optional<std::string> FocusedCategory() const override { return focusedCategory; }
  ColumnState shownAfterReset;                 // what the last ResetCategoriesShowing asked for
  std::optional<std::string> focusedCategory;  // what FocusedCategory gives
  void ShowFileAfresh(std::optional<std::string_view> text) override {
    calls.push_back("afresh");
    if (text)
      browser.ResetCategoriesFrom(*text);
    else
      browser.ResetCategories();
    Notify();
  }
  void OnFileChanged(std::function<void()> observer) override { observers_.push_back(std::move(observer)); }

 private:
  // MainWindowLink, for the Add Bookmark dialog's preset.
  std::optional<std::string> ChosenCategory() const override { return chosenCategory; }
  void Notify() const {
    for (const auto& observer : observers_) observer();
  }
  ProgramPorts ports_;
  std::unique_ptr<frmAddBookmark> addBookmark_;
  std::vector<std::function<void()>> observers_;
};

}  // namespace linkshelf::fakes
