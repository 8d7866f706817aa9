/*
 * Joins the link-checking window to the data file and the category column. The menu click stores
 * the category names it just read, and the scope numbers the window later passes to its record
 * callback index that stored list. The other callback applies the window's changes and, once they
 * are written, reloads the column from the resulting text. Each callback begins a new file action
 * of its own.
 */
#include "forms/main/CheckLinksFeature.h"

#include <algorithm>

#include "store/Readers.h"
#include "store/Text.h"

namespace linkshelf {

CheckLinksFeature::CheckLinksFeature(FeatureHost& main, LinkChecker& checker) : main_(main), checker_(checker) {
  main_.BindMenu("mnuOptionsCheckLinks", [this] { mnuOptionsCheckLinks_Click(); });
}

CheckLinksFeature::~CheckLinksFeature() = default;

void CheckLinksFeature::mnuOptionsCheckLinks_Click() {
  if (form_ && !form_->closed) {
    main_.Ports().host.Show(*form_, ShowMode::Modeless);
    return;
  }
  // Must come before the read, so that the text already holds what was typed.
  main_.CommitPendingEdit();
  const auto text = main_.File().ReadForAction("The links cannot be checked.");
  if (!text) return;
  categories_ = CategoryNames(*text);
  std::size_t scope = 0;
  const CategoryBrowser& column = main_.Column();
  if (const int open = column.OpenSlot(); open > 0) {
    const auto it = std::find(categories_.begin(), categories_.end(), column.Slot(open).caption);
    // Position plus one, because 0 means the whole collection: an open category third in the list
    // gives 2 + 1 = 3, and Records reads categories[2]. An open category the file no longer lists
    // leaves 0.
    if (it != categories_.end()) scope = static_cast<std::size_t>(it - categories_.begin()) + 1;
  }
  if (!form_)
    form_ = std::make_unique<frmCheckLinks>(
        checker_, main_.Ports().shell, main_.Ports().dialogs,
        frmCheckLinks::Actions{[this](std::size_t s) { return Records(s); },
                               [this](const std::vector<RecordChange>& changes) { return Mend(changes); }});
  form_->Form_Load(categories_, scope);
  main_.Ports().host.Show(*form_, ShowMode::Modeless);
}

std::optional<std::vector<Record>> CheckLinksFeature::Records(std::size_t scope) {
  const std::vector<std::string>& categories = categories_;
  main_.File().NewAction();
  const auto text = main_.File().ReadForAction("The links cannot be checked.");
  if (!text) return std::nullopt;
  std::vector<Record> records;
  // A scope past the end also selects everything, which keeps the index scope - 1 within the list.
  const bool all = scope == 0 || scope > categories.size();
  ForEachLine(*text, [&](std::string_view line) {
    if (all) {
      // Lines that do not parse as a record are passed over.
      if (const auto view = ParseRecordView(line)) records.push_back(ToRecord(*view));
    } else if (auto record = RecordOfCategory(line, categories[scope - 1])) {
      records.push_back(std::move(*record));
    }
  });
  return records;
}

MendResult CheckLinksFeature::Mend(const std::vector<RecordChange>& changes) {
  main_.File().NewAction();
  // Typing in the main window not yet written goes first, so it is kept.
  main_.CommitPendingEdit();
  MendResult result = ApplyToFile(main_.File(), changes);
  if (result.written) main_.ResetCategoriesFrom(result.text);
  return result;
}

}  // namespace linkshelf
