/*
 * Checks Registry on top of settings held in memory, so no real registry is read or written. It
 * has two ways in: GetAppSetting and SaveAppSetting take the program's name, a section and a value
 * name, while ReadRegString, WriteRegString and CreateRegKey take a full key path, which
 * SplitKeyPath and RootKeyFromName take apart. Failures show in the returned text: the caller's
 * default, an empty text or the mark "Error", depending on the call and on what went wrong.
 */
#include "store/Registry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fakes/FakePorts.h"

namespace linkshelf {
namespace {

using fakes::MemorySettings;

struct ReadCase {
  const char* what;
  std::optional<std::string> stored;  // nullopt: the value is absent
  std::string expected;               // read with the default "dflt"
};

TEST(GetAppSetting, StoredTextOrTheCallersDefault) {
  // The order of steps shows in " Error": its leading blank falls away first, the rest equals the
  // failure mark, and the default comes back. A stored "Error" therefore cannot be told from a
  // missing value. The longest text that can be read back has 254 characters; a longer one gives
  // the default and is not cut short.
  const ReadCase cases[] = {
      {"absent value", std::nullopt, "dflt"},
      {"plain text", "/home/jane/Bookmarks", "/home/jane/Bookmarks"},
      {"empty text is a value", "", ""},
      {"the failure mark reads as absent", "Error", "dflt"},
      {"the mark is compared exactly", "error", "error"},
      {"the mark inside a text is text", "Error 404", "Error 404"},
      {"leading blanks fall away", "   lead", "lead"},
      {"trailing blanks stay", "trail  ", "trail  "},
      {"inner blanks stay", "  in  side ", "in  side "},
      {"only blanks read as empty", "    ", ""},
      {"blanks around the mark fall away first", " Error", "dflt"},
      {"254 characters read back", std::string(254, 'x'), std::string(254, 'x')},
      {"255 characters read as absent", std::string(255, 'x'), "dflt"},
      {"longer ones too", std::string(1000, 'x'), "dflt"},
      {"UTF-8 text", "K\xC3\xA4se \xE2\x9C\x93", "K\xC3\xA4se \xE2\x9C\x93"},
  };
  for (const auto& c : cases) {
    // New settings for each case, so a stored text cannot leak into the case without one.
    MemorySettings settings;
    // The section is created in any event, so the first case tests a missing value in an existing
    // key. The next test covers a missing key.
    settings.CreateKey(HKEY_LOCAL_MACHINE, "Software\\Quillmoor\\Linkshelf\\Settings");
    if (c.stored) settings.Set("Settings", "Directory", *c.stored);
    Registry registry(settings);
    EXPECT_EQ(registry.GetAppSetting(kAppName, "Settings", "Directory", "dflt"), c.expected) << c.what;
  }
}

TEST(GetAppSetting, DefaultsOfEveryKind) {
  MemorySettings settings;  // not even the section exists
  Registry registry(settings);
  EXPECT_EQ(registry.GetAppSetting(kAppName, "Settings", "Directory", "Empty"), "Empty");
  // A number given as default comes back as decimal text, sign included; with no default at all
  // the result is empty.
  EXPECT_EQ(registry.GetAppSetting(kAppName, "Settings", "TBIcon", 0), "0");
  EXPECT_EQ(registry.GetAppSetting(kAppName, "Settings", "TBIcon", -12), "-12");
  EXPECT_EQ(registry.GetAppSetting(kAppName, "Search", "AEngine"), "");
  EXPECT_TRUE(settings.keys.empty()) << "a read must not create anything";
}

TEST(SaveAppSetting, CreatesTheSectionAndIsReadBack) {
  MemorySettings settings;
  Registry registry(settings);
  registry.SaveAppSetting(kAppName, "QuickLinks", "1A", "Daily Paper");
  EXPECT_EQ(settings.Get("QuickLinks", "1A"), "Daily Paper");
  EXPECT_EQ(registry.GetAppSetting(kAppName, "QuickLinks", "1A", "none"), "Daily Paper");

  // Saving an empty text stores a value and does not remove it, so the read gives "" and not
  // "none".
  registry.SaveAppSetting(kAppName, "QuickLinks", "1A", "");
  EXPECT_EQ(registry.GetAppSetting(kAppName, "QuickLinks", "1A", "none"), "");
  // Another value in the same section leaves the first one alone.
  registry.SaveAppSetting(kAppName, "QuickLinks", "1", "http://example.com/");
  EXPECT_EQ(settings.Get("QuickLinks", "1A"), "");
  // Both value names share one key, so the second save reused the section.
  EXPECT_EQ(settings.keys.size(), 1u);
}

// Under any other name, differing even by a letter's case or a blank, reads give empty text and
// not the caller's default, and writes are dropped without a sign to the caller.
TEST(AppName, OnlyLinkshelfExactlyReadsOrWrites) {
  for (const char* name : {"linkshelf", "LINKSHELF", "Linkshelf ", " Linkshelf", "", "Other"}) {
    MemorySettings settings;
    settings.Set("Settings", "Directory", "/data");
    Registry registry(settings);
    EXPECT_EQ(registry.GetAppSetting(name, "Settings", "Directory", "dflt"), "") << '"' << name << '"';
    EXPECT_EQ(registry.GetAppSetting(name, "Settings", "Missing", "dflt"), "") << '"' << name << '"';
    registry.SaveAppSetting(name, "Settings", "Directory", "/elsewhere");
    registry.SaveAppSetting(name, "Fresh", "Key", "value");
    EXPECT_EQ(settings.Get("Settings", "Directory"), "/data") << '"' << name << '"';
    // The one key is the section set up above; saving to "Fresh" must not have created another.
    EXPECT_EQ(settings.keys.size(), 1u) << '"' << name << '"';
  }
}

TEST(ReadRegString, KeyPathsAndTheirResults) {
  struct Case {
    std::string path;
    std::string value;
    std::string expected;
  };
  // The prefix "HKEY_" is compared exactly and comes first. "hkey_classes_root" fails it and gives
  // "Error", whereas "HKEY_classes_root" passes it, names no known root and gives "". A closing
  // backslash is refused even after a good root. An empty value name means the key's default
  // value.
  const Case cases[] = {
      {"HKEY_CLASSES_ROOT\\.bkm", "", "Linkshelf.File"},
      {"HKEY_CLASSES_ROOT\\.bkm", "Missing", "Error"},
      {"HKEY_CLASSES_ROOT\\.txt", "", "Error"},  // key does not exist
      {"HKEY_CLASSES_ROOT", "Top", "root value"},
      {"HKEY_LOCAL_MACHINE\\Software\\Quillmoor\\Linkshelf\\Settings", "Directory", "/data"},
      // Unknown roots give empty text, not the failure mark.
      {"HKEY_NOWHERE\\.bkm", "", ""},
      {"HKEY_\\.bkm", "", ""},
      {"HKEY_", "", ""},
      {"HKEY_classes_root\\.bkm", "", ""},
      // Refused paths give the failure mark.
      {"hkey_classes_root\\.bkm", "", "Error"},
      {"HKEY_CLASSES_ROOT\\.bkm\\", "", "Error"},
      {"HKEY_CLASSES_ROOT\\", "Top", "Error"},
      {"Software\\Quillmoor", "", "Error"},
      {"HKEY", "", "Error"},
      {"", "", "Error"},
  };
  MemorySettings settings;
  // Keys are held by root and subkey, and an empty subkey stands for the root itself, which is how
  // a value directly under HKEY_CLASSES_ROOT is set here.
  settings.keys[{HKEY_CLASSES_ROOT, ".bkm"}][""] = "Linkshelf.File";
  settings.keys[{HKEY_CLASSES_ROOT, ""}]["Top"] = "root value";
  settings.Set("Settings", "Directory", "/data");
  Registry registry(settings);
  for (const auto& c : cases)
    EXPECT_EQ(registry.ReadRegString(c.path, c.value), c.expected) << c.path << " / " << c.value;
}

TEST(WriteRegString, CreatesTheKeyAndRefusesWhatItCannotPlace) {
  MemorySettings settings;
  Registry registry(settings);
  // The key does not exist yet; the write creates it with its whole path, with no CreateRegKey
  // call before it.
  registry.WriteRegString("HKEY_CLASSES_ROOT\\Linkshelf.File\\shell\\open\\command", "", "linkshelf \"%1\"");
  EXPECT_EQ(settings.QueryValue(HKEY_CLASSES_ROOT, "Linkshelf.File\\shell\\open\\command", ""), "linkshelf \"%1\"");

  // A copy of all keys and values, so an empty key left behind by a refused call would show up as
  // well as a written value.
  const auto before = settings.keys;
  for (const char* refused : {"HKEY_NOWHERE\\x", "hkey_users\\x", "HKEY_USERS\\x\\", "", "Software\\x"}) {
    registry.WriteRegString(refused, "v", "text");
    registry.CreateRegKey(refused);
    EXPECT_EQ(settings.keys, before) << refused;
  }
}

TEST(CreateRegKey, CreatesOnceAndKeepsAnExistingKey) {
  MemorySettings settings;
  Registry registry(settings);
  registry.CreateRegKey("HKEY_CLASSES_ROOT\\.bkm");
  EXPECT_TRUE(settings.KeyExists(HKEY_CLASSES_ROOT, ".bkm"));
  // A key without the value reads the same as no key at all, so KeyExists is what proves the
  // creation.
  EXPECT_EQ(registry.ReadRegString("HKEY_CLASSES_ROOT\\.bkm", ""), "Error");  // key, but no value yet

  registry.WriteRegString("HKEY_CLASSES_ROOT\\.bkm", "", "Linkshelf.File");
  // Creating a key that exists must keep its values; the read below would give "Error" if it had
  // been made anew.
  registry.CreateRegKey("HKEY_CLASSES_ROOT\\.bkm");
  EXPECT_EQ(registry.ReadRegString("HKEY_CLASSES_ROOT\\.bkm", ""), "Linkshelf.File");
}

TEST(SplitKeyPath, RootAndSubkey) {
  // Two kinds of failure are kept apart: nullopt for a path of the wrong form, and root 0 for a
  // well-formed path whose root name is unknown. ReadRegString turns the first into "Error" and
  // the second into "".
  struct Case {
    std::string path;
    std::optional<std::uint32_t> root;  // nullopt: refused
    std::string subkey;
  };
  // The split is at the first backslash, and later ones, doubled or not, stay in the subkey.
  // "HKEY_LOCAL_MACHINE/Software" has no backslash, so all of it is taken as the root's name,
  // which is unknown.
  const Case cases[] = {
      {"HKEY_CLASSES_ROOT\\.bkm", HKEY_CLASSES_ROOT, ".bkm"},
      {"HKEY_LOCAL_MACHINE\\Software\\Quillmoor\\Linkshelf\\Settings", HKEY_LOCAL_MACHINE,
       "Software\\Quillmoor\\Linkshelf\\Settings"},
      {"HKEY_CURRENT_USER", HKEY_CURRENT_USER, ""},
      {"HKEY_USERS\\a/b", HKEY_USERS, "a/b"},  // "/" is no separator here
      {"HKEY_DYN_DATA\\a\\\\b", HKEY_DYN_DATA, "a\\\\b"},
      {"HKEY_NOWHERE\\x", 0u, "x"},
      {"HKEY_", 0u, ""},
      {"HKEY_LOCAL_MACHINE/Software", 0u, ""},
      {"HKEY_LOCAL_MACHINE\\", std::nullopt, ""},
      {"HKEY_LOCAL_MACHINE\\Software\\", std::nullopt, ""},
      {"HKEY", std::nullopt, ""},
      {"hkey_local_machine\\Software", std::nullopt, ""},
      {" HKEY_LOCAL_MACHINE\\Software", std::nullopt, ""},
      {"", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    const auto split = Registry::SplitKeyPath(c.path);
    ASSERT_EQ(split.has_value(), c.root.has_value()) << c.path;
    // A refused path has no root or subkey to compare, and reading `split` would be undefined.
    if (!split) continue;
    EXPECT_EQ(split->root, *c.root) << c.path;
    EXPECT_EQ(split->subkey, c.subkey) << c.path;
  }
}

TEST(RootKeyFromName, ExactNamesOnly) {
  struct Case {
    const char* name;
    std::uint32_t handle;
  };
  // The handles are written out as numbers, so the test also pins the values of the predefined
  // Windows keys. The names cut short, lengthened by a letter or ending in a blank rule out a
  // match on a prefix in either direction.
  const Case cases[] = {
      {"HKEY_CLASSES_ROOT", 0x80000000u},
      {"HKEY_CURRENT_USER", 0x80000001u},
      {"HKEY_LOCAL_MACHINE", 0x80000002u},
      {"HKEY_USERS", 0x80000003u},
      {"HKEY_PERFORMANCE_DATA", 0x80000004u},
      {"HKEY_CURRENT_CONFIG", 0x80000005u},
      {"HKEY_DYN_DATA", 0x80000006u},
      {"hkey_local_machine", 0u},
      {"HKEY_LOCAL_MACHINE ", 0u},
      {"HKEY_LOCAL", 0u},
      {"HKEY_LOCAL_MACHINEX", 0u},
      {"", 0u},
  };
  for (const auto& c : cases) EXPECT_EQ(Registry::RootKeyFromName(c.name), c.handle) << '"' << c.name << '"';
}

}  // namespace
}  // namespace linkshelf
