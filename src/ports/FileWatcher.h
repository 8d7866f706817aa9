#pragma once

#include <filesystem>
#include <functional>
#include <optional>

// Tells of changes to the data file made by anyone, this program included:
// the file itself and its folder are watched, since sync tools and editors
// replace a file by renaming another over it, and a conflict copy appears
// beside it. Bursts of events come as one call, on the user-interface
// thread, and never while a modal dialog is up.
namespace linkshelf {

class FileWatcher {
 public:
  virtual ~FileWatcher() = default;
  // Watches `file` and its folder from now on instead of what was watched
  // before; nullopt watches nothing. `changed` is called after changes.
  virtual void Watch(const std::optional<std::filesystem::path>& file, std::function<void()> changed) = 0;
};

}  // namespace linkshelf
