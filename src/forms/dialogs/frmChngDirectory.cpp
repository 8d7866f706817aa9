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
  txtPath = MakeControl("txtPath", {720, 480, 3135, 315});
  Dir1 = MakeControl("Dir1", {720, 840, 3135, 1530});
  cmdNewFolder = MakeControl("cmdNewFolder", {720, 2520, 1455, 375}, "New Folder...");
  cmdOk = MakeControl("cmdOk", {720, 3000, 1455, 375}, "OK");
  cmdCancel = MakeControl("cmdCancel", {2280, 3000, 1575, 375}, "Cancel");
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
  // A stored directory that has gone since starts where a first run does.
  if (stored == kNoDirectory || !OpenDirectory(JoinDataPath(stored, ""))) OpenStartFolder();
  driveIndex = VolumeOf(drives, openPath);
}

// Never the working directory: started from a source checkout or a
// launcher, that is no place the user chose for their data.
void frmChngDirectory::OpenStartFolder() {
  for (const std::string& folder : {volumes_.DocumentsFolder(), volumes_.HomeFolder()})
    if (!folder.empty() && folder.front() == '/' && OpenDirectory(folder)) return;
  OpenDirectory("/");
}

void frmChngDirectory::txtPath_Change(const std::string& text) { txtPath.caption = text; }

void frmChngDirectory::txtPath_KeyPress(int keyAscii) {
  if (keyAscii == 13 || keyAscii == 10) OpenTypedPath();
}

// The path box's text as a folder: "~" is the home folder, a relative path
// lies under the open directory. Blanks around a pasted path fall away.
bool frmChngDirectory::OpenTypedPath() {
  const auto first = txtPath.caption.find_first_not_of(" \t\r\n");
  const auto last = txtPath.caption.find_last_not_of(" \t\r\n");
  std::string typed = first == std::string::npos ? std::string() : txtPath.caption.substr(first, last - first + 1);
  if (typed.empty() || typed == openPath) {
    txtPath.caption = openPath;
    return true;
  }
  if (typed == "~" || typed.rfind("~/", 0) == 0) {
    const std::string home = volumes_.HomeFolder();
    if (home.empty()) {
      dialogs_.MsgBox("The home folder is not known; please type the whole path.", "Error", MsgIcon::Exclamation);
      return false;
    }
    typed = home + typed.substr(1);
  }
  const fs::path path = typed.front() == '/' ? fs::path(typed) : fs::path(openPath) / typed;
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  std::string problem;
  if (!fs::exists(status))
    problem = "There is no folder " + path.string() + ". New Folder makes a folder in the open directory.";
  else if (!fs::is_directory(status))
    problem = path.string() + " is not a folder.";
  else if (!OpenDirectory(path.string()))
    problem = "The folder " + path.string() + " cannot be opened.";
  if (problem.empty()) return true;
  dialogs_.MsgBox(problem, "Error", MsgIcon::Exclamation);
  return false;
}

void frmChngDirectory::cmdNewFolder_Click() {
  const auto answer = dialogs_.InputBox("Name of the new folder in " + openPath + ":", "New Folder");
  if (!answer) return;
  const std::string name = *answer;
  if (name.empty()) return;
  if (name.find('/') != std::string::npos || name == "." || name == "..") {
    dialogs_.MsgBox("A folder name cannot be \".\" or \"..\" nor hold \"/\".", "Error", MsgIcon::Exclamation);
    return;
  }
  const fs::path folder = fs::path(openPath) / name;
  std::error_code ec;
  fs::create_directory(folder, ec);
  // A folder of that name that is already there is simply opened.
  if (ec || !fs::is_directory(folder)) {
    dialogs_.MsgBox("The folder " + folder.string() + " could not be made: " +
                        (ec ? ec.message() : std::string("something else of that name is there")) + ".",
                    "Error", MsgIcon::Exclamation);
    return;
  }
  if (!OpenDirectory(folder.string()))
    dialogs_.MsgBox("The directory " + folder.string() + " cannot be opened.", "Error", MsgIcon::Exclamation);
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
  if (!OpenTypedPath()) return;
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
  txtPath.caption = openPath;
  dirEntries = std::move(entries);
  dirIndex = open;
  return true;
}

}  // namespace linkshelf
