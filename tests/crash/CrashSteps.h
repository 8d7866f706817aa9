#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "exchange/FavoriteLink.h"
#include "fakes/FakeMainWindow.h"
#include "fakes/FakePorts.h"
#include "forms/dialogs/frmAddBookmark.h"
#include "forms/main/DetailsPanel.h"
#include "store/DataFile.h"
#include "store/Deleting.h"
#include "store/FormatData.h"
#include "store/Record.h"
#include "store/Registry.h"
#include "store/Text.h"

// One step of the crash test's work: an add, an edit, a delete or a
// normalise of the data file in `dir`, chosen from the step number alone, so
// that the test can replay exactly what the killed writer was doing.
namespace linkshelf::crash {

struct RecordFields {
  std::string category, name;
};

// The records of a normal-form file, in order.
inline std::vector<RecordFields> RecordsOf(const std::string& bytes) {
  std::vector<RecordFields> records;
  for (const auto& line : SplitLines(bytes)) {
    if (!line.ends_with(kTerminator)) continue;
    if (const auto record = ParseRecordView(line))
      records.push_back({std::string(record->category), std::string(record->name)});
  }
  return records;
}

inline std::uint64_t Mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// True when the step wrote (or meant to write) the file.
inline bool RunStep(const std::filesystem::path& dir, std::uint64_t step) {
  fakes::MemorySettings settings;
  settings.Set("Settings", "Directory", dir.string());
  settings.Set("Settings", "BookmarkFile", "\\Bookmarks.bkm");
  Registry registry{settings};
  fakes::RecordingDialogs dialogs;
  // An address the category holds already is added anyway, so that every
  // add writes (the last step repeats the first).
  dialogs.askAnswers.assign(1, true);
  fakes::FixedClock clock;
  fakes::RecordingShell shell;
  DataFile file{dialogs, DataPathFromSettings(registry)};
  const std::uint64_t r = Mix(step);
  const auto records = RecordsOf(file.Read().bytes);
  const int kind = records.size() < 8 ? 0 : static_cast<int>(r % 8);
  if (kind <= 3) {
    fakes::FakeMainWindow main;
    frmAddBookmark form{file, dialogs, clock, main};
    form.EnsureLoaded();
    form.cmbCategory.caption = "Category " + std::to_string((r >> 8) % 12);
    form.txtName.caption = "Bookmark " + std::to_string(step);
    form.txtAddress.caption = "http://example.com/" + std::to_string(r % 100000);
    form.txtDescription.caption = std::string((r >> 16) % 200, 'd');
    return form.btnAdd_Click();
  }
  const auto& pick = records[(r >> 8) % records.size()];
  if (kind <= 5) {
    DetailsPanel panel{file, dialogs, clock, shell};
    if (!panel.ShowBookmark(pick.category, pick.name)) return false;
    panel.txtDescription_GotFocus();
    panel.txtDescription.caption = "edited in step " + std::to_string(step);
    return panel.txtDescription_LostFocus() == EditOutcome::Written;
  }
  if (kind == 6) {
    DetailsPanel panel{file, dialogs, clock, shell};
    if (!panel.ShowBookmark(pick.category, pick.name)) return false;
    return DelBookmark(file, pick.category, pick.name, panel.txtAddress.caption, panel.txtDescription.caption) ==
           DeleteOutcome::Deleted;
  }
  return FormatData(file);
}

// What the Favorites export's kill test writes: three categories, so three
// folders, of a few dozen bookmarks.
inline std::vector<FavoriteLink> FavoriteLinks() {
  std::vector<FavoriteLink> links;
  for (int i = 0; i < 60; ++i)
    links.push_back({"Category " + std::to_string(i % 3), "Bookmark " + std::to_string(i),
                     "http://example.com/" + std::to_string(i)});
  return links;
}

}  // namespace linkshelf::crash
