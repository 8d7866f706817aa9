#pragma once

#include <vector>

#include "exchange/Duplicates.h"
#include "forms/main/FeatureHost.h"

// Options > "Find Duplicates...": the window of addresses held more than
// once, and the deletes it asks for, each one write.
namespace linkshelf {

class DuplicatesFeature final {
 public:
  explicit DuplicatesFeature(FeatureHost& main);
  DuplicatesFeature(const DuplicatesFeature&) = delete;
  DuplicatesFeature& operator=(const DuplicatesFeature&) = delete;

  void mnuFindDuplicates_Click();
  // Deletes the entries in one write; the groups as the file then holds them.
  DuplicateList Remove(const std::vector<DuplicateEntry>& entries);

 private:
  FeatureHost& main_;
};

}  // namespace linkshelf
