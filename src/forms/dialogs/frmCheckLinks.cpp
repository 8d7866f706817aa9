/*
 * Runs a link check over a scope of bookmarks and lets the user update, delete or open the rows it
 * lists. Start turns the scope's records into rows, hands each distinct address to the checker
 * once, and spreads the answers over the rows as callbacks arrive. The buttons collect row indices
 * and pass them to Mend, which writes them in one call and then marks the rows. Rows are not
 * removed after a deletion, so indices stay valid until the next Start replaces them all. Refresh
 * derives captions and enabled buttons from that state and ends nearly every change.
 */
#include "forms/dialogs/frmCheckLinks.h"

#include <unordered_map>
#include <utility>

namespace linkshelf {

namespace {

// More at once would flood the browser with windows.
constexpr std::size_t kMostOpenedAtOnce = 10;

std::string Bookmarks(std::size_t n) { return std::to_string(n) + (n == 1 ? " bookmark" : " bookmarks"); }

// A row qualifies only with a permanent move, a known final address and no earlier mend. Mend
// relies on this when it reads the outcome without testing it.
bool CanUpdate(const CheckedLink& row) {
  return !row.Deleted() && row.outcome && row.outcome->status == LinkStatus::MovedPermanently &&
         !row.outcome->finalAddress.empty() && row.mended.empty();
}

}  // namespace

frmCheckLinks::frmCheckLinks(LinkChecker& checker, Shell& shell, Dialogs& dialogs, Actions actions)
    : lblScope(MakeControl("lblScope", {120, 120, 720, 300}, "Check:")),
      cboScope(MakeControl("cboScope", {840, 90, 4200, 330})),
      lblProgress(MakeControl("lblProgress", {5160, 120, 6720, 300})),
      lblCounts(MakeControl("lblCounts", {120, 540, 11760, 600})),
      lstLinks(MakeControl("lstLinks", {120, 1200, 11760, 5280})),
      btnUpdate(MakeControl("btnUpdate", {120, 6600, 1800, 420}, "&Update Address")),
      btnDelete(MakeControl("btnDelete", {2040, 6600, 1320, 420}, "&Delete")),
      btnOpen(MakeControl("btnOpen", {3480, 6600, 1320, 420}, "&Open")),
      btnCancel(MakeControl("btnCancel", {9120, 6600, 1320, 420}, "Cancel")),
      btnClose(MakeControl("btnClose", {10560, 6600, 1320, 420}, "Close")),
      checker_(checker),
      shell_(shell),
      dialogs_(dialogs),
      actions_(std::move(actions)) {}

// The checker's callbacks hold this object's address, so a running check is cancelled before the
// object goes.
frmCheckLinks::~frmCheckLinks() { Form_Unload(); }

void frmCheckLinks::Form_Load(std::vector<std::string> categories, std::size_t initialScope) {
  closed = false;
  scopes = {"All categories"};
  for (std::string& name : categories) scopes.push_back(std::move(name));
  // An index past the list falls back to 0, all categories. With two categories scopes has three
  // entries, so 2 is the highest index accepted.
  scope = initialScope < scopes.size() ? initialScope : 0;
  cboScope.caption = scopes[scope];
  Start();
}

void frmCheckLinks::Form_Unload() {
  if (running) checker_.Cancel();
  running = false;
}

void frmCheckLinks::cboScope_Click(std::size_t index) {
  // Choosing the current scope again is ignored during a check, but starts a new one once it has
  // finished or been cancelled.
  if (index >= scopes.size() || (index == scope && running)) return;
  scope = index;
  cboScope.caption = scopes[scope];
  Start();
}

// Cancels the check under way and resets all results before reading the scope's records. When they
// cannot be read, the list stays empty and no check starts.
void frmCheckLinks::Start() {
  if (running) checker_.Cancel();
  running = false;
  cancelled_ = false;
  rows.clear();
  counts = {};
  checked = 0;
  changedRows.clear();
  ++generation;
  auto records = actions_.records ? actions_.records(scope) : std::nullopt;
  if (records) {
    // An address held by several bookmarks is asked once, and its answer
    // goes to each of them.
    std::vector<std::string> addresses;
    // The keys are views of the addresses inside rows, so rows is filled completely before the
    // loop that uses this map and does not change during it.
    std::unordered_map<std::string_view, std::size_t> seen;
    rowsOf_.clear();
    rows.reserve(records->size());
    for (Record& record : *records) rows.push_back(CheckedLink{std::move(record), std::nullopt, {}, false});
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // A new address gets the next free index, a known one keeps its own. Rows with addresses A,
      // B, A give addresses {A, B} and rowsOf_ {{0, 2}, {1}}.
      const auto [at, fresh] = seen.emplace(rows[i].record.address, addresses.size());
      if (fresh) {
        addresses.push_back(rows[i].record.address);
        rowsOf_.emplace_back();
      }
      rowsOf_[at->second].push_back(i);
    }
    if (!rows.empty()) {
      // Set before the call, so that a checker finishing within Start is not marked as running
      // again afterwards.
      running = true;
      checker_.Start(
          std::move(addresses),
          [this](std::size_t address, const LinkOutcome& outcome) {
            if (address >= rowsOf_.size()) return;
            for (const std::size_t index : rowsOf_[address]) {
              // A row counts once, even if its address is reported again. Since rows are counted
              // and not addresses, one answer for an address held by three bookmarks raises
              // checked by 3.
              if (rows[index].outcome) continue;
              rows[index].outcome = outcome;
              ++counts[static_cast<std::size_t>(outcome.status)];
              ++checked;
              changedRows.push_back(index);
            }
            Refresh();
          },
          [this] {
            running = false;
            Refresh();
          });
    }
  }
  Refresh();
}

