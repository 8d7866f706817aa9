#include "exchange/FavoritesCommands.h"

#include "exchange/FavoritesExport.h"
#include "exchange/FavoritesTree.h"
#include "exchange/InternetShortcut.h"

namespace linkshelf {

namespace {

std::string Count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

Record RecordOf(std::string category, std::string name, std::string address, const std::string& today) {
  Record record;
  record.category = std::move(category);
  record.name = std::move(name);
  record.address = std::move(address);
  record.addDate = today;
  return record;
}

std::string Describe(const Record& record) { return record.category + "/" + record.name; }

// The batch writer's verdict on each bookmark, as summary lines.
void CollectRefusals(const std::vector<Record>& records, const BatchResult& result, std::vector<NotImported>& out) {
  for (std::size_t i = 0; i < records.size() && i < result.outcomes.size(); ++i) {
    const AddOutcome& outcome = result.outcomes[i];
    if (outcome.status == AddStatus::Refused) {
      out.push_back({Describe(records[i]), outcome.reason});
    } else if (outcome.status == AddStatus::Skipped) {
      out.push_back({Describe(records[i]), "it has no category, name or address"});
    }
  }
}

}  // namespace

std::string DetailLines(const std::vector<NotImported>& items) {
  std::string text;
  for (const NotImported& item : items) {
    if (!text.empty()) text += '\n';
    text += item.what + ": " + item.reason;
  }
  return text;
}

ImportReport ImportDrop(const DataFile& file, const DroppedItems& drop, const std::string& linkCategory,
                        const std::string& today) {
  ImportReport report;
  report.nothingDropped = drop.empty();
  for (const std::string& entry : drop.ignored)
    report.notImported.push_back({entry, "it is neither a file of this computer nor a web address"});
  const FavoritesScan scan = ScanDroppedPaths(drop.files);
  for (const RefusedEntry& refused : scan.refused)
    report.notImported.push_back({BytesToUtf8(refused.path.string()), refused.reason});

  std::vector<Record> records;
  records.reserve(scan.shortcuts.size() + drop.links.size());
  for (const ImportedShortcut& shortcut : scan.shortcuts)
    records.push_back(RecordOf(shortcut.category, shortcut.name, shortcut.address, today));
  for (const DroppedLink& link : drop.links) records.push_back(RecordOf(linkCategory, link.title, link.address, today));
  if (records.empty()) return report;

  const BatchResult result = AddBookmarks(file, records);
  report.status = result.status;
  report.imported = result.Written() ? result.added : 0;
  CollectRefusals(records, result, report.notImported);
  return report;
}

void ShowImportSummary(Dialogs& dialogs, const ImportReport& report) {
  if (report.status == BatchStatus::ReadFailed || report.status == BatchStatus::WriteFailed) return;
  if (report.nothingDropped) {
    dialogs.MsgBox("The drop held no shortcut files, folders or web links. Nothing was imported.", kImportTitle,
                   MsgIcon::Information);
    return;
  }
  std::string text = report.imported == 0 ? std::string("No bookmarks were imported.")
                                          : Count(report.imported, "bookmark was", "bookmarks were") + " imported.";
  if (report.notImported.empty()) {
    dialogs.MsgBox(text, kImportTitle, MsgIcon::Information);
    return;
  }
  text += " " + Count(report.notImported.size(), "item", "items") + " could not be imported; the details say why.";
  dialogs.MsgBox(text, kImportTitle, MsgIcon::Exclamation, DetailLines(report.notImported));
}

BatchResult AddDroppedLinks(const DataFile& file, Dialogs& dialogs, const std::vector<DroppedLink>& links,
                            const std::string& category, const std::string& today) {
  std::vector<Record> records;
  records.reserve(links.size());
  for (const DroppedLink& link : links) records.push_back(RecordOf(category, link.title, link.address, today));
  const BatchResult result = AddBookmarks(file, records);
  std::vector<NotImported> refused;
  CollectRefusals(records, result, refused);
  if (refused.size() == 1) {
    dialogs.MsgBox(refused.front().reason, "Error");
  } else if (!refused.empty()) {
    dialogs.MsgBox(Count(refused.size(), "link", "links") + " could not be added; the details say why.", "Error",
                   MsgIcon::Exclamation, DetailLines(refused));
  }
  return result;
}

void ExportFavoritesCommand(const DataFile& file, SpecialFolders& folders, Dialogs& dialogs) {
  const auto favorites = folders.Favorites();
  if (!favorites) {
    dialogs.MsgBox("There is no Favorites folder to export to: the home folder is not known. Nothing was exported.",
                   kExportTitle, MsgIcon::Critical);
    return;
  }
  const ReadResult read = file.Read();
  if (read.status == ReadStatus::Failed) {
    file.ReportReadFailure(read.error, "Nothing was exported.");
    return;
  }
  if (read.status == ReadStatus::Missing && !file.Path()) {
    dialogs.MsgBox("Linkshelf has no data directory yet, so there are no bookmarks to export.", kExportTitle,
                   MsgIcon::Information);
    return;
  }
  // A data file that has gone is not an empty collection to export.
  if (read.status == ReadStatus::Missing) {
    file.ReportReadFailure("it does not exist", "Nothing was exported.");
    return;
  }
  const std::vector<FavoriteLink> links = FavoritesFromDataFile(read.bytes);
  const auto source = file.Path();
  const ExportReport report = ExportFavorites(*favorites, links, source ? ModeCeiling(*source) : 07777);
  const std::string folder = BytesToUtf8(favorites->string());
  if (!report.folderError.empty()) {
    dialogs.MsgBox(
        "The Favorites folder " + folder + " could not be used: " + report.folderError + ". Nothing was exported.",
        kExportTitle, MsgIcon::Critical);
    return;
  }
  std::string text = Count(report.written, "bookmark was", "bookmarks were") + " exported to " + folder + ".";
  if (report.failures.empty()) {
    dialogs.MsgBox(text, kExportTitle, MsgIcon::Information);
    return;
  }
  std::vector<NotImported> failed;
  for (const ExportFailure& failure : report.failures) {
    const std::string where = failure.path.empty() ? std::string() : " (" + BytesToUtf8(failure.path.string()) + ")";
    failed.push_back({failure.link.category + "/" + failure.link.name + where, failure.reason});
  }
  text += " " + Count(failed.size(), "bookmark", "bookmarks") + " could not be written; the details say why.";
  dialogs.MsgBox(text, kExportTitle, MsgIcon::Exclamation, DetailLines(failed));
}

}  // namespace linkshelf
