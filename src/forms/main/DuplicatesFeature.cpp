#include "forms/main/DuplicatesFeature.h"

#include "forms/dialogs/frmFindDuplicates.h"

namespace linkshelf {

DuplicatesFeature::DuplicatesFeature(FeatureHost& main) : main_(main) {
  main_.BindMenu("mnuFindDuplicates", [this] { mnuFindDuplicates_Click(); });
}

void DuplicatesFeature::mnuFindDuplicates_Click() {
  main_.CommitPendingEdit();
  const auto text = main_.File().ReadForAction("The duplicates cannot be listed.");
  if (!text) return;
  frmFindDuplicates form(main_.Ports().shell,
                         [this](const std::vector<DuplicateEntry>& entries) { return Remove(entries); });
  form.Load(FindDuplicateGroups(*text));
  main_.Ports().host.Show(form, ShowMode::Modal);
}

std::vector<DuplicateGroup> DuplicatesFeature::Remove(const std::vector<DuplicateEntry>& entries) {
  const auto text = main_.File().ReadForAction("Nothing was deleted.");
  if (!text) return {};
  std::size_t removed = 0;
  const std::string rest = WithoutEntries(*text, entries, removed);
  if (removed > 0) {
    if (!main_.File().Rewrite(rest)) return FindDuplicateGroups(*text);
    main_.ResetCategoriesFrom(rest);
  }
  if (removed < entries.size())
    main_.Ports().dialogs.MsgBox(
        std::to_string(entries.size() - removed) +
            (entries.size() - removed == 1 ? " bookmark was" : " bookmarks were") +
            " not deleted: the bookmark file no longer holds them as listed (it was changed meanwhile).",
        "Linkshelf", MsgIcon::Exclamation);
  return FindDuplicateGroups(rest);
}

}  // namespace linkshelf
