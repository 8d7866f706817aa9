/*
 * Checks which settings section names count as registry keys of the .bkm file type, and how
 * sections with such names are cut out of a settings text. One table runs names through the
 * recogniser, and a second holds whole texts before and after the cut. The changed flag is
 * compared with whether the two texts differ, so a text with nothing to remove has to come back
 * byte for byte.
 */
#include "desktop/LegacyFileTypeKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace linkshelf {
namespace {

TEST(FileTypeKeySections, RecognisesTheTypesKeysOnly) {
  // A key must match as a whole path component: .bkmx and Linkshelf.Files merely start like known
  // keys and are refused, while subkeys such as DefaultIcon count.
  const std::vector<std::pair<std::string, bool>> cases{
      {"HKEY_CLASSES_ROOT\\.bkm", true},
      {"hkey_classes_root\\.BKM", true},
      {"HKEY_CLASSES_ROOT\\Linkshelf.File", true},
      {"HKEY_CLASSES_ROOT\\Linkshelf.File\\shell\\open\\command", true},
      {"HKEY_CLASSES_ROOT\\Linkshelf.File\\DefaultIcon", true},
      {"HKEY_LOCAL_MACHINE\\Software\\Classes\\.bkm", true},
      {"HKEY_LOCAL_MACHINE\\Software\\Classes\\Linkshelf.File", true},
      {"HKEY_CLASSES_ROOT\\.bkmx", false},
      {"HKEY_CLASSES_ROOT\\Linkshelf.Files", false},
      {"HKEY_CLASSES_ROOT\\.txt", false},
      {"Settings", false},
      {"Search", false},
      {"HKEY_LOCAL_MACHINE\\Software\\Quillmoor\\Linkshelf\\Settings", false},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(IsFileTypeKeySection(name), expected) << name;
}

TEST(FileTypeKeySections, RemovedWithTheirEntriesAndNothingElse) {
  struct Case {
    const char* what;
    std::string before;
    std::string after;
  };
  // A section runs from its header up to the next header. In the second row the blank line after
  // =Linkshelf.File therefore goes with it, and the one before the header stays with [Settings].
  const std::vector<Case> cases{
      {"none there", "[Settings]\nDirectory=/home/u/\n", "[Settings]\nDirectory=/home/u/\n"},
      {"between program sections",
       "[Settings]\nTBIcon=1\n\n[HKEY_CLASSES_ROOT\\.bkm]\n=Linkshelf.File\n\n[Search]\nAEngine=1\n",
       "[Settings]\nTBIcon=1\n\n[Search]\nAEngine=1\n"},
      {"every key of the type, at the end, CR LF and no final line end",
       "[Settings]\r\nA=1\r\n[HKEY_CLASSES_ROOT\\Linkshelf.File\\shell\\open\\command]\r\n=/x \"%1\"\r\n"
       "[HKEY_LOCAL_MACHINE\\Software\\Classes\\.bkm]\r\n=Linkshelf.File",
       "[Settings]\r\nA=1\r\n"},
      {"quoted and indented header", "  [\"HKEY_CLASSES_ROOT\\\\.bkm\"]  \n=x\n[Settings]\nA=1\n", "[Settings]\nA=1\n"},
      {"byte-order mark kept", "\xEF\xBB\xBF[HKEY_CLASSES_ROOT\\.bkm]\n=x\n[Settings]\nA=1\n",
       "\xEF\xBB\xBF[Settings]\nA=1\n"},
      {"a value that looks like a header is no header", "[Settings]\nNote=[HKEY_CLASSES_ROOT\\.bkm]\n",
       "[Settings]\nNote=[HKEY_CLASSES_ROOT\\.bkm]\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const SectionCleanup result = RemoveFileTypeKeySections(c.before);
    EXPECT_EQ(result.text, c.after);
    EXPECT_EQ(result.changed, c.before != c.after);
  }
}

}  // namespace
}  // namespace linkshelf
