#include "exchange/NetscapeWriter.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "exchange/HtmlEntities.h"
#include "store/DataFile.h"
#include "store/Readers.h"
#include "store/Record.h"
#include "store/Text.h"
#include "store/WorkPool.h"

namespace linkshelf {

namespace {

// Category names compared as the data file's readers compare them: ASCII
// letters without regard to case. No folded copy of each record's category.
struct FoldedHash {
  // Setting bit 5 of every byte lower-cases the letters; other bytes that it
  // makes alike only share a bucket, FoldedEqual still tells them apart.
  std::size_t operator()(std::string_view s) const {
    constexpr std::uint64_t kCase = 0x2020202020202020ULL;
    std::uint64_t h = s.size() * 0x9E3779B97F4A7C15ULL;
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
      std::uint64_t block;
      std::memcpy(&block, s.data() + i, 8);
      h = (h ^ (block | kCase)) * 0x100000001B3ULL;
      h ^= h >> 29;
    }
    for (; i < s.size(); ++i) h = (h ^ (static_cast<unsigned char>(s[i]) | 0x20u)) * 0x100000001B3ULL;
    return static_cast<std::size_t>(h ^ (h >> 32));
  }
};

// The folder of each distinct category name, by FoldedHash, in open
// addressing over a power-of-two table: every record looks its folder up,
// and a node table's division and pointer chase cost more than the hash.
class FolderTable {
 public:
  static constexpr std::uint32_t kNone = static_cast<std::uint32_t>(-1);

  explicit FolderTable(std::size_t most) : slots_(std::bit_ceil(std::max<std::size_t>(16, most * 2))) {}

  // The folder named `name` (letter case aside), or kNone.
  std::uint32_t Find(std::string_view name) const {
    const std::size_t hash = FoldedHash{}(name);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.folder == kNone) return kNone;
      if (slot.hash == static_cast<std::uint32_t>(hash) && SameName(names_[slot.folder], name)) return slot.folder;
    }
  }

  // Gives `name` the next folder unless a folder has its name already;
  // whether it did. The table doubles before it is half full, for a caller
  // that cannot count the names first.
  bool Add(std::string_view name) {
    const std::size_t hash = FoldedHash{}(name);
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    for (; slots_[i].folder != kNone; i = (i + 1) & mask)
      if (slots_[i].hash == static_cast<std::uint32_t>(hash) && IEquals(names_[slots_[i].folder], name)) return false;
    if ((names_.size() + 1) * 2 > slots_.size()) {
      Grow();
      return Add(name);
    }
    slots_[i] = {static_cast<std::uint32_t>(hash), static_cast<std::uint32_t>(names_.size())};
    names_.push_back(name);
    return true;
  }

  const std::vector<std::string_view>& Names() const { return names_; }

 private:
  // Most records spell their category as its line does: one compare of
  // the bytes spares a letter-by-letter one.
  static bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && (std::memcmp(a.data(), b.data(), a.size()) == 0 || IEquals(a, b));
  }

  void Grow() {
    std::vector<Slot> bigger(slots_.size() * 2);
    const std::size_t mask = bigger.size() - 1;
    for (std::size_t folder = 0; folder < names_.size(); ++folder) {
      const std::size_t hash = FoldedHash{}(names_[folder]);
      std::size_t i = hash & mask;
      while (bigger[i].folder != kNone) i = (i + 1) & mask;
      bigger[i] = {static_cast<std::uint32_t>(hash), static_cast<std::uint32_t>(folder)};
    }
    slots_ = std::move(bigger);
  }

  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t folder = kNone;
  };
  std::vector<Slot> slots_;
  std::vector<std::string_view> names_;
};

// The frame browsers write around their own exports, so that every reader
// of the format (browsers, and the managers that only know the browsers'
// shape) finds the folders: a declared charset, "<DT><H3>" headings and
// "<DL><p>" lists, indented by four blanks a level.
constexpr std::string_view kHeader =
    "<!DOCTYPE NETSCAPE-Bookmark-file-1>\r\n"
    "<!-- This is an automatically generated file.\r\n"
    "     It will be read and overwritten.\r\n"
    "     DO NOT EDIT! -->\r\n"
    "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\r\n"
    "<TITLE>Bookmarks</TITLE>\r\n"
    "<H1>Bookmarks</H1>\r\n"
    "<DL><p>\r\n";

