#include "desktop/DesktopStartup.h"

#include <string>

namespace linkshelf {

ActionResult RefreshDesktopIntegration(DesktopShortcuts& shortcuts) {
  std::string errors;
  for (const DesktopItem item : {DesktopItem::StartMenu, DesktopItem::FileType}) {
    if (shortcuts.UpToDate(item)) continue;
    const ActionResult result = shortcuts.Create(item);
    if (!result) errors += (errors.empty() ? "" : "\n") + result.error;
  }
  return errors.empty() ? ActionResult::Ok() : ActionResult::Fail(errors);
}

}  // namespace linkshelf
