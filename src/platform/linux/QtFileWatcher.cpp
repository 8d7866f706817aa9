#include "platform/linux/QtFileWatcher.h"

#include <QApplication>
#include <QFileInfo>

namespace linkshelf {

namespace {
// Long enough for a sync tool's write-then-rename to be one change, short
// enough that the window follows within a second.
constexpr int kQuietMs = 150;
}  // namespace

QtFileWatcher::QtFileWatcher() {
  quiet_.setSingleShot(true);
  quiet_.setInterval(kQuietMs);
  connect(&quiet_, &QTimer::timeout, this, &QtFileWatcher::Tell);
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &QtFileWatcher::Changed);
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &QtFileWatcher::Changed);
}

void QtFileWatcher::Watch(const std::optional<std::filesystem::path>& file, std::function<void()> changed) {
  quiet_.stop();
  if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
  if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
  changed_ = std::move(changed);
  file_.clear();
  if (!file) return;
  file_ = QString::fromStdString(file->string());
  const QString folder = QFileInfo(file_).absolutePath();
  if (QFileInfo(folder).isDir()) watcher_.addPath(folder);
  if (QFileInfo::exists(file_)) watcher_.addPath(file_);
}

void QtFileWatcher::Changed() {
  // A file renamed over the old one is a new file: it is watched again.
  if (!file_.isEmpty() && !watcher_.files().contains(file_) && QFileInfo::exists(file_)) watcher_.addPath(file_);
  quiet_.start();
}

void QtFileWatcher::Tell() {
  // A dialog of a command under way works on the file as it was read; the
  // change is told once the dialog is closed.
  if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
    quiet_.start();
    return;
  }
  if (changed_) changed_();
  if (afterChange) afterChange();
}

}  // namespace linkshelf
