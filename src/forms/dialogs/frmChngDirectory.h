#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "forms/FormControls.h"
#include "ports/Dialogs.h"
#include "ports/FormHost.h"
#include "ports/Volumes.h"
#include "store/Registry.h"

// The Change Directory dialog: its only effect is the setting Directory.
// On Linux the drive list lists mounted volumes (the root first) and the
// directory list shows the open directory's parents and subdirectories.
// The path box shows the open directory and takes a typed or pasted one;
// New Folder makes a folder in the open directory and opens it.
namespace linkshelf {

// The subfolders of a folder, by name; `error` says why the listing stopped
// when it could not be read to its end (what was listed so far is kept).
struct FolderListing {
  std::vector<std::string> names;
  std::string error;
};
// Dot-folders are left out, as file managers do.
FolderListing ListSubfolders(const std::filesystem::path& folder);

class frmChngDirectory final : public FormModel {
 public:
  using Lister = std::function<FolderListing(const std::filesystem::path&)>;
  frmChngDirectory(Registry& registry, Dialogs& dialogs, Volumes& volumes, Lister lister = ListSubfolders);
  std::string_view FormName() const override { return "frmChngDirectory"; }

  std::string Caption = "Change Directory";
  Twips size{0, 0, 4680, 3555};
  Control Drive1, txtPath, Dir1, cmdNewFolder, cmdOk, cmdCancel;  // txtPath.caption: the box's text

  std::vector<std::string> drives;  // Drive1's list
  int driveIndex = 0;               // Drive1's selection

  struct DirEntry {
    std::string path;   // absolute path
    std::string label;  // what the list shows: the last path element, "/" for the root
    int depth = 0;      // indent level
    bool open = false;  // the open directory or one of its parents
  };
  std::string openPath;              // Dir1's open directory
  std::vector<DirEntry> dirEntries;  // Dir1's list
  int dirIndex = -1;                 // the highlighted entry; highlighting opens nothing
  bool closed = false;               // OK, Cancel or the close box ended the dialog

  void Form_Load();
  void Drive1_Change(int index);
  void Dir1_DblClick(int index);
  // Typing or pasting into the path box; Enter opens what it names.
  void txtPath_Change(const std::string& text);
  void txtPath_KeyPress(int keyAscii);
  void cmdNewFolder_Click();
  // OK takes a path typed but not yet opened: it opens it first, and stays
  // open with the reason when it cannot.
  void cmdOk_Click();
  void cmdCancel_Click();
  void Form_Unload();  // the close box: stores nothing

 private:
  bool OpenDirectory(const std::string& path);
  bool OpenTypedPath();
  // Where a first choice starts: the documents folder, else home, else the root.
  void OpenStartFolder();
  Registry& registry_;
  Dialogs& dialogs_;
  Volumes& volumes_;
  Lister lister_;
};

}  // namespace linkshelf
