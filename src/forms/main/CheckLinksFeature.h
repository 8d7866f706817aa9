#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "forms/main/FeatureHost.h"
#include "ports/LinkChecker.h"
#include "store/Mending.h"

// Options > "Check Links...": the window that checks the bookmarks'
// addresses (the open category's, or the whole collection's) and mends the
// moved and dead ones, each mend one write.
namespace linkshelf {

class CheckLinksFeature final {
 public:
  CheckLinksFeature(FeatureHost& main, LinkChecker& checker);
  CheckLinksFeature(const CheckLinksFeature&) = delete;
  CheckLinksFeature& operator=(const CheckLinksFeature&) = delete;

  void mnuOptionsCheckLinks_Click();
  // The bookmarks of the whole collection (scope 0) or of categories[scope - 1].
  std::optional<std::vector<Record>> Records(const std::vector<std::string>& categories, std::size_t scope);
  MendResult Mend(const std::vector<RecordChange>& changes);

 private:
  FeatureHost& main_;
  LinkChecker& checker_;
};

}  // namespace linkshelf
