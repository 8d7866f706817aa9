#include "forms/main/CheckLinksFeature.h"

#include <algorithm>

#include "forms/dialogs/frmCheckLinks.h"
#include "store/Readers.h"
#include "store/Text.h"

namespace linkshelf {

CheckLinksFeature::CheckLinksFeature(FeatureHost& main, LinkChecker& checker) : main_(main), checker_(checker) {
  main_.BindMenu("mnuOptionsCheckLinks", [this] { mnuOptionsCheckLinks_Click(); });
}

void CheckLinksFeature::mnuOptionsCheckLinks_Click() {
  main_.CommitPendingEdit();
  const auto text = main_.File().ReadForAction("The links cannot be checked.");
  if (!text) return;
  std::vector<std::string> categories = CategoryNames(*text);
  std::size_t scope = 0;
  const CategoryBrowser& column = main_.Column();
  if (const int open = column.OpenSlot(); open > 0) {
    const auto it = std::find(categories.begin(), categories.end(), column.Slot(open).caption);
    if (it != categories.end()) scope = static_cast<std::size_t>(it - categories.begin()) + 1;
  }
  frmCheckLinks form(checker_, main_.Ports().shell, main_.Ports().dialogs,
                     {[this, categories](std::size_t s) { return Records(categories, s); },
                      [this](const std::vector<RecordChange>& changes) { return Mend(changes); }});
  form.Form_Load(categories, scope);
  main_.Ports().host.Show(form, ShowMode::Modal);
  form.Form_Unload();
}

std::optional<std::vector<Record>> CheckLinksFeature::Records(const std::vector<std::string>& categories,
                                                              std::size_t scope) {
  main_.File().NewAction();
  const auto text = main_.File().ReadForAction("The links cannot be checked.");
  if (!text) return std::nullopt;
  std::vector<Record> records;
  const bool all = scope == 0 || scope > categories.size();
  ForEachLine(*text, [&](std::string_view line) {
    if (all) {
      if (const auto view = ParseRecordView(line)) records.push_back(ToRecord(*view));
    } else if (auto record = RecordOfCategory(line, categories[scope - 1])) {
      records.push_back(std::move(*record));
    }
  });
  return records;
}

MendResult CheckLinksFeature::Mend(const std::vector<RecordChange>& changes) {
  main_.File().NewAction();
  MendResult result = ApplyToFile(main_.File(), changes);
  if (result.written) main_.ResetCategoriesFrom(result.text);
  return result;
}

}  // namespace linkshelf
