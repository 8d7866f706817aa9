#include "forms/dialogs/frmChngDirectory.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "store/DataFile.h"
#include "store/Text.h"

namespace linkshelf {
namespace fs = std::filesystem;

namespace {
// The mount point a path lies on: the longest volume that is a prefix of it.
int VolumeOf(const std::vector<std::string>& volumes, const std::string& path) {
  int best = 0;
  std::size_t bestLength = 0;
  for (std::size_t i = 0; i < volumes.size(); ++i) {
    const std::string& v = volumes[i];
    const bool under =
        v == "/" || path == v || (path.compare(0, v.size(), v) == 0 && path.size() > v.size() && path[v.size()] == '/');
    if (under && v.size() > bestLength) {
      best = static_cast<int>(i);
      bestLength = v.size();
    }
  }
  return best;
}
}  // namespace

FolderListing ListSubfolders(const fs::path& folder) {
  FolderListing listing;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  // Iterating with an error code: a folder that fails part way (a vanished
  // or unreadable entry) ends the listing with a reason instead of throwing.
  for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    std::error_code typeError;
    if (it->is_directory(typeError)) listing.names.push_back(name);
  }
  if (ec) listing.error = ec.message();
  return listing;
}

frmChngDirectory::frmChngDirectory(Registry& registry, Dialogs& dialogs, Volumes& volumes, Lister lister)
    : registry_(registry), dialogs_(dialogs), volumes_(volumes), lister_(std::move(lister)) {
  Drive1 = MakeControl("Drive1", {720, 120, 3135, 315});
  Dir1 = MakeControl("Dir1", {720, 480, 3135, 1890});
  cmdOk = MakeControl("cmdOk", {720, 2640, 1455, 375}, "OK");
  cmdCancel = MakeControl("cmdCancel", {2280, 2640, 1575, 375}, "Cancel");
}

void frmChngDirectory::Form_Load() {
  closed = false;
  drives = volumes_.MountedVolumes();
  auto root = std::find(drives.begin(), drives.end(), "/");
  if (root == drives.end())
    drives.insert(drives.begin(), "/");
  else
    std::rotate(drives.begin(), root, root + 1);

  const std::string stored = ReadSetting(registry_, kDirectoryKey, kNoDirectory);
  // A stored directory that has gone since falls back to the working directory, as a first run does.
  if (stored == kNoDirectory || !OpenDirectory(JoinDataPath(stored, ""))) {
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    if (ec || !OpenDirectory(cwd.string())) OpenDirectory("/");
  }
  driveIndex = VolumeOf(drives, openPath);
}

void frmChngDirectory::Drive1_Change(int index) {
  if (index < 0 || index >= static_cast<int>(drives.size())) return;
  driveIndex = index;
  if (OpenDirectory(drives[static_cast<std::size_t>(index)])) return;
  dialogs_.MsgBox(
      "Please insert a disk into drive " + drives[static_cast<std::size_t>(index)] + " before trying to access it.",
      "Error");
  driveIndex = 0;
  OpenDirectory(drives.front());
}

void frmChngDirectory::Dir1_DblClick(int index) {
  if (index < 0 || index >= static_cast<int>(dirEntries.size())) return;
  const std::string path = dirEntries[static_cast<std::size_t>(index)].path;
  if (!OpenDirectory(path))
    dialogs_.MsgBox("The directory " + path + " cannot be opened.", "Error", MsgIcon::Exclamation);
}

// A directory that could not be stored is not taken: the dialog stays open
// with the reason, for another try or Cancel.
void frmChngDirectory::cmdOk_Click() {
  // A longer value would be stored but read back as absent, leaving the
  // program without a data file: refuse it while the user can still choose.
  if (openPath.size() >= kMaxValueLength) {
    dialogs_.MsgBox("The path of the directory " + openPath + " is " + std::to_string(openPath.size()) +
                        " characters long; Linkshelf can keep a path of at most " +
                        std::to_string(kMaxValueLength - 1) +
                        " characters. Please choose a directory with a shorter path.",
                    "Error", MsgIcon::Exclamation);
    return;
  }
  if (const auto saved = SaveSetting(registry_, kDirectoryKey, openPath); !saved) {
    dialogs_.MsgBox(saved.error, "Error", MsgIcon::Critical);
    return;
  }
  closed = true;
}

void frmChngDirectory::cmdCancel_Click() { closed = true; }

void frmChngDirectory::Form_Unload() { closed = true; }

// Opens a directory in the list: its parents from the root down, then its
// subdirectories by name. A directory that cannot be listed opens with what
// could be listed (often nothing), and the user is told why.
bool frmChngDirectory::OpenDirectory(const std::string& path) {
  std::error_code ec;
  fs::path dir = fs::canonical(path.empty() ? fs::path("/") : fs::path(path), ec);
  if (ec || !fs::is_directory(dir, ec)) return false;

  FolderListing listing = lister_(dir);
  if (!listing.error.empty())
    dialogs_.MsgBox("The directory " + dir.string() + " cannot be listed: " + listing.error + ".", "Error",
                    MsgIcon::Exclamation);
  std::vector<std::string> children = std::move(listing.names);
  std::sort(children.begin(), children.end(), [](const std::string& a, const std::string& b) {
    const std::string la = LowerAscii(a), lb = LowerAscii(b);
    return la != lb ? la < lb : a < b;
  });

  std::vector<DirEntry> entries;
  entries.push_back({"/", "/", 0, true});
  fs::path walked = "/";
  int depth = 0;
  for (const auto& part : dir.relative_path()) {
    walked /= part;
    entries.push_back({walked.string(), part.string(), ++depth, true});
  }
  const int open = static_cast<int>(entries.size()) - 1;
  for (const auto& child : children) {
    entries.push_back({(dir / child).string(), child, depth + 1, false});
  }
  openPath = dir.string();
  dirEntries = std::move(entries);
  dirIndex = open;
  return true;
}

}  // namespace linkshelf
