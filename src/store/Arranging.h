#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "store/BatchWriter.h"
#include "store/Collation.h"
#include "store/DataFile.h"
#include "store/Record.h"
#include "store/TextEncoding.h"

// Putting bookmarks and categories in another order, and moving a bookmark
// to another category. Each change is made to the file's text in memory and
// leaves exactly the file the same change made by hand would: lines put in
// their new places in an editor and the file then brought into its normal
// form (a move: a cut and a paste). Lines that do not take part keep their
// places; a category's bookmarks stay on the lines its bookmarks held, in
// among those of other categories.
//
// The text functions take the file's whole text (UTF-8, as DataFile reads
// it) and `encoding`, the file's own. They return false and leave the text
// alone when the change would change nothing.
namespace linkshelf {

// The bookmarks of the category shown as `caption` (the lines the column
// lists for it) sorted by name; names that collate equal keep their order.
bool SortCategoryText(std::string& text, std::string_view caption, const NameCollator& collator, FileEncoding encoding);
// The category lines sorted by name, the same way.
bool SortCategoriesText(std::string& text, const NameCollator& collator, FileEncoding encoding);

// The bookmark (found as Delete finds it: the first record of its key, which
// must belong to `caption`) swapped with the category's bookmark before it
// (step -1) or after it (step +1).
bool StepBookmarkText(std::string& text, std::string_view caption, const Record& bookmark, int step,
                      FileEncoding encoding);
// The bookmark put on the line before (or after) `anchor`, another bookmark
// of the same category: a row dragged between two rows.
enum class Place { Before, After };
bool PlaceBookmarkText(std::string& text, std::string_view caption, const Record& bookmark, const Record& anchor,
                       Place place, FileEncoding encoding);
// The category line of `caption` swapped with the category line before it
// (step -1) or after it (step +1) in the column's order.
bool StepCategoryText(std::string& text, std::string_view caption, int step, FileEncoding encoding);

// The bookmark added to `category` as a paste adds it (a batch of one of the
// user's own, without its last visit), and for a move (`copy` false) its
// source record removed, as the cut's paste removes it, before the one
// write. A bookmark no longer in the text is not moved.
BatchResult MoveBookmarkText(std::string& text, const Record& bookmark, const std::string& category, bool copy,
                             FileEncoding encoding);

enum class ArrangeOutcome {
  Changed,    // written; `text` holds the new file
  Unchanged,  // already so; nothing written
  Failed,     // the file could not be read or written (the user was told)
};

struct ArrangeResult {
  ArrangeOutcome outcome = ArrangeOutcome::Unchanged;
  std::string text;
};

// Reads the data file once, applies `change` and writes the file once when
// it changed, all under the file's lock.
template <class Change>
ArrangeResult ArrangeFile(const DataFile& file, Change&& change) {
  // The text written is handed back as it was written, not copied: a large
  // file's copy would cost a good part of the write.
  std::string written;
  const UpdateStatus status = file.UpdateForAction(
      "Nothing was moved.", [&](std::string& text) { return change(text, file.Encoding()); }, &written);
  if (status == UpdateStatus::ReadFailed || status == UpdateStatus::WriteFailed) return {ArrangeOutcome::Failed, {}};
  if (status == UpdateStatus::Unchanged) return {ArrangeOutcome::Unchanged, {}};
  return {ArrangeOutcome::Changed, std::move(written)};
}

// MoveBookmarkText done to the data file: one read and one write.
BatchResult MoveBookmark(const DataFile& file, const Record& bookmark, const std::string& category, bool copy);
// The same for the bookmark a row shows (FindShownRecord of its category
// and name), found in the same read.
BatchResult MoveShownBookmark(const DataFile& file, const std::string& rowCategory, const std::string& rowName,
                              const std::string& category, bool copy);

}  // namespace linkshelf
