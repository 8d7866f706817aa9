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

  // The folder named `name`, given the next one if none has its name yet.
  std::uint32_t Insert(std::string_view name) {
    if (const std::uint32_t folder = Find(name); folder != kNone) return folder;
    Add(name);
    return static_cast<std::uint32_t>(names_.size() - 1);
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

// The name of a category line, which `record` (the line's record, if the
// sweep found one) tells from a bookmark line. A line's first "?>>" cannot
// start before its first ">>" less one byte, where the record's category
// ends, so only the rest is searched for it.
inline std::optional<std::string_view> CategoryLineName(std::string_view line,
                                                        const std::optional<RecordView>& record) {
  if (!record) return CategoryOfLine(line);
  const std::size_t from = record->category.empty() ? 0 : record->category.size() - 1;
  if (const std::size_t mark = line.find(kCategoryMark, from); mark != std::string_view::npos)
    return line.substr(0, mark);
  return std::nullopt;
}

// The output is laid out before it is written: `placed`, in data-file
// order, is read once to size each folder's list (`listBytes`, already
// summed) and once to write each bookmark line where its folder's list
// goes. Reading the records folder by folder instead would jump all over a
// large data file for every bookmark, which costs far more than writing at
// scattered places.
// The whole output sized and its frame written (the headings, the list
// ends), with room for each folder's list at `listStart`.
std::string Frame(const std::vector<std::string_view>& folderNames, std::span<const std::size_t> listBytes,
                  std::vector<std::size_t>& listStart) {
  listStart.assign(folderNames.size(), 0);
  std::size_t size = kHeader.size();
  for (std::size_t f = 0; f < folderNames.size(); ++f) {
    size += kFolderStart.size() + EscapedHtmlTextSize(folderNames[f]) + kFolderNameEnd.size() + kListStart.size();
    listStart[f] = size;
    size += listBytes[f] + kListEnd.size();
  }
  size += kFooter.size();

  std::string out(size, '\0');
  char* at = Put(out.data(), kHeader);
  for (std::size_t f = 0; f < folderNames.size(); ++f) {
    at = Put(at, kFolderStart);
    at = PutEscapedHtmlText(at, folderNames[f]);
    at = Put(at, kFolderNameEnd);
    at = Put(at, kListStart);
    at = Put(at + listBytes[f], kListEnd);
  }
  Put(at, kFooter);
  return out;
}

inline char* PutLine(char* line, const Placed& place) {
  line = Put(line, kBookmarkStart);
  line = place.plainAddress ? Put(line, place.address) : PutEscapedHtmlAddress(line, place.address);
  line = Put(line, kAddressEnd);
  line = place.plainName ? Put(line, place.name) : PutEscapedHtmlText(line, place.name);
  return Put(line, kBookmarkEnd);
}

std::string Write(const std::vector<std::string_view>& folderNames, std::span<const Placed> placed,
                  std::span<const std::size_t> listBytes) {
  std::vector<std::size_t> nextLine;
  std::string out = Frame(folderNames, listBytes, nextLine);
  char* const base = out.data();
  for (const Placed& place : placed) {
    if (place.folder == kNoFolder) continue;
    nextLine[place.folder] = static_cast<std::size_t>(PutLine(base + nextLine[place.folder], place) - base);
  }
  return out;
}

// A piece of a large data file, cut at a line end and swept on a thread of
// its own. Its records' folders are numbered among the category names the
// piece itself meets, so joining the pieces maps each piece's few names to
// the file's folders instead of looking every record's category up again.
struct Piece {
  std::string_view text;
  std::vector<Placed> placed;           // folder: the record's name in `names`
  FolderTable names{16};                // the categories of the piece's records
  std::vector<std::size_t> listBytes;   // the lines of each of `names`
  std::vector<std::string_view> lines;  // the names of the piece's category lines
  std::vector<std::uint32_t> folders;   // the file's folder of each of `names`, once joined
  std::vector<std::size_t> nextLine;    // where the piece's next line of each of `names` goes
};

void Sweep(Piece& piece) {
  std::string_view lastCategory;
  std::uint32_t last = kNoFolder;
  RecordSweep sweep(piece.text);
  std::string_view line;
  std::optional<RecordView> record;
  while (sweep.Next(line, record)) {
    if (const std::optional<std::string_view> category = CategoryLineName(line, record)) {
      if (!category->empty()) piece.lines.push_back(*category);
      continue;
    }
    if (!record) continue;
    if (last == kNoFolder || record->category != lastCategory) {
      lastCategory = record->category;
      last = piece.names.Insert(record->category);
      if (last == piece.listBytes.size()) piece.listBytes.push_back(0);
    }
    std::size_t lineBytes;
    Placed& place = piece.placed.emplace_back(PlaceInLine(record->name, record->address, lineBytes));
    place.folder = last;
    piece.listBytes[last] += lineBytes;
  }
}

// The text cut into about `count` pieces at line ends: after a CR and the LF
// that may follow it, where the sweep of the whole text starts a line too.
std::vector<std::string_view> CutAtLineEnds(std::string_view bytes, std::size_t count) {
  std::vector<std::string_view> pieces;
  const std::size_t step = std::max<std::size_t>(1, bytes.size() / std::max<std::size_t>(1, count));
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.size();
    if (pieces.size() + 1 < count && bytes.size() - start > step) {
      const std::size_t cr = bytes.find('\r', start + step - 1);
      if (cr != std::string_view::npos) {
        end = cr + 1;
        if (end < bytes.size() && bytes[end] == '\n') ++end;
      }
    }
    pieces.push_back(bytes.substr(start, end - start));
    start = end;
  }
  return pieces;
}

