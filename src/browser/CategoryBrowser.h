#pragma once

#include <array>
#include <string>

#include "store/DataFile.h"
#include "store/DetailsPanel.h"
#include "store/FormControls.h"

// The model of the main window's category column: eleven category slots
// Cat1..Cat11, ten bookmark rows bookmark1..bookmark10 and the scroll bar
// VScroll1. The window only mirrors it. Slot and row numbers count from 1.
namespace linkshelf {

inline constexpr int kSlots = 11;
inline constexpr int kRows = 10;
inline constexpr int kPitch = 360;
inline constexpr int kListBottom = 4680;

class CategoryBrowser {
 public:
  CategoryBrowser(DataFile& file, DetailsPanel& details);

  std::array<Control, kSlots> Cat;        // Cat[0] is Cat1
  std::array<Control, kRows> bookmark;    // bookmark[0] is bookmark1
  ScrollBarControl VScroll1;

  int CategoryCount = 0;
  int ChoosenCatCount = 0;
  int ScrollDownBook = 0;
  int DoNotScroll = 0;

  Control& Slot(int n) { return Cat[static_cast<std::size_t>(n - 1)]; }
  Control& Row(int k) { return bookmark[static_cast<std::size_t>(k - 1)]; }
  const Control& Slot(int n) const { return Cat[static_cast<std::size_t>(n - 1)]; }
  const Control& Row(int k) const { return bookmark[static_cast<std::size_t>(k - 1)]; }
  static int HomeTop(int n) { return 720 + kPitch * (n - 1); }
  static int RowTop(int k) { return 720 + kPitch * k; }

  void LoadCategory();
  void ResetCatTops();
  void ResetScrollBar();
  void CheckCatTop();
  void UndoCheckCatTop();

  // Cat1_Click .. Cat11_Close, one rule parameterised by the slot.
  void Cat_Click(int n);
  void Cat_Close(int n);
  void CloseAllCat();
  void ResetCategories();

  // A change of VScroll1's Value, by the user or by the scroll steps: sets
  // Value (kept within Min..Max) and, when it changed, runs VScroll1_Change
  // at once, re-entrantly when called from inside a step.
  void SetScrollValue(int value);
  void VScroll1_Change();
  void ScrollDown();
  void ScrollUp();

 private:
  DataFile& file_;
  DetailsPanel& details_;
};

}  // namespace linkshelf
