/*
 * Runs the arranging commands on one pattern: write the pending edit, note what is open or
 * selected, name the change for Undo, let ArrangeFile pass the text to a sort or step function,
 * and show the column again from result.text. That last step needs a Changed outcome; with another
 * one the column is left as it was.
 */
#include "forms/main/ArrangeCommands.h"

#include "store/Arranging.h"

namespace linkshelf {

ArrangeCommands::ArrangeCommands(FeatureHost& main) : main_(main) {
  main.BindMenu("mnuSortCategory", [this] { SortCategory(); });
  main.BindMenu("mnuSortCategories", [this] { SortCategories(); });
  main.BindMenu("mnuMoveUp", [this] { Move(-1); });
  main.BindMenu("mnuMoveDown", [this] { Move(1); });
}

std::string ArrangeCommands::OpenCategory() const {
  const CategoryBrowser& column = main_.Column();
  const int open = column.OpenSlot();
  // OpenSlot gives 0 when nothing is open, which becomes the empty name that the callers test or
  // pass on.
  return open == 0 ? std::string() : column.Slot(open).caption;
}

void ArrangeCommands::SortCategory() {
  main_.CommitPendingEdit();
  const std::string category = OpenCategory();
  if (category.empty()) {
    main_.Ports().dialogs.MsgBox("Please open the category to sort.", "Linkshelf", MsgIcon::Information);
    return;
  }
  // Named after the pending edit is written, so Undo says what this write did
  // rather than taking the edit's name.
  main_.File().NameChange("Sort Category '" + category + "'");
  const ArrangeResult result = ArrangeFile(main_.File(), [&](std::string& text, FileEncoding encoding) {
    return SortCategoryText(text, category, collator_, encoding);
  });
  if (result.outcome == ArrangeOutcome::Changed) main_.ResetCategoriesShowing(result.text, {category, {}, {}});
}

void ArrangeCommands::SortCategories() {
  main_.CommitPendingEdit();
  // Unlike SortCategory, this goes ahead with no category open, and the name is then empty.
  const std::string open = OpenCategory();
  main_.File().NameChange("Sort Categories");
  const ArrangeResult result = ArrangeFile(main_.File(), [&](std::string& text, FileEncoding encoding) {
    return SortCategoriesText(text, collator_, encoding);
  });
  if (result.outcome == ArrangeOutcome::Changed) main_.ResetCategoriesShowing(result.text, {open, {}, {}});
}

void ArrangeCommands::Move(int step) {
  main_.CommitPendingEdit();
  const Record shown = main_.ShownBookmark();
  // A selected bookmark takes precedence. The branch returns even when nothing changed, so a
  // bookmark that cannot move does not make the focused category move instead.
  if (!shown.category.empty() && !shown.name.empty()) {
    main_.File().NameChange("Move '" + shown.name + "'");
    const ArrangeResult result = ArrangeFile(main_.File(), [&](std::string& text, FileEncoding encoding) {
      return StepBookmarkText(text, shown.category, shown, step, encoding);
    });
    if (result.outcome == ArrangeOutcome::Changed)
      main_.ResetCategoriesShowing(result.text, {shown.category, shown.name, {}});
    return;
  }
  const std::optional<std::string> focused = main_.FocusedCategory();
  if (!focused) return;
  // The open category can differ from the focused one: the first is kept for showing the column
  // again, the second is what moves.
  const std::string open = OpenCategory();
  main_.File().NameChange("Move Category '" + *focused + "'");
  const ArrangeResult result = ArrangeFile(main_.File(), [&](std::string& text, FileEncoding encoding) {
    return StepCategoryText(text, *focused, step, encoding);
  });
  if (result.outcome == ArrangeOutcome::Changed) main_.ResetCategoriesShowing(result.text, {open, {}, *focused});
}

}  // namespace linkshelf
