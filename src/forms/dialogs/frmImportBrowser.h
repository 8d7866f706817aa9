#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/BrowserBookmarks.h"
#include "exchange/BrowserProfiles.h"
#include "forms/FormControls.h"
#include "ports/FormHost.h"

// The "Import from an Installed Browser" window: every browser profile found
// on this machine, with its browser, name and number of bookmarks, a tick
// box each, and Import. Each profile is read once, when the window loads;
// Import hands those reads to the caller, which adds them in one batch.
namespace linkshelf {

struct BrowserProfileRow {
  BrowserProfile profile;
  BrowserBookmarksRead read;
  bool ticked = false;
  // The third column: "123", or why the profile cannot be read.
  std::string CountText() const;
};

class frmImportBrowser final : public FormModel {
 public:
  std::string_view FormName() const override { return "frmImportBrowser"; }

  explicit frmImportBrowser(std::vector<BrowserProfile> profiles);

  std::string Caption = "Import from an Installed Browser";
  Twips size{0, 0, 7800, 4500};
  Control lblIntro, lstProfiles, btnImport, btnCancel;
  std::vector<BrowserProfileRow> rows;
  bool accepted = false;  // Import was pressed with at least one profile ticked
  bool closed = false;

  void Form_Load();  // reads every profile; ticks those that hold bookmarks
  void lstProfiles_Tick(std::size_t row, bool ticked);
  void btnImport_Click();
  void btnCancel_Click();

 private:
  void Refresh();
};

}  // namespace linkshelf
