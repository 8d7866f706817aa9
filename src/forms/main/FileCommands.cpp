#include "forms/main/FileCommands.h"

#include "store/TextEncoding.h"

#include <filesystem>
#include <utility>

#include "exchange/Charset.h"
#include "exchange/NetscapeReader.h"
#include "exchange/NetscapeWriter.h"
#include "store/BatchWriter.h"
#include "store/FileIO.h"
#include "store/Readers.h"
#include "store/SettingKeys.h"
#include "store/Text.h"

namespace linkshelf {

namespace {

constexpr const char* kErrorTitle = "Error";
constexpr const char* kSummaryTitle = "Linkshelf";

std::string FileNameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

std::string Count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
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

// Whether the code page can hold every text field.
bool FitsWindows1252(const RecordView& r) {
  for (const std::string_view field : {r.category, r.name, r.address, r.description, r.lastVisit, r.addDate})
    if (!charset::FitsWindows1252(field)) return false;
  return true;
}

// Why a file the user chose could not be read, in words for the message.
std::string WhyUnreadable(const ReadResult& read) {
  return read.status == ReadStatus::Missing ? "there is no such file" : read.error;
}

// The bytes of a file written in either of the two encodings a data file
// can have, as UTF-8.
std::string AsUtf8(std::string bytes) {
  if (charset::IsValidUtf8(bytes)) return bytes;
  return charset::DecodeWindows1252ToUtf8(bytes);
}

}  // namespace

FileLocation SplitLocation(const std::string& path) {
  std::string full = std::filesystem::absolute(std::filesystem::path(path)).lexically_normal().string();
  const std::size_t slash = full.rfind('/');
  if (slash == npos) return {{}, "/" + full};
  return {full.substr(0, slash + 1), full.substr(slash)};
}

FileCommands::FileCommands(FeatureHost& main, Progress& progress) : main_(main), progress_(progress) {
  main_.BindMenu("mnuFileNew", [this] { mnuFileNew_Click(); });
  main_.BindMenu("mnuFileOpen", [this] { mnuFileOpen_Click(); });
  main_.BindMenu("mnuFileMerge", [this] { mnuFileMerge_Click(); });
  main_.BindMenu("mnuImpNetBook", [this] { mnuImpNetBook_Click(); });
  main_.BindMenu("mnuNetBookmark", [this] { mnuNetBookmark_Click(); });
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
  dlgCommonDialog.DialogTitle = kNewTitle;
  const auto chosen = main_.Ports().dialogs.SaveFileName({kNewTitle, kBookmarksFilter, InitialDir(), {}});
  if (!chosen || chosen->empty()) return;
  NewFile(*chosen);
}

void FileCommands::NewFile(const std::string& path) {
  const FileLocation location = SplitLocation(path);
  const std::string target = JoinDataPath(location.folder, location.name);
  // The file first: when it cannot be made, the settings still name the
  // file in use.
  if (const FileResult written = WriteFileAtomically(target, kEmptyBookmarkFile); !written) {
    main_.Ports().dialogs.MsgBox(
        "Linkshelf could not create the bookmark file " + target + ": " + written.error + ". Nothing was changed.",
        kErrorTitle, MsgIcon::Critical);
    return;
  }
  if (!StoreLocation(location)) return;
  main_.SetWindowCaption("Linkshelf - " + location.name);
  main_.ResetCategories();
}

bool FileCommands::StoreLocation(const FileLocation& location) {
  const SettingsResult saved = main_.Settings().SaveAppSettings(
      kAppName, kSettings, {{kDirectoryKey.key, location.folder}, {kBookmarkFileKey.key, location.name}});
  if (!saved) main_.Ports().dialogs.MsgBox(saved.error, kErrorTitle, MsgIcon::Critical);
  return static_cast<bool>(saved);
}

void FileCommands::mnuFileOpen_Click() {
  const auto chosen = main_.Ports().dialogs.OpenFileName({dlgCommonDialog.DialogTitle, kOpenFilter, InitialDir(), {}});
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
  main_.ResetCategories();
  main_.SetWindowCaption("Linkshelf - " + ReadSetting(main_.Settings(), kBookmarkFileKey));
}

// ---------------------------------------------------------------------------
// Merge and import

void FileCommands::mnuFileMerge_Click() {
  dlgCommonDialog.DialogTitle = kMergeTitle;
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
  const std::string text = AsUtf8(std::move(*bytes));
  std::vector<RecordView> records = RecordViewsAfterDivider(text);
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
  const auto chosen =
      main_.Ports().dialogs.OpenFileName({dlgCommonDialog.DialogTitle, kImportFilter, ExchangeDir(), {}});
  if (!chosen || chosen->empty()) return;
  ImportNetscapeBookmark(*chosen);
}

void FileCommands::ImportNetscapeBookmark(const std::string& path) {
  ProgressScope progress(progress_, "Importing " + FileNameOf(path));
  std::optional<std::string> bytes = ReadSource(progress, path, "Nothing was imported.");
  if (!bytes || !progress.Continue(1, kSteps)) return;
  NetscapeImport imported = ReadNetscapeBookmarks(std::move(*bytes));
  if (!progress.Continue(2, kSteps)) return;

  const std::string today = main_.Ports().clock.ShortDate();
  std::vector<RecordView> records;
  records.reserve(imported.bookmarks.size());
  for (const ImportedBookmark& b : imported.bookmarks)
    records.push_back({b.category, b.name, b.address, {}, {}, today});
  // The texts stay in `imported`; its list of them is not needed any more.
  imported.bookmarks = {};
  std::vector<NotAdded> notAdded;
  for (SkippedBookmark& s : imported.skipped)
    notAdded.push_back({std::move(s.name), std::move(s.address), std::move(s.reason)});
  AddBatch(progress, std::move(records), std::move(notAdded), path, "imported");
}

void FileCommands::AddBatch(ProgressScope& progress, std::vector<RecordView> bookmarks, std::vector<NotAdded> notAdded,
                            const std::string& source, const char* done) {
  ReadResult data = main_.File().Read();
  if (data.status == ReadStatus::Failed) {
    progress.Close();
    main_.File().ReportReadFailure(data.error, "Nothing was added.");
    return;
  }
  // The data file reads as UTF-8 and is written back in its own encoding. A
  // Windows-1252 file (the program's older versions wrote those) cannot hold
  // every character: such a bookmark is refused on its own, never altered,
  // so it cannot make the whole write fail.
  if (main_.File().Encoding() == FileEncoding::Windows1252) {
    std::erase_if(bookmarks, [&](const RecordView& record) {
      if (FitsWindows1252(record)) return false;
      notAdded.push_back({std::string(record.name), std::string(record.address), kCodePageRefusal});
      return true;
    });
  }
  const BatchResult result = AddBookmarksToText(data.bytes, bookmarks);
  for (std::size_t i = 0; i < bookmarks.size(); ++i)
    if (result.outcomes[i].status == AddStatus::Refused)
      notAdded.push_back(
          {std::string(bookmarks[i].name), std::string(bookmarks[i].address), result.outcomes[i].reason});
  // The last chance to cancel: the write is one atomic rename, so up to
  // here the file is as it was.
  if (!progress.Continue(3, kSteps)) return;
  progress.Close();
  if (result.Written()) {
    if (!main_.File().Rewrite(data.bytes)) return;
    main_.ResetCategoriesFrom(data.bytes);
  }

  std::string text = Count(result.added, "bookmark was ", "bookmarks were ") + done + " from " + source + ".";
  std::string details;
  if (!notAdded.empty()) {
    text += " " + Count(notAdded.size(), "bookmark was", "bookmarks were") +
            " not added; the details list each with the reason.";
    for (const NotAdded& n : notAdded) details += n.name + " <" + n.address + ">: " + n.reason + "\n";
  }
  main_.Ports().dialogs.MsgBox(text, kSummaryTitle, notAdded.empty() ? MsgIcon::Information : MsgIcon::Exclamation,
                               details);
}

// ---------------------------------------------------------------------------
// Export

void FileCommands::mnuNetBookmark_Click() {
  dlgCommonDialog.DialogTitle = kExportTitle;
  const auto chosen = main_.Ports().dialogs.SaveFileName({kExportTitle, kExportFilter, ExchangeDir(), kExportName});
  if (!chosen || chosen->empty()) return;
  ExportNetscapeBookmarks(*chosen);
}

void FileCommands::ExportNetscapeBookmarks(const std::string& path) {
  const ReadResult data = main_.File().Read();
  if (data.status == ReadStatus::Failed) {
    main_.File().ReportReadFailure(data.error, "Nothing was exported.");
    return;
  }
  // One pass: the category lines (CategoryLineNames) and the records.
  std::vector<std::string> categories;
  std::vector<ExportRecord> records;
  records.reserve(data.bytes.size() / 96);
  ForEachLine(data.bytes, [&](std::string_view line) {
    if (const auto category = CategoryOfLine(line)) {
      categories.emplace_back(*category);
    } else if (const auto record = ParseRecordView(line)) {
      records.push_back({record->category, record->name, record->address});
    }
  });
  // UTF-8 whatever the data file's own encoding (it reads as UTF-8), which is
  // what browsers' importers take a bookmark file for.
  const std::string html = WriteNetscapeBookmarks(categories, records);
  if (const FileResult written = WriteFileAtomically(path, html); !written) {
    main_.Ports().dialogs.MsgBox(
        "Linkshelf could not write the file " + path + ": " + written.error + ". Nothing was exported.", kErrorTitle,
        MsgIcon::Critical);
  }
}

}  // namespace linkshelf
