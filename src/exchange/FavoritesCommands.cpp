/*
 * Turns drops of files and web links into records for the batch writer, and the data file's
 * records into shortcut files. Both import paths gather what gave no bookmark as notes first, then
 * hand all records to AddBookmarks in one call, so the summary can show the notes beside the
 * batch's result. ImportDrop only fills a report, which ShowImportSummary puts into words
 * afterwards, while AddDroppedLinks and the export show their own messages. The export reads the
 * whole data file before it touches the Favorites folder.
 */
#include "exchange/FavoritesCommands.h"

#include "exchange/FavoritesExport.h"
#include "exchange/FavoritesTree.h"
#include "exchange/InternetShortcut.h"
#include "store/Text.h"

namespace linkshelf {

namespace {

Record RecordOf(std::string category, std::string name, std::string address, const std::string& today) {
  Record record;
  record.category = std::move(category);
  record.name = std::move(name);
  record.address = std::move(address);
  record.addDate = today;
  return record;
}

// The entries of a drop that are neither a file nor a web link, as they stood.
void NoteIgnored(const DroppedItems& drop, std::vector<BatchNote>& notes) {
  for (const std::string& entry : drop.ignored) notes.push_back({entry, kNotALinkReason});
}

}  // namespace

ImportReport ImportDrop(const DataFile& file, const DroppedItems& drop, const std::string& linkCategory,
                        const std::string& today) {
  ImportReport report;
  // Kept apart from an empty batch: a drop that held entries but gave no bookmark still gets the
  // summary, with its notes.
  report.nothingDropped = drop.empty();
  NoteIgnored(drop, report.earlier);
  const FavoritesScan scan = ScanDroppedPaths(drop.files);
  for (const RefusedEntry& refused : scan.refused)
    report.earlier.push_back({BytesToUtf8(refused.path.string()), refused.reason});

  std::vector<Record> records;
  records.reserve(scan.shortcuts.size() + drop.links.size());
  for (const ImportedShortcut& shortcut : scan.shortcuts)
    records.push_back(RecordOf(shortcut.category, shortcut.name, shortcut.address, today));
  for (const DroppedLink& link : drop.links) records.push_back(RecordOf(linkCategory, link.title, link.address, today));
  // With no records the batch writer is not called, and report.batch keeps its default state.
  if (!records.empty()) report.batch = AddBookmarks(file, records, BatchSource::Outside);
  return report;
}

void ShowImportSummary(Dialogs& dialogs, const ImportReport& report) {
  if (report.nothingDropped) {
    dialogs.MsgBox("The drop held no shortcut files, folders or web links. Nothing was imported.",
                   kFavoritesImportTitle, MsgIcon::Information);
    return;
  }
  ShowBatchSummary(dialogs, report.batch, {kFavoritesImportTitle, "imported"}, report.earlier);
}

BatchResult AddDroppedLinks(const DataFile& file, Dialogs& dialogs, const DroppedItems& drop,
                            const std::string& category, const std::string& today) {
  std::vector<BatchNote> earlier;
  // Paths are noted but not walked here, unlike in ImportDrop, so a dropped folder gives one note
  // whatever it holds.
  for (const std::filesystem::path& path : drop.files)
    earlier.push_back({BytesToUtf8(path.string()), kDroppedFileReason});
  NoteIgnored(drop, earlier);
  std::vector<Record> records;
  records.reserve(drop.links.size());
  for (const DroppedLink& link : drop.links) records.push_back(RecordOf(category, link.title, link.address, today));
  BatchResult result;
  if (!records.empty()) result = AddBookmarks(file, records, BatchSource::Outside);
  ShowBatchSummary(dialogs, result, {"Linkshelf", "added to " + category, true}, earlier);
  return result;
}

void ExportFavoritesCommand(const DataFile& file, SpecialFolders& folders, Dialogs& dialogs) {
  const auto favorites = folders.Favorites();
  if (!favorites) {
    dialogs.MsgBox("There is no Favorites folder to export to: the home folder is not known. Nothing was exported.",
                   kFavoritesExportTitle, MsgIcon::Critical);
    return;
  }
  const ReadResult read = file.Read();
  if (read.status == ReadStatus::Failed) {
    file.ReportReadFailure(read.error, "Nothing was exported.");
    return;
  }
  // Must come before the next test, which takes every other missing file as a failure: without a
  // path there was never a file to lose.
  if (read.status == ReadStatus::Missing && !file.Path()) {
    dialogs.MsgBox("Linkshelf has no data directory yet, so there are no bookmarks to export.", kFavoritesExportTitle,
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
  // The ceiling limits the mode of the shortcut files to that of the data file. Without a path,
  // 07777 sets no limit: WriteIntoFolder masks it with 0666, which leaves 0666 less the umask.
  const ExportReport report = ExportFavorites(*favorites, links, source ? ModeCeiling(*source) : 07777);
  const std::string folder = BytesToUtf8(favorites->string());
  // Set only before the first link is handled, so nothing has been written. A category folder that
  // cannot be used is reported under failures instead, once for each of its links.
  if (!report.folderError.empty()) {
    dialogs.MsgBox(
        "The Favorites folder " + folder + " could not be used: " + report.folderError + ". Nothing was exported.",
        kFavoritesExportTitle, MsgIcon::Critical);
    return;
  }
  std::string text = Count(report.written, "bookmark was", "bookmarks were") + " exported to " + folder + ".";
  if (report.failures.empty()) {
    dialogs.MsgBox(text, kFavoritesExportTitle, MsgIcon::Information);
    return;
  }
  // Each link is either counted as written or listed here, so with 10 links and 3 failures the
  // message says 7 and 3.
  std::vector<BatchNote> failed;
  for (const ExportFailure& failure : report.failures) {
    const std::string where = failure.path.empty() ? std::string() : " (" + BytesToUtf8(failure.path.string()) + ")";
    failed.push_back({failure.link.category + "/" + failure.link.name + where, failure.reason});
  }
  text += " " + Count(failed.size(), "bookmark", "bookmarks") + " could not be written; the details say why.";
  dialogs.MsgBox(text, kFavoritesExportTitle, MsgIcon::Exclamation, NoteLines(failed));
}

}  // namespace linkshelf