std::string WriteInPieces(std::string_view bytes, std::size_t count, WorkPool& pool) {
  const std::vector<std::string_view> texts = CutAtLineEnds(bytes, count);
  std::vector<Piece> pieces(texts.size());
  // Allocated here: memory a pool thread allocates comes from an arena of
  // its own, which hands its pages back to the system between calls.
  for (std::size_t p = 0; p < pieces.size(); ++p) {
    pieces[p].text = texts[p];
    pieces[p].placed.reserve(texts[p].size() / 96 + 16);
  }
  pool.ForEach(pieces.size(), [&](std::size_t p, std::string&) { Sweep(pieces[p]); });

  // The folders in the order of the file's category lines, each piece's
  // names mapped to them, and each folder's list laid out piece by piece.
  FolderTable folders(16);
  for (const Piece& piece : pieces)
    for (std::string_view name : piece.lines) folders.Add(name);
  std::vector<std::size_t> listBytes(folders.Names().size(), 0);
  for (Piece& piece : pieces) {
    const std::vector<std::string_view>& names = piece.names.Names();
    piece.folders.resize(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
      piece.folders[i] = folders.Find(names[i]);
      if (piece.folders[i] != kNoFolder) listBytes[piece.folders[i]] += piece.listBytes[i];
    }
  }
  std::vector<std::size_t> nextLine;
  std::string out = Frame(folders.Names(), listBytes, nextLine);
  for (Piece& piece : pieces) {
    piece.nextLine.resize(piece.folders.size());
    for (std::size_t i = 0; i < piece.folders.size(); ++i) {
      if (piece.folders[i] == kNoFolder) continue;
      piece.nextLine[i] = nextLine[piece.folders[i]];
      nextLine[piece.folders[i]] += piece.listBytes[i];
    }
  }
  char* const base = out.data();
  pool.ForEach(pieces.size(), [&](std::size_t p, std::string&) {
    Piece& piece = pieces[p];
    for (const Placed& place : piece.placed) {
      if (piece.folders[place.folder] == kNoFolder) continue;
      std::size_t& at = piece.nextLine[place.folder];
      at = static_cast<std::size_t>(PutLine(base + at, place) - base);
    }
  });
  return out;
}

// Below this a piece costs less to sweep than to hand to another thread.
constexpr std::size_t kLeastPieceBytes = 256 * 1024;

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

std::string WriteNetscapeBookmarksOfDataFile(std::string_view bytes) {
  // A small file is no reason to start the pool's threads.
  if (bytes.size() >= 2 * kLeastPieceBytes) {
    WorkPool& pool = WorkPool::Shared();
    if (const std::size_t count = std::min(pool.Width(), bytes.size() / kLeastPieceBytes); count > 1)
      return WriteInPieces(bytes, count, pool);
  }
  FolderTable folders(16);
  std::vector<Placed> placed;
  placed.reserve(bytes.size() / 96);
  std::vector<std::size_t> listBytes;
  // The records met before a folder of their name: a category line after
  // them may still give them one.
  struct Waiting {
    std::size_t index;
    std::string_view category;
  };
  std::vector<Waiting> waiting;
  bool categoryAfterRecords = false;
  std::string_view lastCategory;
  std::uint32_t lastFolder = kNoFolder;
  bool lastKnown = false;
  // One sweep finds the line ends and the ">" marks together.
  RecordSweep sweep(bytes);
  std::string_view line;
  std::optional<RecordView> record;
  while (sweep.Next(line, record)) {
    const std::optional<std::string_view> category = CategoryLineName(line, record);
    if (category) {
      if (!category->empty() && folders.Add(*category)) {
        listBytes.push_back(0);
        categoryAfterRecords = categoryAfterRecords || !placed.empty();
        lastKnown = false;
      }
      continue;
    }
    if (!record) continue;
    if (!lastKnown || record->category != lastCategory) {
      lastCategory = record->category;
      lastFolder = folders.Find(record->category);
      lastKnown = true;
    }
    std::size_t lineBytes;
    Placed& place = placed.emplace_back(PlaceInLine(record->name, record->address, lineBytes));
    place.folder = lastFolder;
    if (lastFolder != kNoFolder)
      listBytes[lastFolder] += lineBytes;
    else
      waiting.push_back({placed.size() - 1, record->category});
  }
  if (categoryAfterRecords) {
    for (const Waiting& w : waiting) {
      Placed& place = placed[w.index];
      place.folder = folders.Find(w.category);
      if (place.folder == kNoFolder) continue;
      std::size_t lineBytes;
      Place(place.name, place.address, lineBytes);
      listBytes[place.folder] += lineBytes;
    }
  }
  return Write(folders.Names(), placed, listBytes);
}

std::string WriteNetscapeBookmarksOfDataFileInPieces(std::string_view bytes, std::size_t pieces) {
  WorkPool& pool = WorkPool::Shared();
  return WriteInPieces(bytes, pieces, pool);
}

}  // namespace linkshelf
