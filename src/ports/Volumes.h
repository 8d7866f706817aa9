#pragma once

#include <string>
#include <vector>

namespace linkshelf {

// Mounted volumes, for the drive list of the directory dialog.
class Volumes {
 public:
  virtual ~Volumes() = default;
  // Mount points, the root "/" first.
  virtual std::vector<std::string> MountedVolumes() = 0;
};

}  // namespace linkshelf