constexpr std::string_view kFooter = "</DL><p>\r\n";
constexpr std::string_view kFolderStart = "    <DT><H3>";
constexpr std::string_view kFolderNameEnd = "</H3>\r\n";
constexpr std::string_view kListStart = "    <DL><p>\r\n";
constexpr std::string_view kListEnd = "    </DL><p>\r\n";
constexpr std::string_view kBookmarkStart = "        <DT><A HREF=\"";
constexpr std::string_view kAddressEnd = "\">";
constexpr std::string_view kBookmarkEnd = "</A>\r\n";

char* Put(char* at, std::string_view text) {
  if (!text.empty()) std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

// A bookmark line as the writer lays it out: its folder, its texts, and
// whether they go as they are (most need no escape), learnt while sizing so
// the writing need not look again.
struct Placed {
  std::string_view name;
  std::string_view address;
  std::uint32_t folder;
  bool plainName;
  bool plainAddress;
};
constexpr std::uint32_t kNoFolder = FolderTable::kNone;

// Sizes a record's line; `Placed::folder` is left to the caller.
inline Placed Place(std::string_view name, std::string_view address, std::size_t& lineBytes) {
  const std::size_t escapedAddress = EscapedHtmlAddressSize(address);
  const std::size_t escapedName = EscapedHtmlTextSize(name);
  lineBytes = kBookmarkStart.size() + escapedAddress + kAddressEnd.size() + escapedName + kBookmarkEnd.size();
  return {name, address, kNoFolder, escapedName == name.size(), escapedAddress == address.size()};
}

// Place for a name and address of one data-file line, where they stand
// with one ">" between them (a ">" ends every field): most need no escape,
// which one look at both tells.
inline Placed PlaceInLine(std::string_view name, std::string_view address, std::size_t& lineBytes) {
  if (address.data() == name.data() + name.size() + 1 && name.data()[name.size()] == '>') {
    const std::string_view both(name.data(), name.size() + 1 + address.size());
    if (EscapedHtmlTextSize(both) == both.size() + 3) {  // the ">" between is "&gt;"
      lineBytes = kBookmarkStart.size() + address.size() + kAddressEnd.size() + name.size() + kBookmarkEnd.size();
      return {name, address, kNoFolder, true, true};
    }
  }
  return Place(name, address, lineBytes);
}

// The output is laid out before it is written: `placed`, in data-file
// order, is read once to size each folder's list (`listBytes`, already
// summed) and once to write each bookmark line where its folder's list
// goes. Reading the records folder by folder instead would jump all over a
// large data file for every bookmark, which costs far more than writing at
// scattered places.
std::string Write(const std::vector<std::string_view>& folderNames, std::span<const Placed> placed,
                  std::span<const std::size_t> listBytes) {
  std::vector<std::size_t> nextLine(folderNames.size());
  std::size_t size = kHeader.size();
  for (std::size_t f = 0; f < folderNames.size(); ++f) {
    size += kFolderStart.size() + EscapedHtmlTextSize(folderNames[f]) + kFolderNameEnd.size() + kListStart.size();
    nextLine[f] = size;
    size += listBytes[f] + kListEnd.size();
  }
  size += kFooter.size();

  std::string out(size, '\0');
  char* const base = out.data();
  char* at = Put(base, kHeader);
  for (std::size_t f = 0; f < folderNames.size(); ++f) {
    at = Put(at, kFolderStart);
    at = PutEscapedHtmlText(at, folderNames[f]);
    at = Put(at, kFolderNameEnd);
    at = Put(at, kListStart);
    at = Put(at + listBytes[f], kListEnd);
  }
  Put(at, kFooter);
  for (const Placed& place : placed) {
    if (place.folder == kNoFolder) continue;
    char* line = Put(base + nextLine[place.folder], kBookmarkStart);
    line = place.plainAddress ? Put(line, place.address) : PutEscapedHtmlAddress(line, place.address);
    line = Put(line, kAddressEnd);
    line = place.plainName ? Put(line, place.name) : PutEscapedHtmlText(line, place.name);
    line = Put(line, kBookmarkEnd);
    nextLine[place.folder] = static_cast<std::size_t>(line - base);
  }
  return out;
}

}  // namespace

