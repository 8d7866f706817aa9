#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "exchange/LinkCheck.h"
#include "forms/FormControls.h"
#include "ports/Dialogs.h"
#include "ports/FormHost.h"
#include "ports/LinkChecker.h"
#include "ports/Shell.h"
#include "store/Mending.h"
#include "store/Record.h"

// The "Check Links" window: the bookmarks of the open category or of the
// whole collection, each with what its address answered, filled in as the
// check goes on. Rows are mended from here: the moved ones get their final
// address, the dead ones are deleted, all selected rows in one write. The
// check itself never changes the file.
namespace linkshelf {

inline constexpr std::size_t kLinkStatusCount = static_cast<std::size_t>(LinkStatus::NotChecked) + 1;

struct CheckedLink {
  Record record;
  std::optional<LinkOutcome> outcome;  // none while it is being checked
  std::string mended;                  // "Address updated", "Deleted"; empty while untouched
  bool selected = false;
  bool Deleted() const { return mended == "Deleted"; }
};

class frmCheckLinks final : public FormModel {
 public:
  std::string_view FormName() const override { return "frmCheckLinks"; }

  struct Actions {
    // The bookmarks a scope covers (0: the whole collection, n: scopes[n]);
    // nullopt when the file could not be read (the user has been told).
    std::function<std::optional<std::vector<Record>>(std::size_t scope)> records;
    // The changes in one write; what became of them.
    std::function<MendResult(const std::vector<RecordChange>&)> mend;
  };
  frmCheckLinks(LinkChecker& checker, Shell& shell, Dialogs& dialogs, Actions actions);
  ~frmCheckLinks() override;
  frmCheckLinks(const frmCheckLinks&) = delete;
  frmCheckLinks& operator=(const frmCheckLinks&) = delete;

  std::string Caption = "Check Links";
  Twips size{0, 0, 12000, 7200};
  Control lblScope, cboScope, lblProgress, lblCounts, lstLinks, btnUpdate, btnDelete, btnOpen, btnCancel, btnClose;
  std::vector<std::string> scopes;  // "All categories", then each category
  std::size_t scope = 0;
  std::vector<CheckedLink> rows;
  std::array<std::size_t, kLinkStatusCount> counts{};
  std::size_t checked = 0;
  bool running = false;
  bool closed = false;
  // Grows each time `rows` is replaced, so a view knows to rebuild its list;
  // between rebuilds `changedRows` logs each row whose outcome or mend came,
  // in order, so a view updates only those.
  int generation = 0;
  std::vector<std::size_t> changedRows;

  // The outcomes with their counts, as "Not found / Gone: 12"; each selects
  // its rows.
  std::vector<std::pair<LinkStatus, std::string>> CountCaptions() const;

  // Starts checking the scope (its index in `scopes`).
  void Form_Load(std::vector<std::string> categories, std::size_t initialScope);
  void Form_Unload();
  void cboScope_Click(std::size_t index);
  void lstLinks_SelectionChanged(const std::vector<std::size_t>& selection);
  void SelectOutcome(LinkStatus status);
  void lstLinks_DblClick(std::size_t row);
  void btnUpdate_Click();
  void btnDelete_Click();
  void btnOpen_Click();
  void btnCancel_Click();
  void btnClose_Click();

 private:
  void Start();
  void Mend(const std::vector<std::size_t>& chosen, bool update);
  void Refresh();
  LinkChecker& checker_;
  Shell& shell_;
  Dialogs& dialogs_;
  Actions actions_;
  bool cancelled_ = false;
  std::vector<std::vector<std::size_t>> rowsOf_;  // the rows of each address checked, by its index
};

}  // namespace linkshelf
