/*
 * Prints message boxes to the two streams and answers settings lookups for a file named on the
 * command line, passing other lookups to the wrapped backend.
 */
#include "cli/ConsolePorts.h"

#include "store/Registry.h"
#include "store/SettingKeys.h"

namespace linkshelf::cli {

void ConsoleDialogs::MsgBox(const std::string& text, const std::string&, MsgIcon icon, const std::string& details) {
  const bool error = icon == MsgIcon::Critical;
  // Once set it stays set, so a later information cannot hide an earlier error; a warning does not
  // set it.
  toldError_ = toldError_ || error;
  std::ostream& to = icon == MsgIcon::Critical || icon == MsgIcon::Exclamation ? err_ : out_;
  to << text << '\n';
  if (!details.empty()) {
    err_ << details;
    if (details.back() != '\n') err_ << '\n';
  }
  to.flush();
}

bool FileOverrideSettings::IsSettingsKey(const std::string& subkey) const {
  // Only the end of the subkey is compared, whatever the root; the leading backslash keeps out a
  // key whose part merely ends in kAppName.
  const std::string suffix = std::string("\\") + kAppName + "\\" + kSettings;
  return subkey.size() >= suffix.size() && subkey.compare(subkey.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool FileOverrideSettings::KeyExists(std::uint32_t root, const std::string& subkey) {
  return IsSettingsKey(subkey) || inner_.KeyExists(root, subkey);
}

std::optional<std::string> FileOverrideSettings::QueryValue(std::uint32_t root, const std::string& subkey,
                                                            const std::string& name) {
  if (IsSettingsKey(subkey)) {
    if (name == kDirectoryKey.key) return directory_;
    if (name == kBookmarkFileKey.key) return fileName_;
  }
  return inner_.QueryValue(root, subkey, name);
}

}  // namespace linkshelf::cli
