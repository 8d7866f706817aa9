#pragma once

#include <optional>
#include <string>
#include <vector>

#include "forms/main/FeatureHost.h"
#include "ports/Progress.h"
#include "store/Record.h"

// The commands of the File menu that work on whole files: New, Open, Merge,
// and the import and export of browser bookmark files. The data file in use
// is what the settings Directory and BookmarkFile name; New and Open change
// those two settings, the others leave them alone.
//
// Every bookmark an import or a merge brings goes through the store's add
// rules in one batch: the data file is read once and written once
// (atomically), the column is rebuilt once, and what could not be added is
// told in one message at the end, with the list in its details.
namespace linkshelf {

inline constexpr const char* kNewTitle = "New Bookmarks File";
inline constexpr const char* kOpenTitle = "Open Bookmarks File";
inline constexpr const char* kMergeTitle = "Merge with...";
inline constexpr const char* kImportNetscapeTitle = "Import Netscape Bookmarks";
inline constexpr const char* kNetscapeExportTitle = "Export Netscape Bookmarks";
inline constexpr const char* kBookmarksFilter = "Bookmarks (*.bkm)";
inline constexpr const char* kOpenFilter = "Bookmarks (*.bkm);;Backup Files (*.bak)";
// Browsers on Linux write bookmarks.html, older ones Bookmark.htm; the
// pickers match either in any letter case.
inline constexpr const char* kImportFilter =
    "HTML Files (*.html *.htm);;Netscape Bookmarks (bookmark.htm bookmarks.html)";
inline constexpr const char* kExportFilter = "Netscape Bookmarks (*.html *.htm)";
inline constexpr const char* kExportName = "bookmarks.html";
inline constexpr const char* kImportXbelTitle = "Import XBEL Bookmarks";
inline constexpr const char* kExportXbelTitle = "Export XBEL Bookmarks";
inline constexpr const char* kXbelFilter = "XBEL Bookmarks (*.xbel)";
inline constexpr const char* kXbelExportName = "bookmarks.xbel";
inline constexpr const char* kEmptyBookmarkFile = "-Links-\r\n";

// A bookmark that was not added, for the summary.
struct NotAdded {
  std::string name;
  std::string address;
  std::string reason;
};

class FileCommands final {
 public:
  // Binds New, Open, Merge and the Netscape and XBEL imports and exports.
  FileCommands(FeatureHost& main, Progress& progress);
  FileCommands(const FileCommands&) = delete;
  FileCommands& operator=(const FileCommands&) = delete;

  void mnuFileNew_Click();
  void mnuFileOpen_Click();
  void mnuFileMerge_Click();
  void mnuImpNetBook_Click();
  void mnuNetBookmark_Click();
  void mnuImpXbel_Click();
  void mnuXbel_Click();

  // The work after the picker.
  void NewFile(const std::string& path);
  void OpenFile(const std::string& path);
  void MergeFile(const std::string& path);
  void ImportNetscapeBookmark(const std::string& path);
  void ExportNetscapeBookmarks(const std::string& path);
  void ImportXbel(const std::string& path);
  void ExportXbel(const std::string& path);

 private:
  // Adds the bookmarks to the data file in one batch and tells the user how
  // it went ("12 bookmarks were `done` from `source`"). `notAdded` comes in
  // with what the source's reader passed over.
  class ProgressScope;
  // The bytes of the file the user chose to take bookmarks from; nullopt
  // when it cannot be read, the progress view closed and the user told why
  // and the `consequence`.
  std::optional<std::string> ReadSource(ProgressScope& progress, const std::string& path,
                                        const std::string& consequence);
  void AddBatch(ProgressScope& progress, std::vector<RecordView> bookmarks, std::vector<NotAdded> notAdded,
                const std::string& source, const char* done);
  // Directory as New, Open and Merge start in it: read without default.
  std::string InitialDir();
  // Directory followed by "Netscape/", where the browser files are kept.
  std::string ExchangeDir();
  void ReportUnreadable(const std::string& path, const std::string& reason, const std::string& consequence);
  // Directory and BookmarkFile in one write, so a crash never leaves them
  // naming a file nobody chose; a failure is shown and the result is false.
  bool StoreLocation(const FileLocation& location);

  FeatureHost& main_;
  Progress& progress_;
};

}  // namespace linkshelf
