#include "forms/main/BrowserImport.h"

#include <utility>

#include "store/BatchWriter.h"

namespace linkshelf {

BrowserImport::BrowserImport(FeatureHost& main, SpecialFolders& folders) : main_(main), folders_(folders) {
  main_.BindMenu("mnuImpBrowser", [this] { mnuImpBrowser_Click(); });
}

void BrowserImport::mnuImpBrowser_Click() {
  main_.CommitPendingEdit();
  frmImportBrowser form(FindBrowserProfiles({folders_.Home(), folders_.ConfigHome()}));
  form.Form_Load();
  main_.Ports().host.Show(form, ShowMode::Modal);
  if (form.accepted) Import(form);
}

std::vector<Record> BrowserImport::RecordsOf(const BrowserProfileRow& row, Clock& clock) {
  const std::string today = clock.ShortDate();
  std::vector<Record> records;
  records.reserve(row.read.bookmarks.size());
  for (const BrowserBookmark& b : row.read.bookmarks) {
    std::string added = b.addedSeconds > 0 ? clock.ShortDateOf(b.addedSeconds) : today;
    // A bookmark outside every folder (none of the browsers keeps one) goes
    // under the browser's name.
    records.push_back({b.folder.empty() ? row.profile.browser : b.folder, b.name, b.address, {}, {}, std::move(added)});
  }
  return records;
}

void BrowserImport::Import(const frmImportBrowser& form) {
  std::vector<Record> records;
  std::string from;
  for (const BrowserProfileRow& row : form.rows) {
    if (!row.ticked) continue;
    std::vector<Record> mine = RecordsOf(row, main_.Ports().clock);
    records.insert(records.end(), std::make_move_iterator(mine.begin()), std::make_move_iterator(mine.end()));
    from += (from.empty() ? "" : ", ") + row.profile.browser + " (" + row.profile.profile + ")";
  }
  main_.CommitPendingEdit();
  // A browser's texts are another program's: a ">" is stood in for, as the
  // HTML import does, and the summary is every batch's.
  const BatchResult result = AddBookmarks(main_.File(), records, BatchSource::Outside);
  if (result.Written()) main_.ResetCategories();
  ShowBatchSummary(main_.Ports().dialogs, result, {"Linkshelf", "imported from " + from});
}

}  // namespace linkshelf
