#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ports/SettingsBackend.h"

// The program's settings: sections of named text values below the settings
// root "HKEY_LOCAL_MACHINE\Software\Quillmoor\Linkshelf\". Nothing is cached;
// every call goes to the backend.
namespace linkshelf {

inline constexpr const char* kAppName = "Linkshelf";
inline constexpr const char* kSettingsRoot = "HKEY_LOCAL_MACHINE\\Software\\Quillmoor\\Linkshelf\\";
// The in-band mark of a failed read: a stored "Error" reads as absent.
inline constexpr const char* kReadError = "Error";
// Values of this many characters or more cannot be read back.
inline constexpr std::size_t kMaxValueLength = 255;

inline constexpr std::uint32_t HKEY_CLASSES_ROOT = 0x80000000;
inline constexpr std::uint32_t HKEY_CURRENT_USER = 0x80000001;
inline constexpr std::uint32_t HKEY_LOCAL_MACHINE = 0x80000002;
inline constexpr std::uint32_t HKEY_USERS = 0x80000003;
inline constexpr std::uint32_t HKEY_PERFORMANCE_DATA = 0x80000004;
inline constexpr std::uint32_t HKEY_CURRENT_CONFIG = 0x80000005;
inline constexpr std::uint32_t HKEY_DYN_DATA = 0x80000006;

// Root names, compared exactly, and their handles.
inline constexpr std::array<std::pair<std::string_view, std::uint32_t>, 7> kRootKeys{{
    {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
    {"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
    {"HKEY_USERS", HKEY_USERS},
    {"HKEY_PERFORMANCE_DATA", HKEY_PERFORMANCE_DATA},
    {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
    {"HKEY_DYN_DATA", HKEY_DYN_DATA},
}};

class Registry {
 public:
  explicit Registry(SettingsBackend& backend) : backend_(backend) {}

  std::string GetAppSetting(const std::string& appName, const std::string& section, const std::string& key,
                            const std::string& defaultValue = {});
  std::string GetAppSetting(const std::string& appName, const std::string& section, const std::string& key,
                            long defaultValue);
  // Writes report failure in their result; a write the user asked for shows
  // its error. A refused name (another program, an unplaceable key) is a
  // successful no-op, as it always was.
  ActionResult SaveAppSetting(const std::string& appName, const std::string& section, const std::string& key,
                              const std::string& value);
  // Several values of one section in one atomic replacement of the store:
  // values that only make sense together (Directory and BookmarkFile).
  ActionResult SaveAppSettings(const std::string& appName, const std::string& section, const SettingValues& values);

  std::string ReadRegString(const std::string& keyPath, const std::string& valueName);
  ActionResult WriteRegString(const std::string& keyPath, const std::string& valueName, const std::string& value);
  void CreateRegKey(const std::string& keyPath);

  struct KeyPath {
    std::uint32_t root = 0;
    std::string subkey;
  };
  // nullopt for a refused path (not "HKEY_..." or ending in "\"); root 0 for an unknown root name.
  static std::optional<KeyPath> SplitKeyPath(const std::string& keyPath);
  static std::uint32_t RootKeyFromName(const std::string& rootName);

 private:
  SettingsBackend& backend_;
};

}  // namespace linkshelf
