#include "forms/main/CategoryBrowser.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>
#include <string_view>

#include "store/Readers.h"
#include "store/Text.h"

namespace linkshelf {

namespace {

constexpr std::string_view kOpen = "Y";
constexpr const char* kCannotOpen = "The category cannot be opened.";
constexpr const char* kCannotScroll = "The list cannot be scrolled.";
constexpr std::string_view kClosed = "N";

// Where a slot's caption stands in the category list (the exact name if it
// is there, else the first name equal to it in another letter case) and the
// names either side of it, found in one walk of the names as views into the
// text: the list itself is never built.
struct Neighbours {
  bool found = false;
  bool first = false;  // it is the first name of the list
  std::optional<std::string_view> previous;
  std::optional<std::string_view> next;
};

Neighbours FindCategory(std::string_view text, const std::string& caption) {
  if (caption.empty()) return {};
  Neighbours exact;
  Neighbours folded;
  bool exactAwaitsNext = false;
  bool foldedAwaitsNext = false;
  std::optional<std::string_view> previous;
  ForEachCategoryName(text, [&](std::string_view name) {
    if (foldedAwaitsNext) {
      folded.next = name;
      foldedAwaitsNext = false;
    }
    if (exactAwaitsNext) {
      exact.next = name;
      return false;
    }
    if (name == caption) {
      exact = {true, !previous, previous, std::nullopt};
      exactAwaitsNext = true;
    } else if (!folded.found && IEquals(name, caption)) {
      folded = {true, !previous, previous, std::nullopt};
      foldedAwaitsNext = true;
    }
    previous = name;
    return true;
  });
  return exact.found ? exact : folded;
}

// Slots and rows start empty and hidden.
Control HiddenControl(std::string name, Twips place) {
  Control c = MakeControl(std::move(name), place);
  c.visible = false;
  return c;
}

void CopyRow(const Control& from, Control& to) {
  to.caption = from.caption;
  to.foreColor = from.foreColor;
  to.tag = from.tag;
  to.visible = from.visible;
}

void FillRow(Control& row, const std::string& name, const std::string& owner, ForeColor color) {
  row.caption = name;
  row.tag = owner;
  row.foreColor = color;
  row.visible = true;
}

}  // namespace

CategoryBrowser::CategoryBrowser(DataFile& file, DetailsPanel& details) : file_(file), details_(details) {
  none_.visible = false;
  for (int n = 1; n <= kSlots; ++n) SlotRef(n) = HiddenControl("Cat" + std::to_string(n), {240, HomeTop(n), 2895, 255});
  for (int k = 1; k <= kRows; ++k)
    RowRef(k) = HiddenControl("bookmark" + std::to_string(k), {600, RowTop(k), 2535, 255});
  VScroll1.name = "VScroll1";
  VScroll1.place = {3240, 610, 255, 4075};
  VScroll1.min = 0;
  // Until a collection with categories sets the range, the bar offers one
  // step: the smallest range a scroll bar can show and the floor that
  // ResetScrollBar keeps too.
  VScroll1.max = 1;
  VScroll1.value = 0;
  VScroll1.smallChange = 1;
  VScroll1.largeChange = 1;
  VScroll1.tag = "0";
}

int CategoryBrowser::RowsInUse() const {
  int used = 0;
  for (int k = 1; k <= kRows; ++k) used += RowInUse(k) ? 1 : 0;
  return used;
}

const Control& CategoryBrowser::Slot(int n) const {
  return n >= 1 && n <= kSlots ? cat_[static_cast<std::size_t>(n - 1)] : none_;
}

const Control& CategoryBrowser::Row(int k) const {
  return k >= 1 && k <= kRows ? bookmark_[static_cast<std::size_t>(k - 1)] : none_;
}

void CategoryBrowser::HighlightRow(int k) {
  for (int i = 1; i <= kRows; ++i) RowRef(i).foreColor = i == k ? ForeColor::Red : ForeColor::Black;
}

void CategoryBrowser::RenameSelectedRow(const std::string& category, const std::string& from, const std::string& to) {
  for (int k = 1; k <= kRows; ++k) {
    Control& row = RowRef(k);
    if (row.foreColor == ForeColor::Red && row.tag == category && row.caption == from) row.caption = to;
  }
}

int CategoryBrowser::OpenSlot() const {
  for (int n = 1; n <= kSlots; ++n) {
    if (Slot(n).tag == kOpen) return n;
  }
  return 0;
}

int CategoryBrowser::ScrollTag() const {
  int value = 0;
  const std::string& tag = VScroll1.tag;
  std::from_chars(tag.data(), tag.data() + tag.size(), value);
  return value;
}

// ---------------------------------------------------------------------------
// Loading and the small layout operations

void CategoryBrowser::LoadCategory() {
  const auto path = file_.Path();
  if (!path) return;  // no data directory chosen yet: nothing to read or create
  ReadResult result = file_.Read();
  if (result.status == ReadStatus::Missing) {
    // Only a missing file in an existing folder is created, and with the
    // empty-file line, so that the readers which need the divider work on
    // it as soon as a category is added. Another copy may make it between
    // the read and the write: under the lock it is read again, and a file
    // that is there by then is shown, not replaced.
    std::error_code ec;
    if (!std::filesystem::is_directory(path->parent_path(), ec)) return;
    const UpdateStatus made = file_.Update([&](ReadResult& read) {
      if (read.status != ReadStatus::Missing) {
        result = std::move(read);
        return false;
      }
      read.bytes = std::string(kEmptyFileLine) + "\r\n";
      return true;
    });
    if (made == UpdateStatus::Written) CategoryCount = RowsInUse();
    if (result.status == ReadStatus::Missing) return;
  }
  if (result.status != ReadStatus::Ok) {
    // The column keeps what it shows; the user learns why nothing loads.
    file_.ReportReadFailure(result.error, "The categories cannot be shown.");
    return;
  }

  LoadCategoryFrom(result.bytes);
}

void CategoryBrowser::LoadCategoryFrom(std::string_view text) {
  std::size_t categories = 0;
  // Once every slot holds a caption no later name can take one, and the
  // names are only counted.
  bool full = true;
  for (int n = 1; n <= kSlots; ++n) full = full && !Slot(n).caption.empty();
  ForEachCategoryName(text, [&](std::string_view name) {
    ++categories;
    if (full) return true;
    bool shown = false;
    for (int n = 1; n <= kSlots && !shown; ++n) shown = Slot(n).caption == name;
    if (shown) return true;
    for (int n = 1; n <= kSlots; ++n) {
      if (!Slot(n).caption.empty()) continue;
      SlotRef(n).caption = std::string(name);
      SlotRef(n).visible = true;
      full = true;
      for (int m = 1; m <= kSlots; ++m) full = full && !Slot(m).caption.empty();
      break;
    }
    return true;
  });
  // Every category counts, whether it found a slot now, already had one from
  // an earlier load, or waits below the column for scrolling.
  CategoryCount = static_cast<int>(categories) + RowsInUse();
  ResetScrollBar();
  ResetCatTops();
}

void CategoryBrowser::ResetCatTops() {
  for (int n = 1; n <= kSlots; ++n) SlotRef(n).place.top = HomeTop(n);
}

void CategoryBrowser::ResetScrollBar() {
  if (CategoryCount <= 0) return;
  int max = CategoryCount - kSlots;
  if (max <= 0) max = 1;
  // While the open list reaches row 10 its bookmarks scroll, and a scrolled
  // list needs the thumb strictly inside the range so that both arrows give
  // a step (see PutThumbBack).
  if (RowInUse(kRows) && max < 2) max = 2;
  SetMax(max);
}

// A lower Max pulls Value and Tag into the range without a change event: the
// thumb moved because the list got shorter, not because the user moved it.
void CategoryBrowser::SetMax(int max) {
  VScroll1.max = max;
  if (VScroll1.value > max) VScroll1.value = max;
  if (ScrollTag() > max) VScroll1.tag = std::to_string(max);
}

void CategoryBrowser::CheckCatTop() {
  for (int n = kSlots; n >= 1; --n) {
    if (Slot(n).place.top >= kListBottom) SlotRef(n).visible = false;
  }
}

void CategoryBrowser::UndoCheckCatTop() {
  for (int n = kSlots; n >= 1; --n) {
    if (!Slot(n).caption.empty()) SlotRef(n).visible = true;
  }
}

void CategoryBrowser::MoveSlotsBelow(int n, int delta) {
  for (int m = n + 1; m <= kSlots; ++m) SlotRef(m).place.top += delta;
}

void CategoryBrowser::FreeRow(int k) {
  Control& row = RowRef(k);
  row.caption.clear();
  row.tag.clear();
  row.visible = false;
  row.foreColor = ForeColor::Black;
}

// ---------------------------------------------------------------------------
// Opening and closing

void CategoryBrowser::Cat_Click(int n, std::optional<std::string_view> text) {
  if (n < 1 || n > kSlots) return;
  ChoosenCatCount = n;
  if (Slot(n).tag == kOpen) {
    Cat_Close(n);
    return;
  }
  if (n == kSlots) {
    OpenBottomSlot();
    return;
  }
  const std::string caption = Slot(n).caption;
  if (caption.empty()) return;  // an empty slot has no category to list
  std::optional<std::string> read;
  if (!text) {
    read = file_.ReadForAction(kCannotOpen);
    if (!read) return;
  }
  // Only the lines of its records are looked at: a category's few among a
  // large file's many.
  ForEachLineStartingWith(text ? *text : std::string_view(*read), caption + ">>", [&](std::string_view line) {
    const auto record = RecordOfCategory(line, caption);
    if (!record) return true;
    SlotRef(n).tag = std::string(kOpen);
    const int chosen = ChoosenCatCount;
    for (int m = 1; m <= kSlots; ++m) {
      if (m != n) Cat_Close(m);
    }
    ChoosenCatCount = chosen;
    MoveSlotsBelow(n, kPitch);
    CheckCatTop();
    int free = 0;
    for (int k = n; k <= kRows && free == 0; ++k) free = RowInUse(k) ? 0 : k;
    if (free == 0) {
      // The rows are full: the rest of the category comes into view by
      // scrolling, and no later record can change the column any more.
      MoveSlotsBelow(n, -kPitch);
      return false;
    }
    FillRow(RowRef(free), record->name, caption, ForeColor::Black);
    ++CategoryCount;
    ResetScrollBar();
    return true;
  });
}

// Slot 11 has no row under it: its category opens without listing anything,
// and scrolling down brings it into slot 10 where its bookmarks show. It adds
// nothing to CategoryCount, which counts rows in use, so the scroll range
// never grows for rows that do not exist.
void CategoryBrowser::OpenBottomSlot() {
  const std::string caption = Slot(kSlots).caption;
  if (caption.empty()) return;
  const auto bytes = file_.ReadForAction(kCannotOpen);
  if (!bytes || !RecordNameAt(*bytes, caption, 0)) return;
  CheckCatTop();
  SlotRef(kSlots).tag = std::string(kOpen);
  const int chosen = ChoosenCatCount;
  for (int m = 1; m < kSlots; ++m) Cat_Close(m);
  ChoosenCatCount = chosen;
}

void CategoryBrowser::Cat_Close(int n) {
  if (n < 1 || n > kSlots) return;
  UndoCheckCatTop();
  ChoosenCatCount = 0;
  details_.Disable();
  if (n < kSlots) {
    const std::string caption = Slot(n).caption;
    bool freed = false;
    for (int k = n; k <= kRows; ++k) {
      if (!RowInUse(k) || Row(k).tag != caption) continue;
      FreeRow(k);
      MoveSlotsBelow(n, -kPitch);
      details_.Clear();
      --CategoryCount;
      ResetScrollBar();
      freed = true;
    }
    if (freed) {
      // The bookmark scrolling belonged to this list.
      ScrollDownBook = 0;
      UndoThumbTagRaise();
    }
  }
  SlotRef(n).tag = std::string(kClosed);
}

void CategoryBrowser::CloseAllCat() {
  const int chosen = ChoosenCatCount;
  for (int n = 1; n <= kSlots; ++n) Cat_Close(n);
  ChoosenCatCount = chosen;
}

void CategoryBrowser::ClearColumn() {
  for (int n = 1; n <= kSlots; ++n) Cat_Close(n);
  for (int n = 1; n <= kSlots; ++n) {
    SlotRef(n).caption.clear();
    SlotRef(n).visible = false;
  }
}

void CategoryBrowser::ResetCategories() {
  ClearColumn();
  LoadCategory();
}

void CategoryBrowser::ResetCategoriesFrom(std::string_view text) {
  ClearColumn();
  LoadCategoryFrom(text);
}

// ---------------------------------------------------------------------------
// Scrolling
//
// Every change of Value takes at most one step, compared with Tag, the value
// the last step acted on. Category steps set Tag to Value. Bookmark steps
// (the open list reaches row 10) put the thumb back to Tag, so the thumb
// rests while the list moves under it; ScrollDownBook counts the bookmarks
// scrolled past the top, and an upward step with a positive count brings the
// previous one back. For the up arrow to stay usable while the list is
// scrolled, Tag is then kept strictly inside the range (ResetScrollBar keeps
// Max at 2 or more for such a list); the lift is taken back when the list
// closes, so the thumb and the category window agree again as before.

void CategoryBrowser::SetScrollValue(int value) {
  value = std::clamp(value, VScroll1.min, VScroll1.max);
  if (value == VScroll1.value) return;
  VScroll1.value = value;
  VScroll1_Change();
}

void CategoryBrowser::VScroll1_Change() {
  if (!DoNotScroll) {
    const int tag = ScrollTag();
    if (tag < VScroll1.value) {
      ScrollDown();
    } else if (tag > VScroll1.value) {
      ScrollUp();
    }
  }
  DoNotScroll = false;
}

void CategoryBrowser::ScrollDown() {
  const int open = OpenSlot();
  if (RowInUse(kRows) && !Slot(1).caption.empty() && open >= 1 && open < kSlots &&
      Row(kRows).tag == Slot(open).caption) {
    BookmarkStepDown(open);
    return;
  }
  CategoryStepDown();
}

void CategoryBrowser::ScrollUp() {
  const int open = OpenSlot();
  if (RowInUse(kRows) && !Slot(1).caption.empty() && open >= 1 && open < kSlots &&
      Row(kRows).tag == Slot(open).caption && (ScrollDownBook > 0 || open == 1)) {
    // With slot 1's list at its first bookmark there is nothing above to
    // show and the category list does not scroll while that list is open.
    BookmarkStepUp(open);
    return;
  }
  CategoryStepUp();
}

void CategoryBrowser::BookmarkStepDown(int n) {
  // Rows n..10 show the records after the ScrollDownBook scrolled past.
  const std::size_t next = static_cast<std::size_t>(ScrollDownBook + kRows + 1 - n);
  const auto bytes = file_.ReadForAction(kCannotScroll);
  if (const auto name = bytes ? RecordNameAt(*bytes, Slot(n).caption, next) : std::nullopt) {
    for (int k = n; k < kRows; ++k) CopyRow(Row(k + 1), RowRef(k));
    FillRow(RowRef(kRows), *name, Slot(n).caption, ForeColor::ButtonText);
    ++ScrollDownBook;
  }
  PutThumbBack();
}

void CategoryBrowser::BookmarkStepUp(int n) {
  if (ScrollDownBook > 0) {
    const std::size_t previous = static_cast<std::size_t>(ScrollDownBook - 1);
    const auto bytes = file_.ReadForAction(kCannotScroll);
    if (const auto name = bytes ? RecordNameAt(*bytes, Slot(n).caption, previous) : std::nullopt) {
      for (int k = kRows; k > n; --k) CopyRow(Row(k - 1), RowRef(k));
      FillRow(RowRef(n), *name, Slot(n).caption, ForeColor::ButtonText);
      --ScrollDownBook;
    }
  }
  PutThumbBack();
}

int CategoryBrowser::ShowRecordRow(const std::string& name, std::string_view text) {
  const int n = OpenSlot();
  if (n < 1 || n >= kSlots) return 0;
  const std::string caption = Slot(n).caption;
  // The category's records in the list's order: the one wanted, and the
  // names of those that would come into view on the way to it.
  const auto first = static_cast<std::size_t>(ScrollDownBook);
  const auto rows = static_cast<std::size_t>(kRows - n + 1);
  std::optional<std::size_t> index;
  std::vector<std::string> names;  // from first + rows on
  std::size_t at = 0;
  ForEachLine(text, [&](std::string_view line) {
    if (!StartsRecordOf(line, caption)) return true;
    const auto record = ParseRecordView(line);
    if (!record) return true;
    if (at >= first + rows) names.emplace_back(record->name);
    if (record->name == name) index = at;
    ++at;
    return !index;
  });
  // A record above the rows would need the list scrolled up.
  if (!index || *index < first) return 0;
  // The list scrolls only while it fills the rows down to the last one.
  const std::size_t steps = *index < first + rows ? 0 : *index - (first + rows) + 1;
  if (steps > 0) {
    if (!RowInUse(kRows) || Row(kRows).tag != caption || Slot(1).caption.empty()) return 0;
    // Each step moves the rows up by one and fills the last with the next
    // record in the colour a scrolled-in row has.
    for (int k = n; k <= kRows; ++k) {
      const auto from = static_cast<std::size_t>(k) + steps;
      if (from <= static_cast<std::size_t>(kRows))
        CopyRow(Row(static_cast<int>(from)), RowRef(k));
      else
        FillRow(RowRef(k), names[steps - (kRows - k) - 1], caption, ForeColor::ButtonText);
    }
    ScrollDownBook += static_cast<int>(steps);
    PutThumbBack();
  }
  const int k = n + static_cast<int>(*index - static_cast<std::size_t>(ScrollDownBook));
  return RowInUse(k) && Row(k).tag == caption && Row(k).caption == name ? k : 0;
}

void CategoryBrowser::PutThumbBack() {
  int tag = ScrollTag();
  if (ScrollDownBook > 0 && VScroll1.max - VScroll1.min >= 2) {
    const int inside = std::clamp(tag, VScroll1.min + 1, VScroll1.max - 1);
    if (inside != tag) {
      thumbTagRaise_ += inside - tag;
      tag = inside;
      VScroll1.tag = std::to_string(tag);
    }
  }
  SetScrollValue(tag);  // the change this raises finds Value equal to Tag
}

void CategoryBrowser::UndoThumbTagRaise() {
  if (thumbTagRaise_ == 0) return;
  const int lifted = ScrollTag();
  const int tag = std::clamp(lifted - thumbTagRaise_, VScroll1.min, VScroll1.max);
  thumbTagRaise_ = 0;
  VScroll1.tag = std::to_string(tag);
  // A thumb resting at the lifted Tag goes back with it; both are equal
  // again, so there is no step to take.
  if (VScroll1.value == lifted) VScroll1.value = tag;
}

void CategoryBrowser::SetTagToValue() {
  VScroll1.tag = std::to_string(VScroll1.value);
  thumbTagRaise_ = 0;
}

void CategoryBrowser::CategoryStepDown() {
  const auto bytes = file_.ReadForAction(kCannotScroll);
  if (!bytes) return;  // an unreadable file: the step changes nothing
  const Neighbours last = FindCategory(*bytes, Slot(kSlots).caption);
  CloseAllCat();
  if (!last.found || !last.next) return;  // at most 10 categories, or the last one is shown
  for (int k = 1; k < kSlots; ++k) SlotRef(k).caption = Slot(k + 1).caption;
  SlotRef(kSlots).caption = std::string(*last.next);
  SetTagToValue();
  if (ChoosenCatCount >= 2 && ChoosenCatCount <= kSlots) Cat_Click(ChoosenCatCount - 1);
}

void CategoryBrowser::CategoryStepUp() {
  const auto bytes = file_.ReadForAction(kCannotScroll);
  if (!bytes) return;
  Neighbours first;
  if (!Slot(kSlots).caption.empty()) first = FindCategory(*bytes, Slot(1).caption);
  if (!first.found || first.first) {
    // Slot 1 already shows the first category (the column is not full, or
    // the thumb was dragged further than the list moved): there is nothing
    // to bring in, so only the thumb's position is taken as the new start.
    SetTagToValue();
    return;
  }
  CloseAllCat();
  for (int k = kSlots; k > 1; --k) SlotRef(k).caption = Slot(k - 1).caption;
  SlotRef(1).caption = std::string(*first.previous);
  SetTagToValue();
  CheckCatTop();
  if (ChoosenCatCount >= 1 && ChoosenCatCount < kSlots) Cat_Click(ChoosenCatCount + 1);
}

}  // namespace linkshelf
