#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/DataFile.h"
#include "store/LineDiff.h"

// The changes the program made to the data file in use, to take back and
// make again. A step keeps only what its writes changed (store/LineDiff.h),
// never the file, and an undo takes it back in the file as it is then,
// under the file's lock: whatever another program or copy changed
// meanwhile stays. Another file coming into use forgets every step.
namespace linkshelf {

enum class UndoOutcome {
  Done,         // the step is taken back (or made again)
  Nothing,      // there is no step to take back (or make again)
  Stale,        // the file no longer holds what the step left; nothing was written
  ReadFailed,   // the file could not be read (the user has been told); the step stays
  WriteFailed,  // the write failed (the user has been told); the step stays
};

class UndoHistory final {
 public:
  static constexpr std::size_t kMaxSteps = 100;
  // Beyond this, the oldest steps go (one step is always kept).
  static constexpr std::size_t kMaxBytes = std::size_t{64} << 20;

  // Records each write of `file` from now on (its `changed` hook).
  explicit UndoHistory(DataFile& file);
  ~UndoHistory() { file_.changed = nullptr; }
  UndoHistory(const UndoHistory&) = delete;
  UndoHistory& operator=(const UndoHistory&) = delete;

  // What the next undo and redo would take back or make again ("Delete
  // 'Lexa Search'"); nullopt when there is none.
  std::optional<std::string> NextUndo() const;
  std::optional<std::string> NextRedo() const;

  UndoOutcome Undo();
  UndoOutcome Redo();

  std::size_t Steps() const { return undo_.size(); }
  std::size_t Bytes() const { return bytes_; }

  // Called after every step recorded, taken back or made again.
  std::function<void()> changed;

 private:
  struct Step {
    std::string name;
    std::uint64_t number = 0;
    std::vector<std::vector<LineHunk>> writes;  // in the order made
    std::size_t bytes = 0;
  };
  void Record(const DataFile::Change& change);
  bool InUse() const;
  void Forget();
  UndoOutcome Apply(std::deque<Step>& from, std::deque<Step>& to, bool backward);
  DataFile& file_;
  std::optional<std::filesystem::path> path_;
  std::deque<Step> undo_, redo_;
  std::size_t bytes_ = 0;
  bool replaying_ = false;
};

// What the user would call a write that named nothing, from its lines:
// "Add 'X'", "Delete 'X'", "Edit 'X'", "Delete Category 'X'", else "Change".
std::string DescribeChange(const std::vector<LineHunk>& hunks);

}  // namespace linkshelf
