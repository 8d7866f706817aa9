#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ports/ActionResult.h"

namespace linkshelf {

using SettingValues = std::vector<std::pair<std::string, std::string>>;

// The store beneath the Registry module: keys made of a root handle and a
// subkey path ("Software\Quillmoor\Linkshelf\Settings"), each holding named
// text values. The Registry module adds the program's rules (the "Error"
// mark, the length limit, trimming) on top; a backend only stores.
class SettingsBackend {
 public:
  virtual ~SettingsBackend() = default;
  virtual bool KeyExists(std::uint32_t root, const std::string& subkey) = 0;
  // nullopt when the key or the value does not exist or cannot be read.
  virtual std::optional<std::string> QueryValue(std::uint32_t root, const std::string& subkey,
                                                const std::string& name) = 0;
  // Stores into an existing key; returns false when the key does not exist.
  virtual bool SetValue(std::uint32_t root, const std::string& subkey, const std::string& name,
                        const std::string& value) = 0;
  // Creates the key and its parents; an existing key stays untouched.
  virtual void CreateKey(std::uint32_t root, const std::string& subkey) = 0;
  // Creates the key when it is missing and stores every value, all in one
  // replacement of the store: a crash leaves all of them or none. A failure
  // says, for the user, which settings file and why.
  virtual ActionResult SetValues(std::uint32_t root, const std::string& subkey, const SettingValues& values) = 0;
};

}  // namespace linkshelf
