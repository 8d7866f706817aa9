/*
 * Each lookup copies the history database into a PrivateCopy, runs one title query on the copy and
 * returns the first row's address; a failure on the way gives an empty string, the same as no
 * match.
 */
#include "exchange/BrowserHistory.h"

#include "exchange/BrowserDatabase.h"

namespace linkshelf {

std::string AddressForTitle(BrowserKind kind, const std::filesystem::path& history, std::string_view title) {
  if (title.empty()) return {};
  PrivateCopy copy;
  if (!copy.Open(history).empty()) return {};
  // A title several recent pages share gives the one visited last.
  const char* sql = kind == BrowserKind::Firefox
                        ? "SELECT url FROM moz_places WHERE title = ?1 AND url NOT LIKE 'place:%' "
                          "ORDER BY last_visit_date DESC LIMIT 1"
                        : "SELECT url FROM urls WHERE title = ?1 ORDER BY last_visit_time DESC LIMIT 1";
  // Declared after the copy so that it is finalized first: sqlite3_close refuses a connection that
  // still has statements.
  Statement statement;
  if (sqlite3_prepare_v2(copy.database.db, sql, -1, &statement.statement, nullptr) != SQLITE_OK) return {};
  sqlite3_bind_text(statement.statement, 1, title.data(), static_cast<int>(title.size()), SQLITE_TRANSIENT);
  if (sqlite3_step(statement.statement) != SQLITE_ROW) return {};
  return ColumnText(statement.statement, 0);
}

// /x/Default/Bookmarks gives /x/Default/History; Firefox has bookmarks and history in one file.
std::filesystem::path HistoryOf(const BrowserProfile& profile) {
  return profile.kind == BrowserKind::Firefox ? profile.bookmarks : profile.bookmarks.parent_path() / "History";
}

}  // namespace linkshelf
