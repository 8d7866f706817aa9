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

void BrowserImport::AddToBatch(const BrowserProfileRow& row, Clock& clock, std::vector<RecordView>& batch,
                               std::deque<std::string>& dates) {
  const std::string today = clock.ShortDate();
  batch.reserve(batch.size() + row.read.bookmarks.size());
  std::vector<std::int64_t> moments;
  for (const BrowserBookmark& b : row.read.bookmarks)
    if (b.addedSeconds > 0) moments.push_back(b.addedSeconds);
  std::vector<std::string> days = clock.ShortDatesOf(moments);
  std::size_t next = 0;
  for (const BrowserBookmark& b : row.read.bookmarks) {
    std::string added = b.addedSeconds > 0 ? std::move(days[next++]) : today;
    // Bookmarks made on one day mostly come one after another: they share a text.
    if (dates.empty() || dates.back() != added) dates.push_back(std::move(added));
    // A bookmark outside every folder (none of the browsers keeps one) goes
    // under the browser's name.
    batch.push_back({b.folder.empty() ? std::string_view(row.profile.browser) : std::string_view(b.folder),
                     b.name,
                     b.address,
                     {},
                     {},
                     dates.back()});
  }
}

void BrowserImport::Import(const frmImportBrowser& form) {
  std::vector<RecordView> batch;
  std::deque<std::string> dates;
  std::string from;
  for (const BrowserProfileRow& row : form.rows) {
    if (!row.ticked) continue;
    AddToBatch(row, main_.Ports().clock, batch, dates);
    from += (from.empty() ? "" : ", ") + row.profile.browser + " (" + row.profile.profile + ")";
  }
  main_.CommitPendingEdit();
  main_.File().NameChange("Import from " + from);
  // Another program's texts: a ">" in a title is stored as "›", and said.
  const BatchResult result = AddBookmarks(main_.File(), batch, BatchSource::Outside);
  if (result.Written()) main_.ResetCategoriesFrom(result.text);
  ShowBatchSummary(main_.Ports().dialogs, result, {"Linkshelf", "imported from " + from});
}

}  // namespace linkshelf
