#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fakes/DataFileFixture.h"
#include "forms/main/CategoryBrowser.h"
#include "forms/main/DetailsPanel.h"
#include "store/Text.h"

// A category column over a data file in a temporary folder, and a checker of
// the column's shape that works out what it must show from the file alone.
namespace linkshelf::testing {

struct Entry {
  std::string category;  // as written in the record, letter case and all
  std::string name;
};

inline std::string EntryLine(const Entry& r) {
  return r.category + ">>" + r.name + ">http://example.com/" + r.name + ">about " + r.name + ">>12/24/98>>>>";
}

// Category lines newest first, the divider, then the records in the order
// they were added.
inline std::string Collection(const std::vector<std::string>& categories, const std::vector<Entry>& records) {
  std::string out;
  for (const auto& c : categories) out += c + "?>>\r\n";
  out += "Links-\r\n";
  for (const auto& r : records) out += EntryLine(r) + "\r\n";
  return out;
}

inline std::vector<std::string> Numbered(const std::string& stem, int count) {
  std::vector<std::string> names;
  for (int i = 1; i <= count; ++i) names.push_back(stem + std::to_string(i));
  return names;
}

inline std::vector<Entry> RecordsOf(const std::string& category, int count, const std::string& stem = "b") {
  std::vector<Entry> records;
  for (int i = 1; i <= count; ++i) records.push_back({category, stem + std::to_string(i)});
  return records;
}

struct BrowserFixture : fakes::DataFileFixture {
  DetailsPanel details{file, dialogs, clock, shell};
  CategoryBrowser browser{file, details};

