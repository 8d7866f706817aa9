#pragma once

#include <string>
#include <string_view>

#include "store/Registry.h"

// Every setting the program keeps, by section and key. A default belongs to
// the reader, not to the setting (the same key is read with different
// defaults in different places), so the defaults stand below by the reader
// that uses them.
namespace linkshelf {

struct SettingKey {
  const char* section;
  const char* key;
};

inline constexpr const char* kSettings = "Settings";

inline constexpr SettingKey kDirectoryKey{kSettings, "Directory"};
inline constexpr SettingKey kBookmarkFileKey{kSettings, "BookmarkFile"};
inline constexpr SettingKey kTBIconKey{kSettings, "TBIcon"};

inline constexpr const char* kSearchSection = "Search";

// Search engines offered by Find; "1" offers one. UEngine holds the
// user-defined address with "!SEARCH!" for the search text.
inline constexpr SettingKey kAEngineKey{kSearchSection, "AEngine"};
inline constexpr SettingKey kEEngineKey{kSearchSection, "EEngine"};
inline constexpr SettingKey kHEngineKey{kSearchSection, "HEngine"};
inline constexpr SettingKey kIEngineKey{kSearchSection, "IEngine"};
inline constexpr SettingKey kLEngineKey{kSearchSection, "LEngine"};
inline constexpr SettingKey kYEngineKey{kSearchSection, "YEngine"};
inline constexpr SettingKey kUDEngineKey{kSearchSection, "UDEngine"};
inline constexpr SettingKey kUEngineKey{kSearchSection, "UEngine"};
inline constexpr SettingKey kUEngineNameKey{kSearchSection, "UEngineName"};
inline constexpr SettingKey kEngineKey{kSearchSection, "Engine"};

// The Find window's client size in twips as it was last closed.
inline constexpr const char* kFindSection = "Find";
inline constexpr SettingKey kFindWidthKey{kFindSection, "Width"};
inline constexpr SettingKey kFindHeightKey{kFindSection, "Height"};

// QuickLinks: key "1".."12" holds the address of F1..F12, "1A".."12A" its name.
inline constexpr const char* kQuickLinksSection = "QuickLinks";
inline std::string QuickLinkAddressKey(int n) { return std::to_string(n); }
inline std::string QuickLinkNameKey(int n) { return std::to_string(n) + "A"; }

// Defaults, by reader.
// Directory, wherever the data file path is built and at the first-run test:
// no directory has been chosen.
inline constexpr const char* kNoDirectory = "Empty";
// BookmarkFile, wherever the data file path is built and in the window
// caption: the name New and Open store, in the same form ("/Work.bkm").
inline constexpr const char* kDefaultBookmarkFile = "/Bookmarks.bkm";
// TBIcon at start-up: the icon stays off.
inline constexpr const char* kTBIconOff = "0";

inline std::string ReadSetting(Registry& registry, const SettingKey& key, const std::string& defaultValue = {}) {
  return registry.GetAppSetting(kAppName, key.section, key.key, defaultValue);
}

inline ActionResult SaveSetting(Registry& registry, const SettingKey& key, const std::string& value) {
  return registry.SaveAppSetting(kAppName, key.section, key.key, value);
}

}  // namespace linkshelf
