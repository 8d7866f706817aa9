#include "forms/main/FileCommands.h"

#include "store/TextEncoding.h"

#include <algorithm>
#include <filesystem>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "exchange/Charset.h"
#include "exchange/NetscapeReader.h"
#include "exchange/NetscapeWriter.h"
#include "exchange/Xbel.h"
#include "store/BatchWriter.h"
#include "store/FileIO.h"
#include "store/FileLock.h"
#include "store/Readers.h"
#include "store/Record.h"
#include "store/SettingKeys.h"
#include "store/Text.h"

namespace linkshelf {

namespace {

constexpr const char* kErrorTitle = "Error";
constexpr const char* kSummaryTitle = "Linkshelf";

std::string FileNameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// The records of the lines of `lines`, as RecordViewsAfterDivider makes
// them of the lines after the divider.
void AppendRecordViews(std::string_view lines, std::vector<RecordView>& records) {
  ForEachLine(lines, [&](std::string_view line) {
    if (const auto record = ParseRecordView(line))
      records.push_back(*record);
    else if (HoldsCategoryEnd(line))
      records.emplace_back();
  });
}

// RecordViewsAfterDivider of `text` when it is valid UTF-8 (false, and no
// records, when it is not). A large file's later lines are read on a second
// thread, which checks the UTF-8 first: the earlier part it leaves this
// thread is the larger by about what that check costs.
bool RecordViewsOfUtf8(std::string_view text, std::vector<RecordView>& records) {
  constexpr std::size_t kSmallestPart = 1 << 20;
  std::size_t afterDivider = std::string_view::npos;
  ForEachLine(text, [&](std::string_view line) {
    if (line != kDivider) return true;
    // Where ForEachLine goes on: past the line's CR, and its LF.
    const std::size_t end = static_cast<std::size_t>(line.data() - text.data()) + line.size();
    afterDivider = std::min(text.size(), end + (end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1));
    return false;
  });
  std::size_t part = text.size();  // where the later part begins: a line's start
  if (afterDivider != std::string_view::npos && text.size() - afterDivider >= 2 * kSmallestPart) {
    const std::size_t cr = text.find('\r', afterDivider + (text.size() - afterDivider) / 8 * 5);
    if (cr != std::string_view::npos) part = cr + (cr + 1 < text.size() && text[cr + 1] == '\n' ? 2 : 1);
  }
  const auto oneThread = [&] {
    if (!charset::IsValidUtf8(text)) return false;
    records = RecordViewsAfterDivider(text);
    return true;
  };
  if (part == text.size()) return oneThread();
  std::vector<RecordView> later;
  bool valid = false;
  bool outOfMemory = false;  // on the second thread: this one then reads it all
  const auto readLater = [&] {
    try {
      valid = charset::IsValidUtf8(text);
      if (valid) {
        later.reserve((text.size() - part) / 128);
        AppendRecordViews(text.substr(part), later);
      }
    } catch (const std::bad_alloc&) {
      outOfMemory = true;
    }
  };
  {
    std::jthread worker;
    try {
      worker = std::jthread(readLater);
    } catch (const std::system_error&) {
      readLater();  // no thread to be had: this one reads it all
    }
    records.reserve((text.size() - afterDivider) / 128);
    AppendRecordViews(text.substr(afterDivider, part - afterDivider), records);
  }
  if (outOfMemory) {
    records.clear();
    later = {};
    return oneThread();
  }
  if (!valid) {
    records.clear();
    return false;
  }
  records.insert(records.end(), later.begin(), later.end());
  return true;
}

}  // namespace

// Ends the progress view on every way out of a command, and before any
// message: a message box must not stand under a progress view.
class FileCommands::ProgressScope {
 public:
  ProgressScope(Progress& progress, const std::string& what) : progress_(progress) { progress_.Begin(what); }
  ~ProgressScope() { Close(); }
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;
  bool Continue(int step, int steps) { return open_ && progress_.Continue(step, steps); }
  void Close() {
    if (open_) progress_.End();
    open_ = false;
  }

