#include "forms/main/UndoCommands.h"

namespace linkshelf {

UndoCommands::UndoCommands(FeatureHost& main) : main_(main), history_(main.File()) {
  main_.BindMenu("mnuOptionsUndo", [this] { Undo(); });
  main_.BindMenu("mnuOptionsRedo", [this] { Redo(); });
  history_.changed = [this] { ShowCaptions(); };
  // Another file in use has no steps; the captions follow at once.
  main_.OnFileChanged([this] { ShowCaptions(); });
  ShowCaptions();
}

void UndoCommands::Undo() { Run(true); }

void UndoCommands::Redo() { Run(false); }

void UndoCommands::Run(bool undo) {
  main_.File().NewAction();
  // Typing not yet written is the latest change: it is written, and so it
  // is what an undo takes back.
  main_.CommitPendingEdit();
  const std::optional<std::string> name = undo ? history_.NextUndo() : history_.NextRedo();
  if (!name) {
    ShowCaptions();
    return;
  }
  const UndoOutcome outcome = undo ? history_.Undo() : history_.Redo();
  if (outcome == UndoOutcome::Stale) {
    const auto path = main_.File().Path();
    main_.Ports().dialogs.MsgBox(std::string("Linkshelf cannot ") + (undo ? "undo " : "redo ") + *name +
                                     ": the bookmark file " + (path ? path->string() : std::string()) +
                                     " no longer holds what that change left; another program may have changed "
                                     "it. Nothing was changed.",
                                 "Linkshelf", MsgIcon::Exclamation);
  }
  if (outcome == UndoOutcome::Done) main_.ShowFileAfresh(std::nullopt);
  ShowCaptions();
}

void UndoCommands::ShowCaptions() {
  const auto show = [this](const char* item, const char* verb, const std::optional<std::string>& name) {
    MenuItem* menu = main_.FindMenu(item);
    if (!menu) return;
    // A "&" of a bookmark's name is shown, not taken for the access key.
    std::string shown;
    if (name)
      for (const char c : *name) shown += c == '&' ? std::string("&&") : std::string(1, c);
    menu->caption = std::string(verb) + (name ? " " + shown : std::string());
    menu->enabled = name.has_value() && static_cast<bool>(menu->command);
  };
  show("mnuOptionsUndo", "&Undo", history_.NextUndo());
  show("mnuOptionsRedo", "&Redo", history_.NextRedo());
}

}  // namespace linkshelf
