#include "exchange/BrowserDatabase.h"

#include <cstdlib>
#include <system_error>

#include "exchange/BrowserBookmarks.h"

namespace linkshelf {

namespace fs = std::filesystem;

namespace {

std::string CopyRegular(const fs::path& from, const fs::path& to) {
  std::error_code error;
  const fs::file_status status = fs::status(from, error);
  if (error) return error.message();
  if (!fs::is_regular_file(status)) return "it is not a regular file";
  if (fs::file_size(from, error) > kMaxPlacesBytes) return "it is larger than 1 GiB";
  if (error) return error.message();
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
  return error ? error.message() : std::string{};
}

}  // namespace

PrivateCopy::PrivateCopy() {
  std::error_code error;
  fs::path base = fs::temp_directory_path(error);
  if (error) base = "/tmp";
  std::string pattern = (base / "linkshelf-copy-XXXXXX").string();
  if (::mkdtemp(pattern.data()) != nullptr) folder_ = pattern;
}

PrivateCopy::~PrivateCopy() {
  sqlite3_close(database.db);
  database.db = nullptr;
  std::error_code ignored;
  if (!folder_.empty()) fs::remove_all(folder_, ignored);
}

std::string PrivateCopy::Open(const fs::path& source) {
  if (folder_.empty()) return "no private folder could be made for a copy";
  const fs::path copy = folder_ / source.filename();
  if (std::string why = CopyRegular(source, copy); !why.empty()) return why;
  // The log holds what the browser wrote since its last checkpoint (WAL) or
  // is writing now (a rollback journal); without it the copy shows an older
  // state, or a torn one. A log without its database is no use.
  std::error_code error;
  for (const char* suffix : {"-wal", "-journal"}) {
    fs::path log = source;
    log += suffix;
    fs::path logCopy = copy;
    logCopy += suffix;
    if (fs::exists(log, error)) (void)CopyRegular(log, logCopy);
  }
  // Read-write on our own copy only, so SQLite can replay the log into it.
  if (sqlite3_open_v2(copy.c_str(), &database.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
    return sqlite3_errmsg(database.db);
  return {};
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))) : std::string{};
}

}  // namespace linkshelf
