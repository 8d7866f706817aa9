#pragma once

#include <filesystem>
#include <string>

#include "ports/Dialogs.h"
#include "store/DataFile.h"

// A folder of Internet shortcut files, as the Favorites import window and
// File > Export > "Internet Explorer Favorites" take and write them.
namespace linkshelf::cli {

// Every shortcut under `folder`, each in the category of its folder, in one
// batch; the window's summary told through `dialogs`.
void ImportShortcutFolder(const DataFile& file, Dialogs& dialogs, const std::filesystem::path& folder,
                          const std::string& today);
// Every bookmark into `folder` (made when missing), one sub-folder per
// category, as the Favorites export writes them.
void ExportShortcutFolder(const DataFile& file, Dialogs& dialogs, const std::filesystem::path& folder);

}  // namespace linkshelf::cli
