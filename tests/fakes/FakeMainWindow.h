#pragma once

#include <optional>
#include <string>

#include "forms/dialogs/frmAddBookmark.h"

// The little of the main window that the Add Bookmark dialog sees, for tests.
namespace linkshelf::fakes {

class FakeMainWindow final : public MainWindowLink {
 public:
  int resets = 0;
  std::optional<std::string> chosenCategory;
  void ResetCategories() override { ++resets; }
  std::optional<std::string> ChosenCategory() const override { return chosenCategory; }
};

}  // namespace linkshelf::fakes
