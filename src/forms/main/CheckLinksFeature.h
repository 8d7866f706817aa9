#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "forms/dialogs/frmCheckLinks.h"
#include "forms/main/FeatureHost.h"
#include "ports/LinkChecker.h"
#include "store/Mending.h"

// Options > "Check Links...": the window that checks the bookmarks'
// addresses (the open category's, or the whole collection's) and mends the
// moved and dead ones, each mend one write. The window is modeless: a check
// of a large collection takes minutes, and the main window stays in use.
namespace linkshelf {

class CheckLinksFeature final {
 public:
  CheckLinksFeature(FeatureHost& main, LinkChecker& checker);
  ~CheckLinksFeature();
  CheckLinksFeature(const CheckLinksFeature&) = delete;
  CheckLinksFeature& operator=(const CheckLinksFeature&) = delete;

  void mnuOptionsCheckLinks_Click();
  // The bookmarks of the whole collection (scope 0) or of the category
  // scopes[scope] of the window.
  std::optional<std::vector<Record>> Records(std::size_t scope);
  MendResult Mend(const std::vector<RecordChange>& changes);

 private:
  FeatureHost& main_;
  LinkChecker& checker_;
  std::vector<std::string> categories_;  // as the window lists them
  // The window's model, kept while the feature lives: the menu item brings
  // an open window to the front, and loads a closed one afresh.
  std::unique_ptr<frmCheckLinks> form_;
};

}  // namespace linkshelf
