/*
 * Renews the menu entry and the file type where they are out of date, trying the second even when
 * the first failed, and gathers the errors.
 */
#include "desktop/DesktopStartup.h"

#include <string>

namespace linkshelf {

ActionResult RefreshDesktopIntegration(DesktopShortcuts& shortcuts) {
  std::string errors;
  const auto note = [&](const ActionResult& result) {
    if (!result) errors += (errors.empty() ? "" : "\n") + result.error;
  };
  // Stays true when the type was already current; only a failed Create rules out making the
  // program its default.
  bool typeThere = true;
  for (const DesktopItem item : {DesktopItem::StartMenu, DesktopItem::FileType}) {
    if (shortcuts.UpToDate(item)) continue;
    const ActionResult result = shortcuts.Create(item);
    if (item == DesktopItem::FileType) typeThere = static_cast<bool>(result);
    note(result);
  }
  if (typeThere && shortcuts.DefaultForFileType() == FileTypeDefault::None) note(shortcuts.MakeDefaultForFileType());
  return errors.empty() ? ActionResult::Ok() : ActionResult::Fail(errors);
}

}  // namespace linkshelf
