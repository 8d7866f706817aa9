#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <optional>

#include "ports/FileWatcher.h"

// The FileWatcher port over QFileSystemWatcher (inotify): the file and its
// folder. A file replaced by a rename leaves the watch, so the file is
// watched again after each change. Events are gathered for a short while
// and told once; while a modal dialog is up they wait.
namespace linkshelf {

class QtFileWatcher final : public QObject, public FileWatcher {
 public:
  QtFileWatcher();
  void Watch(const std::optional<std::filesystem::path>& file, std::function<void()> changed) override;
  // Called after each change told, for the views to show what the models now hold.
  std::function<void()> afterChange;

 private:
  void Changed();
  void Tell();
  QFileSystemWatcher watcher_;
  QTimer quiet_;
  QString file_;
  std::function<void()> changed_;
};

}  // namespace linkshelf
