/*
 * Keeps two stacks of line differences, one to undo and one to redo, fed by the data file's change
 * hook and replayed through the file's own update call. A recorded write is diffed, named, put on
 * the undo stack and clears the redo stack; undo and redo then run the same routine with the
 * stacks swapped. Both stacks share one byte total and belong to one path, so the path is checked
 * before a stack is used.
 */
#include "store/UndoHistory.h"

#include <utility>

#include "store/Record.h"

namespace linkshelf {

namespace {

std::string_view WithoutEnd(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  return line;
}

}  // namespace

std::string DescribeChange(const std::vector<LineHunk>& hunks) {
  std::vector<std::string> addedRecords, removedRecords, addedCategories, removedCategories;
  for (const LineHunk& h : hunks) {
    // Both sides of a hunk go through the same parsing; the address of the list tells which side
    // it is.
    for (const auto* lines : {&h.removed, &h.added}) {
      const bool added = lines == &h.added;
      for (const std::string& l : *lines) {
        const std::string_view line = WithoutEnd(l);
        // The category mark is looked for first, so a line holding it is never parsed as a record.
        if (const std::size_t mark = line.find(kCategoryMark); mark != std::string_view::npos) {
          (added ? addedCategories : removedCategories).emplace_back(line.substr(0, mark));
        } else if (const auto record = ParseRecordView(line)) {
          (added ? addedRecords : removedRecords).emplace_back(record->name);
        }
      }
    }
  }
  const auto quoted = [](const std::string& name) { return "'" + name + "'"; };
  if (addedCategories.empty() && removedCategories.empty()) {
    if (addedRecords.size() == 1 && removedRecords.empty()) return "Add " + quoted(addedRecords[0]);
    if (removedRecords.size() == 1 && addedRecords.empty()) return "Delete " + quoted(removedRecords[0]);
    // An edit shows as one record removed and one added; the added one gives the name, so a
    // renamed record appears under its new name.
    if (removedRecords.size() == 1 && addedRecords.size() == 1) return "Edit " + quoted(addedRecords[0]);
  }
  if (removedCategories.size() == 1 && addedCategories.empty() && addedRecords.empty() && removedRecords.empty())
    return "Delete Category " + quoted(removedCategories[0]);
  // The first record of a new category adds two lines, a category and a record, and is still named
  // after the record.
  if (addedCategories.size() == 1 && addedRecords.size() == 1 && removedRecords.empty())
    return "Add " + quoted(addedRecords[0]);
  return "Change";
}

UndoHistory::UndoHistory(DataFile& file) : file_(file) {
  file_.changed = [this](const DataFile::Change& change) { Record(change); };
}

bool UndoHistory::InUse() const { return path_ && file_.Path() == path_; }

void UndoHistory::Forget() {
  undo_.clear();
  redo_.clear();
  bytes_ = 0;
  path_ = file_.Path();
}

// Writes that carry the same change number as the newest step join it, so one undo takes them all
// back; the step keeps the name its first write gave it.
void UndoHistory::Record(const DataFile::Change& change) {
  if (replaying_) return;
  if (!InUse()) Forget();
  std::vector<LineHunk> hunks = DiffLines(change.before, change.after);
  if (hunks.empty()) return;
  // A new change ends the redo line, and its bytes must leave the shared total with it.
  for (const Step& s : redo_) bytes_ -= s.bytes;
  redo_.clear();
  const std::size_t bytes = HunkBytes(hunks);
  if (!undo_.empty() && undo_.back().number == change.number) {
    undo_.back().writes.push_back(std::move(hunks));
    undo_.back().bytes += bytes;
  } else {
    Step step;
    step.name = change.name.empty() ? DescribeChange(hunks) : change.name;
    step.number = change.number;
    step.writes.push_back(std::move(hunks));
    step.bytes = bytes;
    undo_.push_back(std::move(step));
  }
  bytes_ += bytes;
  // With 101 steps the oldest goes; a lone step above the byte limit stays.
  while (undo_.size() > kMaxSteps || (undo_.size() > 1 && bytes_ > kMaxBytes)) {
    bytes_ -= undo_.front().bytes;
    undo_.pop_front();
  }
  if (changed) changed();
}

std::optional<std::string> UndoHistory::NextUndo() const {
  if (!InUse() || undo_.empty()) return std::nullopt;
  return undo_.back().name;
}

std::optional<std::string> UndoHistory::NextRedo() const {
  if (!InUse() || redo_.empty()) return std::nullopt;
  return redo_.back().name;
}

UndoOutcome UndoHistory::Undo() { return Apply(undo_, redo_, true); }

UndoOutcome UndoHistory::Redo() { return Apply(redo_, undo_, false); }

UndoOutcome UndoHistory::Apply(std::deque<Step>& from, std::deque<Step>& to, bool backward) {
  if (!InUse()) Forget();
  if (from.empty()) return UndoOutcome::Nothing;
  const Step& step = from.back();
  bool stale = false;
  // The replay's own write must not come back through the hook as a new step, which would also
  // clear the redo stack.
  replaying_ = true;
  const UpdateStatus status =
      file_.UpdateForAction(backward ? "Nothing was undone." : "Nothing was redone.", [&](std::string& text) {
        // Hunks are applied to a copy, so when a later write of the step does not fit, the text is
        // still untouched.
        std::string result = text;
        // A step of several writes is taken back last write first.
        const auto apply = [&](const std::vector<LineHunk>& write) {
          if (!ApplyHunks(result, write, backward)) stale = true;
        };
        if (backward) {
          for (auto w = step.writes.rbegin(); w != step.writes.rend() && !stale; ++w) apply(*w);
        } else {
          for (auto w = step.writes.begin(); w != step.writes.end() && !stale; ++w) apply(*w);
        }
        if (stale || result == text) return false;
        text = std::move(result);
        return true;
      });
  replaying_ = false;
  UndoOutcome outcome = UndoOutcome::Done;
  if (status == UpdateStatus::ReadFailed) return UndoOutcome::ReadFailed;
  if (status == UpdateStatus::WriteFailed) return UndoOutcome::WriteFailed;
  if (stale) {
    // It can never apply to this file again; the steps before it still can.
    bytes_ -= step.bytes;
    from.pop_back();
    outcome = UndoOutcome::Stale;
  } else {
    // The total stays as it is, because it counts both stacks.
    to.push_back(std::move(from.back()));
    from.pop_back();
  }
  if (changed) changed();
  return outcome;
}

}  // namespace linkshelf
