#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/FormControls.h"
#include "forms/main/DetailsPanel.h"
#include "store/DataFile.h"

// The model of the main window's category column: eleven category slots
// Cat1..Cat11, ten bookmark rows bookmark1..bookmark10 and the scroll bar
// VScroll1. The window only mirrors it. Slot and row numbers count from 1.
//
// Shape of the column after every complete operation:
// - slots 1..m hold captions and the others are empty and hidden;
// - at most one slot is open (Tag "Y"); only the open slot n owns rows, and
//   they are rows n..n+r-1 with nothing in use above row n or after them;
// - slots 1..n sit at their home tops and slots n+1..11 r pitches lower; a
//   captioned slot is hidden exactly when its top is at the list bottom or
//   below;
// - CategoryCount is the number of categories plus the rows in use.
namespace linkshelf {

inline constexpr int kSlots = 11;
inline constexpr int kRows = 10;
inline constexpr int kPitch = 360;
inline constexpr int kListBottom = 4680;

class CategoryBrowser {
 public:
  CategoryBrowser(DataFile& file, DetailsPanel& details);

  ScrollBarControl VScroll1;

  int CategoryCount = 0;
  // The slot of the category the user chose last (1..11), 0 once a
  // category closes: the slot the scroll steps open again after they move
  // the captions.
  int ChoosenCatCount = 0;
  // Bookmarks of the open category scrolled past the top of its rows.
  int ScrollDownBook = 0;
  // Set: the next change of Value is passed over once.
  bool DoNotScroll = false;

  // Slot n (1..11) and row k (1..10), read only: the column alone changes
  // them, so its shape holds. A number out of range reads as an empty,
  // hidden control.
  const Control& Slot(int n) const;
  const Control& Row(int k) const;
  static int HomeTop(int n) { return 720 + kPitch * (n - 1); }
  static int RowTop(int k) { return 720 + kPitch * k; }

  // A row is in use while it carries its owner's caption as Tag; a record
  // with an empty name still takes a row (shown blank).
  bool RowInUse(int k) const { return !Row(k).tag.empty(); }
  int RowsInUse() const;
  // The slot whose Tag is "Y", or 0.
  int OpenSlot() const;
  // VScroll1's Tag read as a number (empty or not a number reads as 0).
  int ScrollTag() const;

  void LoadCategory();
  // The same from the file's text as it was just written, which saves
  // reading back what is already in memory after a large batch.
  void LoadCategoryFrom(std::string_view text);
  void ResetCatTops();
  void ResetScrollBar();
  void CheckCatTop();
  void UndoCheckCatTop();

  // Cat1_Click .. Cat11_Close, one rule parameterised by the slot.
  // `text`: the file's content when the caller has just read it.
  void Cat_Click(int n, std::optional<std::string_view> text = std::nullopt);
  void Cat_Close(int n);
  void CloseAllCat();
  void ResetCategories();
  void ResetCategoriesFrom(std::string_view text);

  // A change of VScroll1's Value, by the user or by the scroll steps: sets
  // Value (kept within Min..Max) and, when it changed, runs VScroll1_Change
  // at once, re-entrantly when called from inside a step.
  void SetScrollValue(int value);
  void VScroll1_Change();
  void ScrollDown();
  void ScrollUp();

  // The row of the open list that shows the first of its category's
  // records named `name`, the list scrolled down first, as that many steps
  // of the scroll bar would, when the record stands below its last row; 0
  // when the open list holds no such record or it stands above the rows.
  // `text`: the file's content, just read or written.
  int ShowRecordRow(const std::string& name, std::string_view text);

  // The row shown as selected (red), all others black; 0 for none.
  void HighlightRow(int k);
  // The selected row, when it shows `from` of `category`, shows `to` (the
  // bookmark was renamed).
  void RenameSelectedRow(const std::string& category, const std::string& from, const std::string& to);

 private:
  // Tests arrange column states that the operations cannot reach.
  friend struct ColumnTestAccess;
  Control& SlotRef(int n) { return cat_[static_cast<std::size_t>(n - 1)]; }
  Control& RowRef(int k) { return bookmark_[static_cast<std::size_t>(k - 1)]; }
  void OpenBottomSlot();
  void ClearColumn();
  void FreeRow(int k);
  void MoveSlotsBelow(int n, int delta);
  void SetMax(int max);
  void SetTagToValue();
  void BookmarkStepDown(int n);
  void BookmarkStepUp(int n);
  void CategoryStepDown();
  void CategoryStepUp();
  void PutThumbBack();
  void UndoThumbTagRaise();

  std::array<Control, kSlots> cat_;      // cat_[0] is Cat1
  std::array<Control, kRows> bookmark_;  // bookmark_[0] is bookmark1
  Control none_;                         // what an out-of-range number reads
  DataFile& file_;
  DetailsPanel& details_;
  // How far the bookmark steps moved VScroll1's Tag to keep both arrows of
  // a scrolled list usable; taken back when that list closes.
  int thumbTagRaise_ = 0;
};

}  // namespace linkshelf
