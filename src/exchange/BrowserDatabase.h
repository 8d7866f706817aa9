#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

// Another program's SQLite database read without disturbing it: a running
// browser holds its databases locked (Firefox in exclusive mode) and keeps
// its latest changes in a log beside them. Where a log may hold changes, the
// file and its log are copied into a private folder and the copy is opened;
// the browser's own files are then never opened by SQLite, so never written
// or locked. Where there is no log, or an empty one, the file itself holds
// the latest state and is opened read-only as immutable: nothing is locked,
// written or made beside it, and only the pages asked for are read.
//
// Measured with Firefox ESR running: the read-only "immutable" URI form of
// the browser's own file misses every change still in its write-ahead log
// (a page visited seconds ago); the private copy with the log shows it.
namespace linkshelf {

struct Sqlite {
  sqlite3* db = nullptr;
  Sqlite() = default;
  Sqlite(const Sqlite&) = delete;
  Sqlite& operator=(const Sqlite&) = delete;
  ~Sqlite() { sqlite3_close(db); }
};

struct Statement {
  sqlite3_stmt* statement = nullptr;
  Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(statement); }
};

class PrivateCopy {
 public:
  PrivateCopy();
  ~PrivateCopy();
  PrivateCopy(const PrivateCopy&) = delete;
  PrivateCopy& operator=(const PrivateCopy&) = delete;

  // Copies the database and its "-wal" or "-journal" log and opens the copy:
  // empty when it is open, else why not (for the user). Only regular files
  // are copied, so a FIFO or a device named like a database is refused
  // rather than waited on.
  std::string Open(const std::filesystem::path& database);
  // Another connection to the copy, for a reader on another thread: empty
  // when it is open. Not where a rollback journal was copied, which the
  // first connection must replay alone.
  std::string OpenAnother(Sqlite& other) const;

  Sqlite database;

 private:
  std::filesystem::path folder_;
  std::filesystem::path copy_;
  bool shareable_ = false;
};

// A browser's database at its latest state, opened as cheaply as that
// allows: the file itself, immutable and read-only, when no log beside it
// holds anything, else a private copy with its log.
class BrowserDatabase {
 public:
  BrowserDatabase() = default;
  BrowserDatabase(const BrowserDatabase&) = delete;
  BrowserDatabase& operator=(const BrowserDatabase&) = delete;

  // Empty when it is open, else why not (for the user). Only regular files
  // are opened or copied, so a FIFO or a device named like a database is
  // refused rather than waited on.
  std::string Open(const std::filesystem::path& database);
  // Another connection to the same state, for a reader on another thread:
  // empty when it is open.
  std::string OpenAnother(Sqlite& other) const;
  sqlite3* db() const { return copy_ ? copy_->database.db : direct_.db; }
  // The size of the database file and its log, for bounding what is built
  // from them.
  std::uintmax_t bytes() const { return bytes_; }

 private:
  std::unique_ptr<PrivateCopy> copy_;
  Sqlite direct_;
  std::string uri_;
  std::uintmax_t bytes_ = 0;
};

// The text of a result column; empty for NULL.
std::string ColumnText(sqlite3_stmt* statement, int column);
// The same as a view, valid until the statement steps or is reset.
std::string_view ColumnView(sqlite3_stmt* statement, int column);
// The text of a column's value (sqlite3_column_value), as ColumnView gives
// it. `read` is made false when there is a value but its text could not be
// made (out of memory), which fails a statement read by ColumnView.
std::string_view ValueView(sqlite3_value* value, bool& read);

}  // namespace linkshelf
