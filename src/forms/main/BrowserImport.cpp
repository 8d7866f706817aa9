/*
 * Brings the bookmarks of chosen browser profiles into the data file in one batch. The menu
 * handler shows the window and, if it was accepted, Import gathers the ticked rows through
 * AddToBatch and writes them with AddBookmarks. The column is reset only if something was written,
 * while the summary is shown either way.
 */
#include "forms/main/BrowserImport.h"

#include <cstdint>
#include <string_view>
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
  const std::vector<BrowserBookmark>& bookmarks = row.read.bookmarks;
  const std::string_view today = dates.emplace_back(clock.ShortDate());
  // The browser's own dates, asked for at once: each day is told once.
  std::vector<std::int64_t> moments;
  moments.reserve(bookmarks.size());
  for (const BrowserBookmark& b : bookmarks)
    if (b.addedSeconds > 0) moments.push_back(b.addedSeconds);
  std::vector<std::string> days;
  std::vector<std::uint32_t> dayOf;
  clock.ShortDatesOf(moments, days, dayOf);
  // Today's text is already in dates, so this row's days start after it. In a first row with
  // bookmarks dated day A, undated and day B, first is 1, and a dayOf of {0, 1} leads the dated
  // ones to dates[1] and dates[2].
  const std::size_t first = dates.size();
  for (std::string& day : days) dates.push_back(std::move(day));
  batch.reserve(batch.size() + bookmarks.size());
  std::size_t dated = 0;
  for (const BrowserBookmark& b : bookmarks) {
    // The test has to match the one that filled moments: dated advances only for dated bookmarks,
    // which keeps it in step with dayOf.
    const std::string_view added = b.addedSeconds > 0 ? std::string_view(dates[first + dayOf[dated++]]) : today;
    // A bookmark outside every folder (none of the browsers keeps one) goes
    // under the browser's name.
    batch.push_back(
        {b.folder.empty() ? std::string_view(row.profile.browser) : b.folder, b.name, b.address, {}, {}, added});
  }
}

void BrowserImport::Import(const frmImportBrowser& form) {
  // The batch holds views into form.rows and dates, so both have to live until AddBookmarks
  // returns.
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
