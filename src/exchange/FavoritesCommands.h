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

// Something of a drop that gave no bookmark, for the summary.
struct NotImported {
  std::string what;  // a path, or "category/name" of a refused bookmark
  std::string reason;
  bool operator==(const NotImported&) const = default;
};

struct ImportReport {
  BatchStatus status = BatchStatus::NothingToWrite;
  std::size_t imported = 0;
  std::vector<NotImported> notImported;
  bool nothingDropped = false;  // the drop held no file, folder or web link at all
};

// Files and folders are walked (ScanDroppedPaths), each shortcut in the
// category of its folder; web links go into `linkCategory`. Every bookmark
// of the drop goes to the batch writer in one batch, dated `today`.
ImportReport ImportDrop(const DataFile& file, const DroppedItems& drop, const std::string& linkCategory,
                        const std::string& today);

// The one message a drop ends with: how many were imported, and each thing
// left out with its reason in the details. Nothing when the data file could
// not be read or written: the user has already been told that, naming it.
void ShowImportSummary(Dialogs& dialogs, const ImportReport& report);

inline constexpr const char* kFavoritesImportTitle = "Import Internet Explorer Favorites";
inline constexpr const char* kFavoritesExportTitle = "Export Internet Explorer Favorites";

// Web links dropped on a category button: added to that category, dated
// `today`, in one batch. A refused link is shown as the Add dialog shows it
// (several at once in one message).
BatchResult AddDroppedLinks(const DataFile& file, Dialogs& dialogs, const std::vector<DroppedLink>& links,
                            const std::string& category, const std::string& today);

// File > Export > "Internet Explorer Favorites": every record of the data
// file into the Favorites folder (made when missing), then one message with
// how many were written and, in its details, what could not be.
void ExportFavoritesCommand(const DataFile& file, SpecialFolders& folders, Dialogs& dialogs);

// One line per item, "what: reason", for a message's details.
std::string DetailLines(const std::vector<NotImported>& items);

}  // namespace linkshelf
