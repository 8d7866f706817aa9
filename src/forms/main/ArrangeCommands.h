#pragma once

#include <string>

#include "forms/main/FeatureHost.h"
#include "store/Collation.h"

// Options > "Sort Category", "Sort Categories", "Move Up" (Alt+Up) and
// "Move Down" (Alt+Down): the open category's bookmarks or the category
// list sorted by name in the user's collation, and the selected bookmark or
// the focused category button moved one place. Each reads the data file
// once and writes it once (store/Arranging.h), then shows the column again
// as the user left it: the category open, the bookmark selected, the focus
// on the moved button.
namespace linkshelf {

class ArrangeCommands final {
 public:
  explicit ArrangeCommands(FeatureHost& main);
  ArrangeCommands(const ArrangeCommands&) = delete;
  ArrangeCommands& operator=(const ArrangeCommands&) = delete;

  void SortCategory();
  void SortCategories();
  // -1: up, +1: down. The selected bookmark moves among its category's
  // bookmarks; with none selected, the focused category button moves.
  void Move(int step);

 private:
  std::string OpenCategory() const;
  FeatureHost& main_;
  NameCollator collator_;
};

}  // namespace linkshelf
