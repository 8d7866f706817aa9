#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ports/Ports.h"

namespace linkshelf {

// The mount points of a mount table in the format of /proc/self/mounts that
// a user could keep data on: the root "/" first, then the others in table
// order, each once. Kernel and runtime file systems (proc, sysfs, cgroups,
// devices, tmpfs under /run, snap images, container layers) are left out.
// Octal escapes such as "\040" for a space are decoded.
std::vector<std::string> ParseMountPoints(std::string_view table);

class LinuxVolumes final : public Volumes {
 public:
  // Reads /proc/self/mounts; mount points that are not directories (a bind
  // mount of a single file) are left out.
  std::vector<std::string> MountedVolumes() override;
  // XDG_DOCUMENTS_DIR of the user's user-dirs.dirs (what xdg-user-dir
  // DOCUMENTS prints), else ~/Documents; and $HOME. Without Qt: the
  // command line uses these too.
  std::string DocumentsFolder() override;
  std::string HomeFolder() override;
};

}  // namespace linkshelf
