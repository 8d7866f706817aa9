#include "cli/ShortcutFolders.h"

#include "exchange/FavoritesCommands.h"
#include "ports/SpecialFolders.h"

namespace linkshelf::cli {

namespace {

// The folder named on the command line in place of the Favorites folder.
class GivenFolder final : public SpecialFolders {
 public:
  explicit GivenFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}
  std::optional<std::filesystem::path> Favorites() override { return folder_; }
  // No browser profiles are looked for from here.
  std::filesystem::path Home() override { return {}; }
  std::filesystem::path ConfigHome() override { return {}; }

 private:
  std::filesystem::path folder_;
};

}  // namespace

void ImportShortcutFolder(const DataFile& file, Dialogs& dialogs, const std::filesystem::path& folder,
                          const std::string& today) {
  DroppedItems items;
  items.files.push_back(folder);
  ShowImportSummary(dialogs, ImportDrop(file, items, {}, today));
}

void ExportShortcutFolder(const DataFile& file, Dialogs& dialogs, const std::filesystem::path& folder) {
  GivenFolder given(folder);
  ExportFavoritesCommand(file, given, dialogs);
}

}  // namespace linkshelf::cli
