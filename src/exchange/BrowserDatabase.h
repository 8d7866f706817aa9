#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>

// Another program's SQLite database read without disturbing it: a running
// browser holds its databases locked (Firefox in exclusive mode) and keeps
// its latest changes in a log beside them, so the file and its log are
// copied into a private folder and the copy is opened. The browser's own
// files are never opened by SQLite, so never written or locked.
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

  Sqlite database;

 private:
  std::filesystem::path folder_;
};

// The text of a result column; empty for NULL.
std::string ColumnText(sqlite3_stmt* statement, int column);

}  // namespace linkshelf
