#pragma once

#include "forms/main/FeatureHost.h"
#include "store/UndoHistory.h"

// Options > Undo and Redo (Ctrl+Z; Ctrl+Shift+Z or Ctrl+Y): the changes the
// window made to the file in use, taken back and made again one at a time
// in the file as it is now, so that a change made elsewhere meanwhile stays.
// The items' captions say what they would do ("Undo Delete 'Lexa Search'").
namespace linkshelf {

class UndoCommands final {
 public:
  explicit UndoCommands(FeatureHost& main);
  UndoCommands(const UndoCommands&) = delete;
  UndoCommands& operator=(const UndoCommands&) = delete;

  void Undo();
  void Redo();
  const UndoHistory& History() const { return history_; }

 private:
  void Run(bool undo);
  void ShowCaptions();
  FeatureHost& main_;
  UndoHistory history_;
};

}  // namespace linkshelf
