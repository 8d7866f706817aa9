// The settings file parser and writer on arbitrary text. Input: a subkey, a
// 0 byte, a value name, a 0 byte, a value, a 0 byte, then the file's text.
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "platform/linux/IniSettings.h"
#include "store/Registry.h"

using namespace linkshelf;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes in(data, size);
  const std::string subkey = in.Field();
  const std::string name = in.Field();
  const std::string value = in.Field();
  const std::string text = in.Rest();
  const std::uint32_t root = subkey.size() % 2 ? HKEY_CLASSES_ROOT : HKEY_LOCAL_MACHINE;

  ini_text::KeyExists(text, root, subkey);
  ini_text::Query(text, root, subkey, name);
  const auto stored = ini_text::Store(text, root, subkey, {{name, value}});
  if (!stored) return 0;
  // What was stored reads back as it was given, under the same key.
  fuzz::Check(ini_text::KeyExists(*stored, root, subkey), "stored key does not exist");
  const auto back = ini_text::Query(*stored, root, subkey, name);
  fuzz::Check(back && *back == value, "stored value reads back differently", back ? *back : "(none)");
  // Storing the same again changes nothing.
  const auto twice = ini_text::Store(*stored, root, subkey, {{name, value}});
  fuzz::Check(twice && *twice == *stored, "storing the same value twice changed the text");
  // Other values of the program's own settings keep what they read before.
  const std::string programKey = "Software\\Quillmoor\\Linkshelf\\Settings";
  if (!(root == HKEY_LOCAL_MACHINE && subkey == programKey)) {
    for (const char* other : {"Directory", "BookmarkFile"}) {
      const auto before = ini_text::Query(text, HKEY_LOCAL_MACHINE, programKey, other);
      const auto after = ini_text::Query(*stored, HKEY_LOCAL_MACHINE, programKey, other);
      fuzz::Check(before == after, "a write to another key changed", other);
    }
  }
  return 0;
}