 private:
  Progress& progress_;
  bool open_ = true;
};

namespace {

constexpr int kSteps = 3;

// Why a file the user chose could not be read, in words for the message.
std::string WhyUnreadable(const ReadResult& read) {
  return read.status == ReadStatus::Missing ? "there is no such file" : read.error;
}

}  // namespace

FileCommands::FileCommands(FeatureHost& main, Progress& progress) : main_(main), progress_(progress) {
  main_.BindMenu("mnuFileNew", [this] { mnuFileNew_Click(); });
  main_.BindMenu("mnuFileOpen", [this] { mnuFileOpen_Click(); });
  main_.BindMenu("mnuFileMerge", [this] { mnuFileMerge_Click(); });
  main_.BindMenu("mnuImpNetBook", [this] { mnuImpNetBook_Click(); });
  main_.BindMenu("mnuNetBookmark", [this] { mnuNetBookmark_Click(); });
  main_.BindMenu("mnuImpXbel", [this] { mnuImpXbel_Click(); });
  main_.BindMenu("mnuXbel", [this] { mnuXbel_Click(); });
}

std::string FileCommands::InitialDir() { return ReadSetting(main_.Settings(), kDirectoryKey); }

std::string FileCommands::ExchangeDir() {
  const std::string directory = ReadSetting(main_.Settings(), kDirectoryKey, kNoDirectory);
  if (directory == kNoDirectory || directory.empty()) return {};
  // One separator whichever style the setting was stored in; a folder that
  // is not there (yet) leaves the picker in the data folder itself.
  const std::string exchange = JoinDataPath(directory, "Netscape") + "/";
  std::error_code ec;
  if (std::filesystem::is_directory(exchange, ec)) return exchange;
  return JoinDataPath(directory, "");
}

void FileCommands::ReportUnreadable(const std::string& path, const std::string& reason,
                                    const std::string& consequence) {
  main_.Ports().dialogs.MsgBox("Linkshelf could not read the file " + path + ": " + reason + ". " + consequence,
                               kErrorTitle, MsgIcon::Critical);
}

// ---------------------------------------------------------------------------
// New, Open

void FileCommands::mnuFileNew_Click() {
  const auto chosen = main_.Ports().dialogs.SaveFileName({kNewTitle, kBookmarksFilter, InitialDir(), {}});
  if (!chosen || chosen->empty()) return;
  NewFile(*chosen);
}

void FileCommands::NewFile(const std::string& path) {
  const FileLocation location = SplitLocation(path);
  const std::string target = JoinDataPath(location.folder, location.name);
  // Asked before the file is made: a file the settings cannot name is no use.
  if (const auto why = WhyLocationCannotBeKept(target, location.folder, location.name)) {
    main_.Ports().dialogs.MsgBox(*why, kErrorTitle, MsgIcon::Exclamation);
    return;
  }
  // The file first: when it cannot be made, the settings still name the
  // file in use.
  FileResult written;
  {
    // Another copy may be writing the file the user chose to replace.
    const FileLock lock(target);
    written = WriteFileAtomically(target, kEmptyBookmarkFile);
  }
  if (!written) {
    main_.Ports().dialogs.MsgBox(
        "Linkshelf could not create the bookmark file " + target + ": " + written.error + ". Nothing was changed.",
        kErrorTitle, MsgIcon::Critical);
    return;
  }
  if (!StoreLocation(location)) return;
  main_.File().SetPath(target);
  main_.SetWindowCaption("Linkshelf - " + location.name);
  main_.ResetCategories();
}

bool FileCommands::StoreLocation(const FileLocation& location) {
  if (const auto why =
          WhyLocationCannotBeKept(JoinDataPath(location.folder, location.name), location.folder, location.name)) {
    main_.Ports().dialogs.MsgBox(*why, kErrorTitle, MsgIcon::Exclamation);
    return false;
  }
  const ActionResult saved = main_.Settings().SaveAppSettings(
      kAppName, kSettings, {{kDirectoryKey.key, location.folder}, {kBookmarkFileKey.key, location.name}});
  if (!saved) main_.Ports().dialogs.MsgBox(saved.error, kErrorTitle, MsgIcon::Critical);
  return static_cast<bool>(saved);
}

void FileCommands::mnuFileOpen_Click() {
  const auto chosen = main_.Ports().dialogs.OpenFileName({kOpenTitle, kOpenFilter, InitialDir(), {}});
  if (!chosen || chosen->empty()) return;
  OpenFile(*chosen);
}

void FileCommands::OpenFile(const std::string& path) {
  const FileLocation location = SplitLocation(path);
  const std::string target = JoinDataPath(location.folder, location.name);
  // A file that is not there would be made anew by the column; one that
  // cannot be read would show as empty. Neither is what the user chose.
  const ReadResult read = ReadWholeFile(target);
  if (read.status != ReadStatus::Ok) {
    ReportUnreadable(target, WhyUnreadable(read), "The bookmark file in use stays as it was.");
    return;
  }
  if (!StoreLocation(location)) return;
  main_.File().SetPath(target);
  main_.ResetCategories();
  main_.SetWindowCaption("Linkshelf - " + location.name);
}

// ---------------------------------------------------------------------------
// Merge and import

void FileCommands::mnuFileMerge_Click() {
  const auto chosen = main_.Ports().dialogs.OpenFileName({kMergeTitle, kOpenFilter, InitialDir(), {}});
  if (!chosen || chosen->empty()) return;
  MergeFile(*chosen);
}

void FileCommands::MergeFile(const std::string& path) {
  ProgressScope progress(progress_, "Merging " + FileNameOf(path));
  // The other file is read here, once, before anything is added: merging
  // the file in use with itself adds each bookmark it held once.
  std::optional<std::string> bytes = ReadSource(progress, path, "Nothing was merged.");
  if (!bytes || !progress.Continue(1, kSteps)) return;
  std::string text = std::move(*bytes);
  std::vector<RecordView> records;
  if (!RecordViewsOfUtf8(text, records)) {
    text = charset::DecodeWindows1252ToUtf8(text);
    records = RecordViewsAfterDivider(text);
  }
  // The add routine has no last-visit field: a merged bookmark is not yet visited.
  for (RecordView& record : records) record.lastVisit = {};
  if (!progress.Continue(2, kSteps)) return;
  AddBatch(progress, std::move(records), {}, path, "merged");
}

std::optional<std::string> FileCommands::ReadSource(ProgressScope& progress, const std::string& path,
                                                    const std::string& consequence) {
  ReadResult read = ReadWholeFile(path);
  if (read.status == ReadStatus::Ok) return std::move(read.bytes);
  progress.Close();
  ReportUnreadable(path, WhyUnreadable(read), consequence);
  return std::nullopt;
}

void FileCommands::mnuImpNetBook_Click() {
  const auto chosen = main_.Ports().dialogs.OpenFileName({kImportNetscapeTitle, kImportFilter, ExchangeDir(), {}});
  if (!chosen || chosen->empty()) return;
  ImportNetscapeBookmark(*chosen);
}

void FileCommands::ImportNetscapeBookmark(const std::string& path) {
  ProgressScope progress(progress_, "Importing " + FileNameOf(path));
  // Read and scanned in one go: the file is scanned while it is being read.
  ReadResult read;
  NetscapeImport imported = ReadNetscapeBookmarkFile(path, read);
  if (read.status != ReadStatus::Ok) {
    progress.Close();
    ReportUnreadable(path, WhyUnreadable(read), "Nothing was imported.");
    return;
  }
  if (!progress.Continue(1, kSteps) || !progress.Continue(2, kSteps)) return;

  // The bookmarks are records already; the texts stay in `imported`. Every
  // one is dated today, whatever date the file gives it.
  const std::string today = main_.Ports().clock.ShortDate();
  std::vector<RecordView> records = std::move(imported.bookmarks);
  for (RecordView& record : records) record.addDate = today;
  std::vector<NotAdded> notAdded;
  for (SkippedBookmark& s : imported.skipped)
    notAdded.push_back({std::move(s.name), std::move(s.address), std::move(s.reason)});
  AddBatch(progress, std::move(records), std::move(notAdded), path, "imported");
}

void FileCommands::mnuImpXbel_Click() {
  const auto chosen = main_.Ports().dialogs.OpenFileName({kImportXbelTitle, kXbelFilter, ExchangeDir(), {}});
  if (!chosen || chosen->empty()) return;
  ImportXbel(*chosen);
}

void FileCommands::ImportXbel(const std::string& path) {
  ProgressScope progress(progress_, "Importing " + FileNameOf(path));
  std::optional<std::string> bytes = ReadSource(progress, path, "Nothing was imported.");
  if (!bytes || !progress.Continue(1, kSteps)) return;
  XbelImport imported = ReadXbel(*bytes);
  bytes.reset();
  if (!imported.error.empty()) {
    progress.Close();
    ReportUnreadable(path, imported.error, "Nothing was imported.");
    return;
  }
  if (!progress.Continue(2, kSteps)) return;
  // A bookmark the file gives no addition date to was added today, as the
  // HTML import dates every bookmark.
  const std::string today = main_.Ports().clock.ShortDate();
  for (Record& record : imported.bookmarks)
    if (record.addDate.empty()) record.addDate = today;
  std::vector<RecordView> records;
  records.reserve(imported.bookmarks.size());
  for (const Record& record : imported.bookmarks) records.push_back(ViewOf(record));
  std::vector<NotAdded> notAdded;
  for (SkippedBookmark& s : imported.skipped)
    notAdded.push_back({std::move(s.name), std::move(s.address), std::move(s.reason)});
  AddBatch(progress, std::move(records), std::move(notAdded), path, "imported");
}

void FileCommands::AddBatch(ProgressScope& progress, std::vector<RecordView> bookmarks, std::vector<NotAdded> notAdded,
                            const std::string& source, const char* done) {
  // Both bring another file's texts. A merged record cannot hold a ">" (it
  // would have split the fields), so only an import's are ever changed.
  main_.File().NameChange(std::string(done == std::string_view("merged") ? "Merge '" : "Import '") +
                          std::filesystem::path(source).filename().string() + "'");
  const BatchResult result = AddBookmarks(main_.File(), bookmarks, BatchSource::Outside,
                                          {[&] { return progress.Continue(3, kSteps); }, [&] { progress.Close(); }});
  if (result.Written()) main_.ResetCategoriesFrom(result.text);
  std::vector<BatchNote> earlier;
  earlier.reserve(notAdded.size());
  for (NotAdded& n : notAdded) earlier.push_back({n.name + " <" + n.address + ">", std::move(n.reason)});
  ShowBatchSummary(main_.Ports().dialogs, result, {kSummaryTitle, std::string(done) + " from " + source}, earlier);
}

// ---------------------------------------------------------------------------
// Export

void FileCommands::mnuNetBookmark_Click() {
  const auto chosen =
      main_.Ports().dialogs.SaveFileName({kNetscapeExportTitle, kExportFilter, ExchangeDir(), kExportName});
  if (!chosen || chosen->empty()) return;
  ExportNetscapeBookmarks(*chosen);
}

void FileCommands::ExportNetscapeBookmarks(const std::string& path) {
  const auto source = main_.File().Path();
  if (!source) {
    main_.Ports().dialogs.MsgBox(
        "Linkshelf has no data directory yet, so there are no bookmarks to export. Nothing was exported.", kErrorTitle,
        MsgIcon::Exclamation);
    return;
  }
  // A data file that has gone is not an empty collection: an empty export
  // written over an earlier one would lose it without a word.
  const std::optional<std::string> data = main_.File().ReadForAction("Nothing was exported.");
  if (!data) return;
  // UTF-8 whatever the data file's own encoding (it reads as UTF-8), which is
  // what browsers' importers take a bookmark file for.
  const std::string html = WriteNetscapeBookmarksOfDataFile(*data);
  // A private collection gives a private export.
  if (const FileResult written = WriteFileAtomically(path, html, TemporaryKind::Unnamed, ModeCeiling(*source));
      !written) {
    main_.Ports().dialogs.MsgBox(
        "Linkshelf could not write the file " + path + ": " + written.error + ". Nothing was exported.", kErrorTitle,
        MsgIcon::Critical);
  }
}

void FileCommands::mnuXbel_Click() {
  const auto chosen =
      main_.Ports().dialogs.SaveFileName({kExportXbelTitle, kXbelFilter, ExchangeDir(), kXbelExportName});
  if (!chosen || chosen->empty()) return;
  ExportXbel(*chosen);
}

void FileCommands::ExportXbel(const std::string& path) {
  const ReadResult data = main_.File().Read();
  if (data.status == ReadStatus::Failed) {
    main_.File().ReportReadFailure(data.error, "Nothing was exported.");
    return;
  }
  std::vector<std::string> categories;
  std::vector<RecordView> records;
  ForEachLine(data.bytes, [&](std::string_view line) {
    if (const auto category = CategoryOfLine(line)) {
      categories.emplace_back(*category);
    } else if (const auto record = ParseRecordView(line)) {
      records.push_back(*record);
    }
  });
  const std::string xbel = WriteXbel(categories, records);
  const FileResult written =
      xbel.empty() ? FileResult{false, "the XML writer ran out of memory"} : WriteFileAtomically(path, xbel);
  if (!written) {
    main_.Ports().dialogs.MsgBox(
        "Linkshelf could not write the file " + path + ": " + written.error + ". Nothing was exported.", kErrorTitle,
        MsgIcon::Critical);
  }
}

}  // namespace linkshelf