std::string WriteNetscapeBookmarks(std::span<const std::string> categories, std::span<const ExportRecord> records) {
  // Folder of each distinct category name.
  FolderTable folders(categories.size());
  for (const std::string& category : categories)
    if (!category.empty()) folders.Add(category);
  std::vector<Placed> placed(records.size(), Placed{{}, {}, kNoFolder, true, true});
  std::vector<std::size_t> listBytes(folders.Names().size(), 0);
  // A data file keeps a category's records together: the folder of the
  // record before is looked up again only when the category's text changes.
  std::string_view lastCategory;
  std::uint32_t lastFolder = kNoFolder;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const ExportRecord& r = records[i];
    if (i == 0 || r.category != lastCategory) {
      lastCategory = r.category;
      lastFolder = folders.Find(r.category);
    }
    if (lastFolder == kNoFolder) continue;
    std::size_t lineBytes;
    placed[i] = Place(r.name, r.address, lineBytes);
    placed[i].folder = lastFolder;
    listBytes[lastFolder] += lineBytes;
  }
  return Write(folders.Names(), placed, listBytes);
}

namespace {

// Whether a record's line, as the sweep split it, holds "?>>" from the last
// byte of its category on: then it is a category line after all. Such a
// mark's ">>" comes after the category's own ">>" only as two of the marks
// that end the fields, with an empty field between them and a "?" ending
// the field before; past the add date, where the sweep stops telling the
// fields apart, the rest of the line is searched. Most lines are thus told
// from the fields alone, instead of searching them for a "?" that an
// address holds often.
bool HoldsCategoryMark(std::string_view line, const RecordView& record) {
  if (!record.category.empty() && record.category.back() == '?') return true;
  std::string_view before = record.name;
  for (const std::string_view field : {record.address, record.description, record.lastVisit, record.addDate}) {
    if (field.data() == nullptr) return false;  // the field before ran to the end of the line
    if (field.empty() && !before.empty() && before.back() == '?') return true;
    before = field;
  }
  const std::size_t addDateEnd = static_cast<std::size_t>(record.addDate.data() - line.data()) + record.addDate.size();
  return addDateEnd < line.size() && line.find(kCategoryMark, addDateEnd - 1) != std::string_view::npos;
}

// A category compared with the record's before, which is most often the
// same name in a line of the same length: short names, so compared inline,
// eight bytes a step.
inline bool SameBytes(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  std::size_t i = 0;
  for (; i + 8 <= a.size(); i += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (x != y) return false;
  }
  for (; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

}  // namespace

namespace {

// The folders and the bookmark lines of the export, laid out as the data
// file's lines come, in file order.
class Layout {
 public:
  explicit Layout(std::size_t records) { placed_.reserve(records); }

  void CategoryLine(std::string_view name) {
    if (!name.empty() && folders_.Add(name)) {
      listBytes_.push_back(0);
      categoryAfterRecords_ = categoryAfterRecords_ || !placed_.empty();
      lastKnown_ = false;
    }
  }

  // `place` as PlaceInLine gave it, `lineBytes` its line's size.
  void RecordLine(std::string_view category, const Placed& place, std::size_t lineBytes) {
    if (!lastKnown_ || !SameBytes(category, lastCategory_)) {
      lastCategory_ = category;
      lastFolder_ = folders_.Find(category);
      lastKnown_ = true;
    }
    Placed& placed = placed_.emplace_back(place);
    placed.folder = lastFolder_;
    if (lastFolder_ != kNoFolder)
      listBytes_[lastFolder_] += lineBytes;
    else
      waiting_.push_back({placed_.size() - 1, category});
  }

  std::string Finish() {
    if (categoryAfterRecords_) {
      for (const Waiting& w : waiting_) {
        Placed& place = placed_[w.index];
        place.folder = folders_.Find(w.category);
        if (place.folder == kNoFolder) continue;
        std::size_t lineBytes;
        Place(place.name, place.address, lineBytes);
        listBytes_[place.folder] += lineBytes;
      }
    }
    return Write(folders_.Names(), placed_, listBytes_);
  }

 private:
  FolderTable folders_{16};
  std::vector<Placed> placed_;
  std::vector<std::size_t> listBytes_;
  // The records met before a folder of their name: a category line after
  // them may still give them one.
  struct Waiting {
    std::size_t index;
    std::string_view category;
  };
  std::vector<Waiting> waiting_;
  bool categoryAfterRecords_ = false;
  std::string_view lastCategory_;
  std::uint32_t lastFolder_ = kNoFolder;
  bool lastKnown_ = false;
};

// Hands each line of `lines` to `sink` as Layout takes them: its category
// lines and its records, each record sized for its line already.
template <typename Sink>
void SweepLines(std::string_view lines, Sink& sink) {
  // One sweep finds the line ends and the ">" marks together, and with them
  // the lines that hold "?>>" (HoldsCategoryMark).
  RecordSweep sweep(lines);
  std::string_view line;
  std::optional<RecordView> record;
  while (sweep.Next(line, record)) {
    if (!record) {
      if (const auto category = CategoryOfLine(line)) sink.CategoryLine(*category);
      continue;
    }
    if (HoldsCategoryMark(line, *record)) {
      const std::size_t from = record->category.empty() ? 0 : record->category.size() - 1;
      sink.CategoryLine(line.substr(0, line.find(kCategoryMark, from)));
      continue;
    }
    std::size_t lineBytes;
    const Placed place = PlaceInLine(record->name, record->address, lineBytes);
    sink.RecordLine(record->category, place, lineBytes);
  }
}

// The lines of one piece as SweepLines handed them over, kept to be laid
// out once the pieces before them are.
class SweptPiece {
 public:
  void CategoryLine(std::string_view name) { lines_.push_back({name, {}, 0, true}); }
  void RecordLine(std::string_view category, const Placed& place, std::size_t lineBytes) {
    lines_.push_back({category, place, lineBytes, false});
  }
  void Reserve(std::size_t lines) { lines_.reserve(lines); }
  void LayOut(Layout& layout) const {
    for (const Line& line : lines_)
      if (line.categoryLine)
        layout.CategoryLine(line.category);
      else
        layout.RecordLine(line.category, line.place, line.lineBytes);
  }

 private:
  struct Line {
    std::string_view category;  // a record's, or the name of a category line
    Placed place;
    std::size_t lineBytes;
    bool categoryLine;
  };
  std::vector<Line> lines_;
};

// A data file holds about this many bytes a record.
constexpr std::size_t kBytesPerRecord = 96;

}  // namespace

std::string WriteNetscapeBookmarksOfDataFile(std::string_view bytes) {
  return WriteNetscapeBookmarksOfDataFile(bytes, 0);
}

std::string WriteNetscapeBookmarksOfDataFile(std::string_view bytes, std::size_t pieceBytes) {
  WorkPool& pool = WorkPool::Shared();
  if (pieceBytes == 0) {
    // Below this, waking another thread costs about what it saves.
    constexpr std::size_t kParallelFrom = std::size_t{4} << 20;
    pieceBytes =
        bytes.size() < kParallelFrom || pool.Width() < 2 ? bytes.size() + 1 : bytes.size() / (pool.Width() * 2) + 1;
  }
  Layout layout(bytes.size() / kBytesPerRecord);
  if (pieceBytes > bytes.size()) {
    SweepLines(bytes, layout);
    return layout.Finish();
  }
  // Pieces of whole lines, each cut after a line end (a CR, and the LF
  // after it) at or after its share of the text. The sizing of the records,
  // most of the work, runs on several threads; the folders are then found
  // piece after piece, in file order, as one sweep finds them.
  std::vector<std::string_view> pieces;
  for (std::size_t start = 0; start < bytes.size();) {
    std::size_t end = bytes.size();
    if (bytes.size() - start > pieceBytes) {
      const std::size_t cr = bytes.find('\r', start + pieceBytes - 1);
      if (cr != std::string_view::npos) end = cr + 1 + (cr + 1 < bytes.size() && bytes[cr + 1] == '\n' ? 1 : 0);
    }
    pieces.push_back(bytes.substr(start, end - start));
    start = end;
  }
  std::vector<SweptPiece> swept(pieces.size());
  pool.ForEach(pieces.size(), [&](std::size_t index, std::string&) {
    swept[index].Reserve(pieces[index].size() / kBytesPerRecord + 1);
    SweepLines(pieces[index], swept[index]);
  });
  for (const SweptPiece& piece : swept) piece.LayOut(layout);
  return layout.Finish();
}

}  // namespace linkshelf
