/*
 * Lists bookmarks that share an address in a modal window and deletes the entries chosen there.
 * The window calls back into Remove, which hands it fresh groups after each delete, normally
 * computed from the text just written instead of a second read.
 */
#include "forms/main/DuplicatesFeature.h"

#include "forms/dialogs/frmFindDuplicates.h"

namespace linkshelf {

DuplicatesFeature::DuplicatesFeature(FeatureHost& main) : main_(main) {
  main_.BindMenu("mnuFindDuplicates", [this] { mnuFindDuplicates_Click(); });
}

void DuplicatesFeature::mnuFindDuplicates_Click() {
  main_.CommitPendingEdit();
  DuplicateList groups;
  if (!main_.File().ReadForActionWith("The duplicates cannot be listed.", [&](const std::filesystem::path& path) {
        return FindDuplicateGroups(path, groups);
      }))
    return;
  frmFindDuplicates form(main_.Ports().shell,
                         [this](const std::vector<DuplicateEntry>& entries) { return Remove(entries); });
  form.Load(std::move(groups));
  // The form is a local, so it has to be shown modally: a modeless window would outlive it.
  main_.Ports().host.Show(form, ShowMode::Modal);
}

DuplicateList DuplicatesFeature::Remove(const std::vector<DuplicateEntry>& entries) {
  std::size_t removed = 0;
  std::string rest;
  // Under the file's lock, on the file as it is now: a line changed
  // meanwhile is left alone and counted out.
  main_.File().NameChange("Delete Duplicates");
  const UpdateStatus status = main_.File().UpdateForAction("Nothing was deleted.", [&](std::string& text) {
    rest = WithoutEntries(text, entries, removed, main_.File().Encoding());
    if (removed == 0) {
      rest = std::move(text);
      return false;
    }
    // Copied, not moved: rest is still needed to rebuild the column and regroup.
    text = rest;
    return true;
  });
  if (status == UpdateStatus::ReadFailed) return {};
  if (status == UpdateStatus::Written) main_.ResetCategoriesFrom(rest);
  // With 5 entries and 3 removed, this reports 2. After a failed write, removed counts deletions
  // that never reached the file, so it is not used.
  if (status != UpdateStatus::WriteFailed && removed < entries.size())
    main_.Ports().dialogs.MsgBox(
        std::to_string(entries.size() - removed) +
            (entries.size() - removed == 1 ? " bookmark was" : " bookmarks were") +
            " not deleted: the bookmark file no longer holds them as listed (it was changed meanwhile).",
        "Linkshelf", MsgIcon::Exclamation);
  // Here rest holds text that was not written, so the groups come from the file itself.
  if (status == UpdateStatus::WriteFailed) {
    const auto text = main_.File().ReadForAction("The duplicates cannot be listed.");
    return text ? FindDuplicateGroups(std::move(*text)) : DuplicateList{};
  }
  return FindDuplicateGroups(std::move(rest));
}

}  // namespace linkshelf
