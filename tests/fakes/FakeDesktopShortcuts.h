#pragma once

#include <map>
#include <string>
#include <vector>

#include "ports/DesktopShortcuts.h"

// The desktop's shortcut files as a set in memory, with failures on demand.
namespace linkshelf::fakes {

class FakeDesktopShortcuts final : public DesktopShortcuts {
 public:
  std::map<DesktopItem, bool> present;            // the item's file exists
  std::map<DesktopItem, bool> current;            // ... and starts the running program
  std::map<DesktopItem, std::string> failCreate;  // error text for Create
  std::map<DesktopItem, std::string> failRemove;  // error text for Remove
  std::vector<std::string> calls;                 // "create Desktop", "remove StartUp", "make default", ...
  FileTypeDefault fileTypeDefault = FileTypeDefault::None;
  std::string failDefault;  // error text for MakeDefaultForFileType

  static std::string Name(DesktopItem item) {
    switch (item) {
      case DesktopItem::FileType: return "FileType";
      case DesktopItem::StartMenu: return "StartMenu";
      case DesktopItem::Desktop: return "Desktop";
      case DesktopItem::StartUp: return "StartUp";
    }
    return "?";
  }

  bool Exists(DesktopItem item) override { return present[item]; }
  bool UpToDate(DesktopItem item) override { return present[item] && current[item]; }
  ActionResult Create(DesktopItem item) override {
    calls.push_back("create " + Name(item));
    if (failCreate.count(item)) return ActionResult::Fail(failCreate[item]);
    present[item] = current[item] = true;
    return ActionResult::Ok();
  }
  ActionResult Remove(DesktopItem item) override {
    calls.push_back("remove " + Name(item));
    if (failRemove.count(item)) return ActionResult::Fail(failRemove[item]);
    present[item] = current[item] = false;
    return ActionResult::Ok();
  }
  FileTypeDefault DefaultForFileType() override { return fileTypeDefault; }
  ActionResult MakeDefaultForFileType() override {
    calls.push_back("make default");
    if (!failDefault.empty()) return ActionResult::Fail(failDefault);
    fileTypeDefault = FileTypeDefault::ThisProgram;
    return ActionResult::Ok();
  }
};

}  // namespace linkshelf::fakes
