#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "exchange/Duplicates.h"
#include "forms/FormControls.h"
#include "ports/FormHost.h"
#include "ports/Shell.h"

// The "Find Duplicates" window: every address the collection holds more than
// once, grouped, each bookmark with its category, name and dates. Any number
// can be selected and deleted in one write; opening one does not count as a
// visit.
namespace linkshelf {

class frmFindDuplicates final : public FormModel {
 public:
  std::string_view FormName() const override { return "frmFindDuplicates"; }

  // `remove` deletes the entries from the data file in one write and gives
  // the groups as the file then holds them.
  using Remove = std::function<DuplicateList(const std::vector<DuplicateEntry>&)>;
  frmFindDuplicates(Shell& shell, Remove remove);

  std::string Caption = "Find Duplicates";
  Twips size{0, 0, 10800, 6000};
  Control lblSummary, lstDuplicates, btnDelete, btnClose;
  DuplicateList groups;
  std::vector<std::vector<bool>> selected;  // [group][entry]
  // Grows each time `groups` is replaced, so a view knows to rebuild its list.
  int generation = 0;
  bool closed = false;

  void Load(DuplicateList found);
  void lstDuplicates_Select(std::size_t group, std::size_t entry, bool on);
  // The list's whole selection at once, as {group, entry} pairs.
  void lstDuplicates_SelectionChanged(const std::vector<std::pair<std::size_t, std::size_t>>& rows);
  void lstDuplicates_Open(std::size_t group, std::size_t entry);
  void btnDelete_Click();
  void btnClose_Click();

 private:
  void Refresh();
  Shell& shell_;
  Remove remove_;
};

}  // namespace linkshelf
