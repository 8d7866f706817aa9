#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "exchange/DroppedLinks.h"
#include "ports/Dialogs.h"
#include "ports/SpecialFolders.h"
#include "store/BatchWriter.h"
#include "store/DataFile.h"

// The commands that bring shortcut files and dropped links into the data
// file and write the data file out as shortcut files. Each adds its whole
// drop through the batch writer in one go and tells the user once.
namespace linkshelf {

struct ImportReport {
  BatchResult batch;
  std::vector<BatchNote> earlier;  // what of the drop gave no bookmark: paths, other entries
  bool nothingDropped = false;     // the drop held no file, folder or web link at all
  std::size_t imported() const { return batch.Written() ? batch.added : 0; }
};

// Files and folders are walked (ScanDroppedPaths), each shortcut in the
// category of its folder; web links go into `linkCategory`. Every bookmark
// of the drop goes to the batch writer in one batch, dated `today`.
ImportReport ImportDrop(const DataFile& file, const DroppedItems& drop, const std::string& linkCategory,
                        const std::string& today);

// The batch's summary (ShowBatchSummary), or that the drop held nothing.
void ShowImportSummary(Dialogs& dialogs, const ImportReport& report);

inline constexpr const char* kFavoritesImportTitle = "Import Internet Explorer Favorites";
inline constexpr const char* kFavoritesExportTitle = "Export Internet Explorer Favorites";

// A drop on a category button: its web links added to that category, dated
// `today`, in one batch. Only what was not plain is told (the links appear
// in the column): a link refused or changed, and whatever else the drop
// held, each named. Files are not made into bookmarks: see the reason.
BatchResult AddDroppedLinks(const DataFile& file, Dialogs& dialogs, const DroppedItems& drop,
                            const std::string& category, const std::string& today);

inline constexpr const char* kDroppedFileReason =
    "a file of this computer is not made into a bookmark, since Go! would start it with whatever program opens "
    "it; shortcut files and their folders are taken by File, Import, Internet Explorer Favorites";
inline constexpr const char* kNotALinkReason = "it is neither a file of this computer nor a web address";

// File > Export > "Internet Explorer Favorites": every record of the data
// file into the Favorites folder (made when missing), then one message with
// how many were written and, in its details, what could not be.
void ExportFavoritesCommand(const DataFile& file, SpecialFolders& folders, Dialogs& dialogs);

}  // namespace linkshelf