  void Load(const std::string& content) {
    Write(content);
    browser.LoadCategory();
  }
  std::vector<std::string> Captions() const {
    std::vector<std::string> out;
    for (int n = 1; n <= kSlots; ++n) out.push_back(browser.Slot(n).caption);
    return out;
  }
  std::vector<std::string> RowCaptions() const {
    std::vector<std::string> out;
    for (int k = 1; k <= kRows; ++k) out.push_back(browser.Row(k).caption);
    return out;
  }
  // The scroll bar's arrows: one small change, only where the bar allows it.
  bool ArrowDown() {
    if (browser.VScroll1.value >= browser.VScroll1.max) return false;
    browser.SetScrollValue(browser.VScroll1.value + 1);
    return true;
  }
  bool ArrowUp() {
    if (browser.VScroll1.value <= browser.VScroll1.min) return false;
    browser.SetScrollValue(browser.VScroll1.value - 1);
    return true;
  }
};

// What the file says, read the plain way: the categories above the divider
// (first occurrence of each name) and a category's bookmark names.
inline std::vector<std::string> ExpectedCategories(const std::string& content) {
  std::vector<std::string> names;
  std::set<std::string> seen;
  for (const auto& line : SplitLines(content)) {
    const auto mark = line.find("?>>");
    if (mark == std::string::npos) {
      if (line == "Links-") break;
      continue;
    }
    const std::string name = line.substr(0, mark);
    if (!name.empty() && seen.insert(name).second) names.push_back(name);
  }
  return names;
}

inline std::vector<std::string> ExpectedRecords(const std::string& content, const std::string& caption) {
  std::vector<std::string> names;
  const std::string prefix = LowerAscii(caption) + ">>";
  for (const auto& line : SplitLines(content)) {
    if (LowerAscii(line.substr(0, prefix.size())) != prefix) continue;
    const std::string rest = line.substr(prefix.size());
    const auto end = rest.find('>');
    if (end != std::string::npos) names.push_back(rest.substr(0, end));
  }
  return names;
}

// The shape of the column after any complete operation, given the file.
inline ::testing::AssertionResult ColumnIsConsistent(const CategoryBrowser& b, const std::string& content) {
  std::ostringstream why;
  const auto categories = ExpectedCategories(content);

  // Slots fill from the top with a run of the category list.
  int filled = 0;
  while (filled < kSlots && !b.Slot(filled + 1).caption.empty()) ++filled;
  for (int n = filled + 1; n <= kSlots; ++n) {
    if (!b.Slot(n).caption.empty()) why << "slot " << n << " captioned after an empty slot; ";
    if (b.Slot(n).visible) why << "empty slot " << n << " visible; ";
  }
  const int total = static_cast<int>(categories.size());
  if (filled != std::min(total, kSlots)) why << filled << " slots filled for " << total << " categories; ";
  if (filled > 0) {
    const auto start = std::find(categories.begin(), categories.end(), b.Slot(1).caption) - categories.begin();
    if (start + filled > total) {
      why << "slot 1 shows '" << b.Slot(1).caption << "' which does not start a run of the list; ";
    } else {
      for (int n = 1; n <= filled; ++n)
        if (b.Slot(n).caption != categories[static_cast<std::size_t>(start + n - 1)])
          why << "slot " << n << " shows '" << b.Slot(n).caption << "' out of order; ";
    }
  }

  // At most one open slot; only it owns rows, contiguous from its own row.
  int open = 0;
  for (int n = 1; n <= kSlots; ++n) {
    if (b.Slot(n).tag != "Y") continue;
    if (open != 0) why << "slots " << open << " and " << n << " both open; ";
    open = n;
  }
  int used = 0;
  for (int k = 1; k <= kRows; ++k) {
    const Control& row = b.Row(k);
    if (row.tag.empty()) {
      if (!row.caption.empty() || row.visible) why << "free row " << k << " shows something; ";
      continue;
    }
    ++used;
    if (!row.visible) why << "row " << k << " in use but hidden; ";
    if (open == 0 || open == kSlots || row.tag != b.Slot(open).caption)
      why << "row " << k << " (tag '" << row.tag << "') belongs to no open slot; ";
  }
  if (open >= 1 && open < kSlots) {
    if (used == 0) why << "open slot " << open << " lists nothing; ";
    for (int k = 1; k <= kRows; ++k) {
      const bool inRun = k >= open && k < open + used;
      if (inRun != b.RowInUse(k)) why << "row " << k << " breaks the run of slot " << open << "'s rows; ";
    }
  }
  const int rowsBelow = (open >= 1 && open < kSlots) ? used : 0;

  // Slot tops and visibility follow from the rows in use.
  for (int n = 1; n <= kSlots; ++n) {
    const int top = CategoryBrowser::HomeTop(n) + (open >= 1 && n > open ? kPitch * rowsBelow : 0);
    if (b.Slot(n).place.top != top) why << "slot " << n << " at " << b.Slot(n).place.top << " not " << top << "; ";
    if (!b.Slot(n).caption.empty() && b.Slot(n).visible != (top < kListBottom))
      why << "slot " << n << (b.Slot(n).visible ? " shown" : " hidden") << " at " << top << "; ";
  }

  // The open list shows the category's records from ScrollDownBook on.
  if (b.ScrollDownBook < 0) why << "ScrollDownBook " << b.ScrollDownBook << "; ";
  if (open >= 1 && open < kSlots && used > 0) {
    const auto records = ExpectedRecords(content, b.Slot(open).caption);
    const int fit = kRows + 1 - open;
    if (used != std::min(fit, static_cast<int>(records.size())))
      why << used << " rows for " << records.size() << " records in slot " << open << "; ";
    for (int k = open; k <= kRows && b.RowInUse(k); ++k) {
      const auto index = static_cast<std::size_t>(b.ScrollDownBook + k - open);
      if (index >= records.size() || b.Row(k).caption != records[index])
        why << "row " << k << " shows '" << b.Row(k).caption << "' at scroll " << b.ScrollDownBook << "; ";
    }
  } else if (b.ScrollDownBook != 0) {
    why << "ScrollDownBook " << b.ScrollDownBook << " with no list open; ";
  }

  // Count and scroll range.
  if (b.CategoryCount != total + used)
    why << "CategoryCount " << b.CategoryCount << " for " << total << " categories and " << used << " rows; ";
  const auto& bar = b.VScroll1;
  if (b.CategoryCount > 0) {
    const int expected = std::max(b.CategoryCount - kSlots, b.RowInUse(kRows) ? 2 : 1);
    if (bar.max != expected) why << "Max " << bar.max << " not " << expected << "; ";
  }
  if (bar.value < bar.min || bar.value > bar.max) why << "Value " << bar.value << " outside the range; ";
  if (b.ScrollTag() < bar.min || b.ScrollTag() > bar.max) why << "Tag " << bar.tag << " outside the range; ";
  if (b.RowInUse(kRows) && (bar.value >= bar.max || b.ScrollTag() >= bar.max))
    why << "a list reaching row 10 cannot be scrolled down (Value " << bar.value << ", Max " << bar.max << "); ";
  if (b.ScrollDownBook > 0 && (bar.value != b.ScrollTag() || bar.value <= bar.min))
    why << "a scrolled list cannot be scrolled back up (Value " << bar.value << ", Tag " << bar.tag << "); ";
  if (b.ChoosenCatCount < 0 || b.ChoosenCatCount > kSlots) why << "ChoosenCatCount " << b.ChoosenCatCount << "; ";

  const std::string faults = why.str();
  if (faults.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << faults;
}

}  // namespace linkshelf::testing

namespace linkshelf {

// Arranges column states that the column's operations cannot reach, for
// tests of how it copes with them.
struct ColumnTestAccess {
  static Control& Slot(CategoryBrowser& b, int n) { return b.SlotRef(n); }
  static Control& Row(CategoryBrowser& b, int k) { return b.RowRef(k); }
};

}  // namespace linkshelf
