#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "ports/SettingsBackend.h"

namespace linkshelf {

// The settings store on Linux: one human-readable INI file. Every call reads
// the file afresh, so an edit made by hand is seen by the next read; every
// change replaces the file atomically. The file format is described at the
// top of IniSettings.cpp.
class IniSettings final : public SettingsBackend {
 public:
  // The file at DefaultPath().
  IniSettings();
  explicit IniSettings(std::filesystem::path file);

  // $XDG_CONFIG_HOME/Quillmoor/Linkshelf.conf; $HOME/.config/... when
  // XDG_CONFIG_HOME is unset, empty or not absolute (such a value is invalid
  // for XDG). Empty when no home folder can be found either.
  static std::filesystem::path DefaultPath();
  const std::filesystem::path& Path() const { return file_; }
  // Removes the temporaries of rewrites that a kill or a crash cut short
  // (none that a running writer holds); how many went. For start-up, so
  // that they do not wait for the next change of a setting.
  int RemoveInterruptedWrites() const;

  bool KeyExists(std::uint32_t root, const std::string& subkey) override;
  std::optional<std::string> QueryValue(std::uint32_t root, const std::string& subkey,
                                        const std::string& name) override;
  // Also false when the file could not be read or written; the file then
  // stays as it was.
  bool SetValue(std::uint32_t root, const std::string& subkey, const std::string& name,
                const std::string& value) override;
  void CreateKey(std::uint32_t root, const std::string& subkey) override;
  // A failure names the file and the reason: unreadable (then it is never
  // replaced), folder not creatable, disk full, read-only.
  ActionResult SetValues(std::uint32_t root, const std::string& subkey, const SettingValues& values) override;

 private:
  std::filesystem::path file_;
};

// The file format on its own, as IniSettings reads and writes it, for
// checking the parser against arbitrary text.
namespace ini_text {
bool KeyExists(std::string_view text, std::uint32_t root, const std::string& subkey);
std::optional<std::string> Query(std::string_view text, std::uint32_t root, const std::string& subkey,
                                 const std::string& name);
// The text SetValues would write; nullopt when the key cannot be named.
std::optional<std::string> Store(std::string_view text, std::uint32_t root, const std::string& subkey,
                                 const SettingValues& values);
}  // namespace ini_text

}  // namespace linkshelf
