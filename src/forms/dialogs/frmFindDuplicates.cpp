/*
 * Keeps the state behind a window that lists bookmarks sharing an address, in groups. Load takes
 * the groups and builds a table of flags of the same shape, which the two selection handlers edit
 * and btnDelete_Click reads by the same indices. A change to either table ends in Refresh, which
 * works out the summary and the Delete button anew. Deletion goes through the callback given at
 * construction, and the list it returns comes back in through Load.
 */
#include "forms/dialogs/frmFindDuplicates.h"

#include <utility>

namespace linkshelf {

frmFindDuplicates::frmFindDuplicates(Shell& shell, Remove remove)
    : lblSummary(MakeControl("lblSummary", {120, 120, 10560, 360})),
      lstDuplicates(MakeControl("lstDuplicates", {120, 540, 10560, 4800})),
      btnDelete(MakeControl("btnDelete", {7920, 5460, 1320, 420}, "&Delete")),
      btnClose(MakeControl("btnClose", {9360, 5460, 1320, 420}, "Close")),
      shell_(shell),
      remove_(std::move(remove)) {}

void frmFindDuplicates::Load(DuplicateList found) {
  groups = std::move(found);
  // One flag per entry, all false: groups of 2 and 3 entries give rows of 2 and 3 flags.
  // btnDelete_Click and Refresh index both tables without a range check, so their shapes must stay
  // equal.
  selected.assign(groups.size(), {});
  for (std::size_t g = 0; g < groups.size(); ++g) selected[g].assign(groups[g].entries.size(), false);
  ++generation;
  Refresh();
}

void frmFindDuplicates::lstDuplicates_Select(std::size_t group, std::size_t entry, bool on) {
  if (group >= selected.size() || entry >= selected[group].size()) return;
  selected[group][entry] = on;
  Refresh();
}

void frmFindDuplicates::lstDuplicates_SelectionChanged(const std::vector<std::pair<std::size_t, std::size_t>>& rows) {
  // The rows are the whole new selection, so old flags go first; otherwise an entry no longer
  // selected would still be deleted.
  for (std::vector<bool>& group : selected) group.assign(group.size(), false);
  for (const auto& [group, entry] : rows)
    if (group < selected.size() && entry < selected[group].size()) selected[group][entry] = true;
  Refresh();
}

void frmFindDuplicates::lstDuplicates_Open(std::size_t group, std::size_t entry) {
  if (group >= groups.size() || entry >= groups[group].entries.size()) return;
  shell_.Open(std::string(groups[group].entries[entry].address));
}

void frmFindDuplicates::btnDelete_Click() {
  std::vector<DuplicateEntry> chosen;
  for (std::size_t g = 0; g < groups.size(); ++g)
    for (std::size_t e = 0; e < groups[g].entries.size(); ++e)
      if (selected[g][e]) chosen.push_back(groups[g].entries[e]);
  if (chosen.empty()) return;
  Load(remove_(chosen));
}

void frmFindDuplicates::btnClose_Click() { closed = true; }

void frmFindDuplicates::Refresh() {
  std::size_t bookmarks = 0;
  std::size_t chosen = 0;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    bookmarks += groups[g].entries.size();
    for (const bool on : selected[g]) chosen += on ? 1 : 0;
  }
  // Groups of 2 and 3 entries read as 2 addresses and 5 bookmarks.
  lblSummary.caption = groups.empty()
                           ? "No address is held more than once."
                           : std::to_string(groups.size()) + (groups.size() == 1 ? " address is" : " addresses are") +
                                 " held by more than one bookmark (" + std::to_string(bookmarks) +
                                 " bookmarks). Select the ones to delete; double-click one to open it.";
  btnDelete.enabled = chosen > 0;
}

}  // namespace linkshelf