std::vector<std::pair<LinkStatus, std::string>> frmCheckLinks::CountCaptions() const {
  std::vector<std::pair<LinkStatus, std::string>> out;
  for (std::size_t s = 0; s < kLinkStatusCount; ++s) {
    if (counts[s] == 0) continue;
    const auto status = static_cast<LinkStatus>(s);
    out.emplace_back(status, std::string(StatusCaption(status)) + ": " + std::to_string(counts[s]));
  }
  return out;
}

// The selection passed in replaces the old one entirely; indices beyond the rows are dropped.
void frmCheckLinks::lstLinks_SelectionChanged(const std::vector<std::size_t>& selection) {
  for (CheckedLink& row : rows) row.selected = false;
  for (const std::size_t i : selection)
    if (i < rows.size()) rows[i].selected = true;
  Refresh();
}

void frmCheckLinks::SelectOutcome(LinkStatus status) {
  // Also clears rows of other outcomes, so two calls do not add up. Rows still waiting for an
  // answer are never selected.
  for (CheckedLink& row : rows) row.selected = !row.Deleted() && row.outcome && row.outcome->status == status;
  Refresh();
}

void frmCheckLinks::lstLinks_DblClick(std::size_t row) {
  if (row < rows.size() && !rows[row].Deleted()) shell_.Open(rows[row].record.address);
}

void frmCheckLinks::btnUpdate_Click() {
  std::vector<std::size_t> chosen;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].selected && CanUpdate(rows[i])) chosen.push_back(i);
  if (!chosen.empty()) Mend(chosen, true);
}

void frmCheckLinks::btnDelete_Click() {
  std::vector<std::size_t> chosen;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].selected && !rows[i].Deleted()) chosen.push_back(i);
  if (!chosen.empty()) Mend(chosen, false);
}

void frmCheckLinks::btnOpen_Click() {
  std::size_t opened = 0;
  for (const CheckedLink& row : rows) {
    if (!row.selected || row.Deleted()) continue;
    // Stops at the eleventh row, after ten have been opened. Refresh disables the button above
    // that number, and this keeps the limit for a direct call too.
    if (++opened > kMostOpenedAtOnce) break;
    shell_.Open(row.record.address);
  }
}

void frmCheckLinks::btnCancel_Click() {
  if (!running) return;
  checker_.Cancel();
  running = false;
  // Tells Refresh to report a partial result, such as "Cancelled: 5 of 20 checked". Answers
  // already received stay in the rows.
  cancelled_ = true;
  Refresh();
}

