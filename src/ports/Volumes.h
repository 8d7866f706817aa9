#pragma once

#include <string>
#include <vector>

namespace linkshelf {

// Mounted volumes and the user's folders, for the directory dialog.
class Volumes {
 public:
  virtual ~Volumes() = default;
  // Mount points, the root "/" first.
  virtual std::vector<std::string> MountedVolumes() = 0;
  // The user's documents folder as the desktop names it (it need not exist),
  // and the home folder; empty when not known. A first choice of data
  // directory starts in the first of them that is there.
  virtual std::string DocumentsFolder() = 0;
  virtual std::string HomeFolder() = 0;
};

}  // namespace linkshelf
