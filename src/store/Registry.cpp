/*
 * Reads and writes text settings by turning a key path into a root handle and subkey, then passing
 * both to the backend. The application-level calls check the program name and put the settings
 * root before the section; reads then go through ReadRegString, while writes reach the backend
 * directly. Reads signal failure with kReadError inside the returned string, which GetAppSetting
 * swaps for the caller's default.
 */
#include "store/Registry.h"

namespace linkshelf {

std::string Registry::GetAppSetting(const std::string& appName, const std::string& section, const std::string& key,
                                    const std::string& defaultValue) {
  // Another program's name yields an empty string, not defaultValue.
  if (appName != kAppName) return {};
  std::string value = ReadRegString(kSettingsRoot + section, key);
  return value == kReadError ? defaultValue : value;
}

std::string Registry::GetAppSetting(const std::string& appName, const std::string& section, const std::string& key,
                                    long defaultValue) {
  return GetAppSetting(appName, section, key, std::to_string(defaultValue));
}

ActionResult Registry::SaveAppSetting(const std::string& appName, const std::string& section, const std::string& key,
                                      const std::string& value) {
  return SaveAppSettings(appName, section, {{key, value}});
}

ActionResult Registry::SaveAppSettings(const std::string& appName, const std::string& section,
                                       const SettingValues& values) {
  if (appName != kAppName) return {};
  // An empty section leaves the path ending in a backslash, which SplitKeyPath refuses, so nothing
  // is written.
  const auto path = SplitKeyPath(kSettingsRoot + section);
  if (!path || path->root == 0) return {};
  return backend_.SetValues(path->root, path->subkey, values);
}

std::string Registry::ReadRegString(const std::string& keyPath, const std::string& valueName) {
  const auto path = SplitKeyPath(keyPath);
  if (!path) return kReadError;
  // An unknown root reads as empty text, whereas a malformed path or a missing key gives
  // kReadError.
  if (path->root == 0) return {};
  if (!backend_.KeyExists(path->root, path->subkey)) return kReadError;
  const auto value = backend_.QueryValue(path->root, path->subkey, valueName);
  if (!value || value->size() >= kMaxValueLength) return kReadError;
  // Leading blanks fall away; trailing ones are part of the stored text.
  const auto first = value->find_first_not_of(' ');
  return first == std::string::npos ? std::string() : value->substr(first);
}

ActionResult Registry::WriteRegString(const std::string& keyPath, const std::string& valueName,
                                      const std::string& value) {
  const auto path = SplitKeyPath(keyPath);
  if (!path || path->root == 0) return {};
  return backend_.SetValues(path->root, path->subkey, {{valueName, value}});
}

void Registry::CreateRegKey(const std::string& keyPath) {
  const auto path = SplitKeyPath(keyPath);
  if (!path || path->root == 0) return;
  backend_.CreateKey(path->root, path->subkey);
}

std::optional<Registry::KeyPath> Registry::SplitKeyPath(const std::string& keyPath) {
  // The prefix test runs first, so back() is not reached on an empty path.
  if (keyPath.compare(0, 5, "HKEY_") != 0 || keyPath.back() == '\\') return std::nullopt;
  KeyPath result;
  const auto slash = keyPath.find('\\');
  // "HKEY_USERS\A\B" splits into root "HKEY_USERS" and subkey "A\B"; without a backslash the
  // subkey stays empty.
  const std::string rootName = slash == std::string::npos ? keyPath : keyPath.substr(0, slash);
  if (slash != std::string::npos) result.subkey = keyPath.substr(slash + 1);
  result.root = RootKeyFromName(rootName);
  return result;
}

std::uint32_t Registry::RootKeyFromName(const std::string& rootName) {
  for (const auto& [name, handle] : kRootKeys)
    if (rootName == name) return handle;
  // Zero can mean "unknown" because the handles in kRootKeys start at 0x80000000.
  return 0;
}

}  // namespace linkshelf