void frmCheckLinks::btnClose_Click() {
  Form_Unload();
  closed = true;
}

// Sends the chosen rows as one batch and marks those that went through. Position k means the same
// entry in chosen, changes and the result's lists, while chosen[k] is the index into rows.
void frmCheckLinks::Mend(const std::vector<std::size_t>& chosen, bool update) {
  if (!actions_.mend) return;
  std::vector<RecordChange> changes;
  changes.reserve(chosen.size());
  // A change without a new address stands for a deletion.
  for (const std::size_t i : chosen)
    changes.push_back({rows[i].record, update ? std::optional(rows[i].outcome->finalAddress) : std::nullopt});
  const MendResult result = actions_.mend(changes);
  // On failure the rows and their selection stay as they were, so the same action can be tried
  // again.
  if (result.failed) return;
  std::vector<bool> leftAlone(chosen.size(), false);
  for (const std::size_t k : result.changedMeanwhile) leftAlone[k] = true;
  std::string refusals;
  for (const auto& [k, why] : result.refused) {
    leftAlone[k] = true;
    refusals += "\n" + rows[chosen[k]].record.name + ": " + why;
  }
  for (std::size_t k = 0; k < chosen.size(); ++k) {
    if (leftAlone[k]) continue;
    CheckedLink& row = rows[chosen[k]];
    if (update) {
      // The row takes the stored address, so that a later deletion or opening works with the
      // record as it now is.
      row.record.address = changes[k].newAddress.value_or(row.record.address);
      row.mended = "Address updated";
    } else {
      row.mended = "Deleted";
    }
    // Only mended rows lose their selection; those left alone or refused stay selected.
    row.selected = false;
    changedRows.push_back(chosen[k]);
  }
  // The list and captions are brought up to date before the message boxes below are shown.
  Refresh();
  if (!result.changedMeanwhile.empty())
    dialogs_.MsgBox(
        Bookmarks(result.changedMeanwhile.size()) + (result.changedMeanwhile.size() == 1 ? " was" : " were") +
            " left alone: the bookmark file no longer holds " + (result.changedMeanwhile.size() == 1 ? "it" : "them") +
            " as listed (it was changed meanwhile).",
        "Linkshelf", MsgIcon::Exclamation);
  if (!result.refused.empty())
    dialogs_.MsgBox(Bookmarks(result.refused.size()) + " kept " + (result.refused.size() == 1 ? "its" : "their") +
                        " old address: the new one cannot be stored." + refusals,
                    "Linkshelf", MsgIcon::Exclamation);
}

// Recomputes everything from the rows and flags, so it can be called after any change. An empty
// list is tested first, since it has no progress to report whatever the flags say.
void frmCheckLinks::Refresh() {
  const std::size_t total = rows.size();
  if (total == 0)
    lblProgress.caption = "No bookmarks to check.";
  else if (running)
    lblProgress.caption = "Checking: " + std::to_string(checked) + " of " + std::to_string(total) + " done";
  else if (cancelled_)
    lblProgress.caption = "Cancelled: " + std::to_string(checked) + " of " + std::to_string(total) + " checked";
  else
    lblProgress.caption = "Checked " + Bookmarks(total) + ".";
  std::string countsText;
  for (const auto& [status, caption] : CountCaptions()) countsText += (countsText.empty() ? "" : ", ") + caption;
  lblCounts.caption = countsText;
  std::size_t selected = 0;
  std::size_t updatable = 0;
  for (const CheckedLink& row : rows) {
    // Deleted rows stay in the list but do not count towards the buttons, matching what the click
    // handlers skip.
    if (!row.selected || row.Deleted()) continue;
    ++selected;
    if (CanUpdate(row)) ++updatable;
  }
  // One updatable row is enough: with five rows selected and two of them moved, the button is
  // enabled and btnUpdate_Click takes just those two.
  btnUpdate.enabled = updatable > 0;
  btnDelete.enabled = selected > 0;
  btnOpen.enabled = selected > 0 && selected <= kMostOpenedAtOnce;
  btnCancel.enabled = running;
}

}  // namespace linkshelf
