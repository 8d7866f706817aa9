#pragma once

#include <string>
#include <string_view>

// Earlier builds registered the ".bkm" type by writing registry-style keys
// into the settings file, where they stand as sections named by their full
// path ("[HKEY_CLASSES_ROOT\.bkm]"). On Linux the freedesktop files do that
// work, so those sections are only clutter.
namespace linkshelf {

// Whether a section name (as it stands between the brackets) is one of the
// file-type keys: HKEY_CLASSES_ROOT\.bkm, HKEY_CLASSES_ROOT\Linkshelf.File
// and the keys below it, and the same two under
// HKEY_LOCAL_MACHINE\Software\Classes. Letter case does not matter.
bool IsFileTypeKeySection(std::string_view sectionName);

struct SectionCleanup {
  std::string text;  // the settings text without those sections
  bool changed = false;
};

// Drops each file-type section: its header and every line up to the next
// header. Everything else stays byte for byte, line ends included.
SectionCleanup RemoveFileTypeKeySections(std::string_view settingsText);

}  // namespace linkshelf
