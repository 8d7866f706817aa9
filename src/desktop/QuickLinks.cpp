#include "desktop/QuickLinks.h"

namespace linkshelf {

namespace {

bool ValidSlot(int n) { return n >= 1 && n <= kQuickLinkSlots; }

// The settings store drops leading blanks when it reads a value back.
std::string_view WithoutLeadingBlanks(std::string_view s) {
  const auto first = s.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view() : s.substr(first);
}

}  // namespace

QuickLinkSlot QuickLinks::Read(int n) {
  if (!ValidSlot(n)) return {};
  return {registry_.GetAppSetting(kAppName, kQuickLinksSection, QuickLinkAddressKey(n)),
          registry_.GetAppSetting(kAppName, kQuickLinksSection, QuickLinkNameKey(n))};
}

std::string QuickLinks::Bind(int n, const std::string& address, const std::string& name) {
  if (!ValidSlot(n)) return "There is no QuickLink key F" + std::to_string(n) + ".";
  const std::string message = "The QuickLink for F" + std::to_string(n) + " could not be kept in the settings";
  // The settings read a longer value back as absent: writing it would empty
  // the key's earlier binding and keep nothing in its place.
  if (address.size() >= kMaxValueLength || name.size() >= kMaxValueLength)
    return message + ": an address or name must be shorter than " + std::to_string(kMaxValueLength) + " characters. F" +
           std::to_string(n) + " keeps what it had.";
  // Address and name in one write: a slot never holds one bookmark's address under another's name.
  if (const ActionResult saved = registry_.SaveAppSettings(
          kAppName, kQuickLinksSection, {{QuickLinkAddressKey(n), address}, {QuickLinkNameKey(n), name}});
      !saved)
    return saved.error;
  const QuickLinkSlot stored = Read(n);
  if (stored.address == WithoutLeadingBlanks(address) && stored.name == WithoutLeadingBlanks(name)) return {};
  return message + ".";
}

bool QuickLinks::Open(int n) {
  if (!ValidSlot(n)) return false;
  return OpenAddress(registry_.GetAppSetting(kAppName, kQuickLinksSection, QuickLinkAddressKey(n), std::string()));
}

bool QuickLinks::OpenAddress(const std::string& address) {
  if (address.empty()) return false;
  const ActionResult opened = shell_.Open(address);
  if (!opened) dialogs_.MsgBox(opened.error, "Linkshelf", MsgIcon::Exclamation);
  return static_cast<bool>(opened);
}

std::optional<int> QuickLinks::SlotForKeyCode(int keyCode) {
  if (keyCode < kKeyCodeF1 || keyCode >= kKeyCodeF1 + kQuickLinkSlots) return std::nullopt;
  return keyCode - kKeyCodeF1 + 1;
}

std::optional<int> QuickLinks::SlotForKeyName(std::string_view text) {
  for (int n = 1; n <= kQuickLinkSlots; ++n)
    if (text == "F" + std::to_string(n)) return n;
  return std::nullopt;
}

}  // namespace linkshelf
