#pragma once

#include "store/SettingKeys.h"

#include <optional>
#include <string>
#include <string_view>

#include "ports/Ports.h"
#include "store/Registry.h"

// The twelve QuickLink slots, bound to F1 to F12. Slot n is two values in
// settings section "QuickLinks": "n" the address and "nA" the display name.
// A slot is a copy of the bookmark as it was when bound.
namespace linkshelf {

inline constexpr int kQuickLinkSlots = 12;
// Key codes of F1 to F12 as the main window's key-down handler receives them.
inline constexpr int kKeyCodeF1 = 112;

struct QuickLinkSlot {
  std::string address;
  std::string name;
};

class QuickLinks final {
 public:
  QuickLinks(Registry& registry, Shell& shell, Dialogs& dialogs)
      : registry_(registry), shell_(shell), dialogs_(dialogs) {}

  // n in 1..12; an absent value reads as empty.
  QuickLinkSlot Read(int n);
  // Writes the address and the name together. Returns an empty text when
  // both read back as written, else what went wrong. A value the settings
  // cannot hold (255 characters or more) is refused before anything is
  // written, so the key keeps what it had.
  std::string Bind(int n, const std::string& address, const std::string& name);
  // goQuickKey: opens the slot's address through the shell; nothing for an
  // empty slot. No visit date is recorded. True when something was opened;
  // an address the shell could not open is reported to the user.
  bool Open(int n);
  // The same for an address copied out of a slot (the tray's items).
  bool OpenAddress(const std::string& address);

  // F1 (112) to F12 (123) give slots 1 to 12, whatever the modifiers.
  static std::optional<int> SlotForKeyCode(int keyCode);
  // Exactly "F1" to "F12", case-sensitive.
  static std::optional<int> SlotForKeyName(std::string_view text);

 private:
  Registry& registry_;
  Shell& shell_;
  Dialogs& dialogs_;
};

}  // namespace linkshelf
