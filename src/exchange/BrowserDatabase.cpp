#include "exchange/BrowserDatabase.h"

#include <cstdlib>
#include <system_error>

#include "exchange/BrowserBookmarks.h"

namespace linkshelf {

namespace fs = std::filesystem;

namespace {

// Why a file is not taken in, or empty; its size when it is.
std::string CheckRegular(const fs::path& file, std::uintmax_t& bytes) {
  std::error_code error;
  const fs::file_status status = fs::status(file, error);
  if (error) return error.message();
  if (!fs::is_regular_file(status)) return "it is not a regular file";
  bytes = fs::file_size(file, error);
  if (error) return error.message();
  if (bytes > kMaxPlacesBytes) return "it is larger than 1 GiB";
  return {};
}

std::string CopyRegular(const fs::path& from, const fs::path& to) {
  std::uintmax_t bytes = 0;
  if (std::string why = CheckRegular(from, bytes); !why.empty()) return why;
  std::error_code error;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
  return error ? error.message() : std::string{};
}

// Whether a log beside the database may hold what the file does not: any
// rollback journal, a write-ahead log that is not empty, or one that cannot
// be looked at.
bool LogMayHoldChanges(const fs::path& database) {
  std::error_code error;
  fs::path journal = database;
  journal += "-journal";
  if (fs::exists(journal, error) || error) return true;
  fs::path wal = database;
  wal += "-wal";
  const fs::file_status status = fs::status(wal, error);
  if (error) return error != std::errc::no_such_file_or_directory;
  if (!fs::exists(status)) return false;
  return !fs::is_regular_file(status) || fs::file_size(wal, error) != 0 || error;
}

// The read-only immutable URI of a file: every byte that is not plainly
// safe in a path is escaped, so "?", "#" and "%" in a folder's name stay
// part of the name.
std::string ImmutableUri(const fs::path& file) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (const char c : file.string()) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') || c == '/' ||
        c == '.' || c == '-' || c == '_' || c == '~') {
      uri.push_back(c);
    } else {
      uri += {'%', kHex[byte >> 4], kHex[byte & 15]};
    }
  }
  return uri + "?mode=ro&immutable=1";
}

constexpr int kDirectFlags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
constexpr int kCopyFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;

std::string OpenConnection(const char* name, int flags, Sqlite& connection) {
  if (sqlite3_open_v2(name, &connection.db, flags, nullptr) == SQLITE_OK) return {};
  std::string why = connection.db ? sqlite3_errmsg(connection.db) : "out of memory";
  sqlite3_close(connection.db);
  connection.db = nullptr;
  return why;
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
  copy_ = folder_ / source.filename();
  if (std::string why = CopyRegular(source, copy_); !why.empty()) return why;
  // The log holds what the browser wrote since its last checkpoint (WAL) or
  // is writing now (a rollback journal); without it the copy shows an older
  // state, or a torn one. A log without its database is no use.
  std::error_code error;
  shareable_ = true;
  for (const char* suffix : {"-wal", "-journal"}) {
    fs::path log = source;
    log += suffix;
    fs::path logCopy = copy_;
    logCopy += suffix;
    if (fs::exists(log, error) && CopyRegular(log, logCopy).empty() && suffix == std::string_view("-journal"))
      shareable_ = false;
  }
  // Read-write on our own copy only, so SQLite can replay the log into it.
  if (sqlite3_open_v2(copy_.c_str(), &database.db, kCopyFlags, nullptr) != SQLITE_OK)
    return sqlite3_errmsg(database.db);
  return {};
}

std::string PrivateCopy::OpenAnother(Sqlite& other) const {
  if (!shareable_ || database.db == nullptr) return "the copy is not shared";
  return OpenConnection(copy_.c_str(), kCopyFlags, other);
}

std::string BrowserDatabase::Open(const fs::path& source) {
  if (LogMayHoldChanges(source)) {
    copy_ = std::make_unique<PrivateCopy>();
    // What the log holds counts too: all of a young database may be in it.
    std::uintmax_t logBytes = 0;
    fs::path wal = source;
    wal += "-wal";
    if (CheckRegular(source, bytes_).empty() && CheckRegular(wal, logBytes).empty()) bytes_ += logBytes;
    return copy_->Open(source);
  }
  if (std::string why = CheckRegular(source, bytes_); !why.empty()) return why;
  uri_ = ImmutableUri(source);
  return OpenConnection(uri_.c_str(), kDirectFlags, direct_);
}

std::string BrowserDatabase::OpenAnother(Sqlite& other) const {
  if (copy_) return copy_->OpenAnother(other);
  if (direct_.db == nullptr) return "the database is not open";
  return OpenConnection(uri_.c_str(), kDirectFlags, other);
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))) : std::string{};
}

std::string_view ColumnView(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
              : std::string_view{};
}

std::string_view ValueView(sqlite3_value* value, bool& read) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
  if (!text) {
    if (sqlite3_value_type(value) != SQLITE_NULL) read = false;
    return {};
  }
  return std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(value)));
}

}  // namespace linkshelf
