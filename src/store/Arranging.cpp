#include "store/Arranging.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "store/FormatData.h"
#include "store/Readers.h"
#include "store/Text.h"
#include "store/WorkPool.h"

namespace linkshelf {

namespace {

// Lines copied on another thread must be worth more than the hand-over:
// about a megabyte of them.
constexpr std::size_t kLinesToShare = 8192;

// The file's lines in their normal form, as views into a text of their own.
// Lines change places only as whole lines of the normal form, so the file
// written afterwards is the normal form of the lines in their new order.
class NormalLines {
 public:
  NormalLines(std::string_view text, FileEncoding encoding) : encoding_(encoding), joined_(JoinedText(text)) {
    // The lines of the normal form are the stretches of the joined text
    // between its break points: no second copy of the file is made.
    const std::string_view joined(joined_);
    std::size_t start = 0;
    auto add = [&](std::size_t end) {
      if (end > start) lines.push_back(joined.substr(start, end - start));
      start = end;
    };
    const std::vector<std::size_t> points = RebreakPoints(joined, encoding);
    lines.reserve(points.size() + 1);
    for (const std::size_t point : points) add(point);
    brokenAtEnd_ = !points.empty() && points.back() == joined.size();
    add(joined.size());
    divider = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i] == kDivider) {
        divider = i;
        break;
      }
    }
  }
  NormalLines(const NormalLines&) = delete;
  NormalLines& operator=(const NormalLines&) = delete;

  // The lines the column lists for the category, in file order, and when
  // asked their names.
  std::vector<std::size_t> RecordsOf(std::string_view caption, std::vector<std::string_view>* names = nullptr) const {
    std::vector<std::size_t> at;
    at.reserve(lines.size());
    if (names) names->reserve(lines.size());
    // A line that begins with a caption free of ">" and then ">>" is a
    // record exactly when a ">" ends its name: the parse would find that
    // ">>" first.
    const bool plainCaption = caption.find('>') == npos;
    const std::size_t nameStart = caption.size() + 2;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string_view line = lines[i];
      if (!StartsRecordOf(line, caption)) continue;
      std::string_view name;
      if (plainCaption) {
        const std::size_t nameEnd = line.find('>', nameStart);
        if (nameEnd == npos) continue;
        name = line.substr(nameStart, nameEnd - nameStart);
      } else {
        const auto view = ParseRecordView(line);
        if (!view) continue;
        name = view->name;
      }
      at.push_back(i);
      if (names) names->push_back(name);
    }
    return at;
  }
  // The category lines above the divider that the column shows (a name,
  // and the first line of that name), in file order.
  std::vector<std::size_t> CategoryLines() const {
    std::vector<std::size_t> at;
    std::vector<std::string_view> seen;
    for (std::size_t i = 0; i < divider; ++i) {
      const auto name = CategoryOfLine(lines[i]);
      if (!name || name->empty() || std::find(seen.begin(), seen.end(), *name) != seen.end()) continue;
      seen.push_back(*name);
      at.push_back(i);
    }
    return at;
  }
  // The first record of the category whose key is the bookmark's.
  std::optional<std::size_t> Find(const std::vector<std::size_t>& records, const Record& bookmark) const {
    const std::string key = RecordKey(bookmark);
    for (const std::size_t i : records) {
      const auto view = ParseRecordView(lines[i]);
      if (view && IEquals(RecordKey(ToRecord(*view)), key)) return i;
    }
    return std::nullopt;
  }
  // The lines in their present order, made into the normal-form file, in
  // `out`; the lines from `first` to `last` are those that changed places.
  void Write(std::string& out, std::size_t first, std::size_t last) const {
    std::size_t size = 0;
    for (const auto line : lines) size += line.size();
    if (StayLines(first, last)) {
      // Written over the text's own bytes (the lines are in a text of their
      // own), which are as many when the file was in its normal form: no
      // allocation, and no append's checks a line.
      const std::size_t total = lines.empty() ? 0 : size + 2 * lines.size() + (brokenAtEnd_ ? 2 : 0);
      out.resize(total);
      // A large file's lines are copied in pieces on the pool's threads,
      // each into its own stretch of the text.
      WorkPool& pool = WorkPool::Shared();
      const std::size_t pieces = std::clamp<std::size_t>(lines.size() / kLinesToShare, 1, pool.Width());
      std::vector<std::size_t> firstLine(pieces + 1), offset(pieces + 1);
      for (std::size_t p = 0; p <= pieces; ++p) firstLine[p] = lines.size() * p / pieces;
      for (std::size_t p = 0, i = 0, bytes = 0; p <= pieces; ++p) {
        for (; i < firstLine[p]; ++i) bytes += lines[i].size() + 2;
        offset[p] = bytes;
      }
      const auto copy = [&](std::size_t p) { CopyLines(out.data() + offset[p], firstLine[p], firstLine[p + 1]); };
      if (pieces == 1) {
        copy(0);
      } else {
        pool.ForEach(pieces, [&](std::size_t p, std::string&) { copy(p); });
      }
      char* at = out.data() + offset[pieces];
      if (brokenAtEnd_ && !lines.empty()) {
        *at++ = '\r';
        *at++ = '\n';
      }
      return;
    }
    out.clear();
    out.reserve(size + 2 * lines.size() + 2);
    for (const auto line : lines) out.append(line);
    ToNormalForm(out, encoding_);
  }

  std::vector<std::string_view> lines;
  std::size_t divider = 0;  // the divider's line, or lines.size() when there is none

 private:
  // Whether the lines, with the stretch from `first` to `last` in a new
  // order, are still each a line of the normal form, so that re-breaking
  // their joined text would only put back the line ends between them.
  //
  // Each of the three passes breaks after its marker, is switched on or off
  // by its first occurrence, and skips an occurrence that overlaps one of
  // its own breaks (and the terminator pass one of the category pass's). A
  // line of the normal form holds no occurrence of a pass that is on but at
  // its end, and no marker can straddle a line end that follows a marker:
  // "?>>", ">>>>" and "Links-" end in characters that begin no other way
  // into one, but for a pass's own and the terminator after "?>>", which
  // the skips rule out. So lines that each end in a break keep their breaks
  // in any order, as long as the passes stay switched as they were. When
  // every line of the stretch is a record ending in the terminator and its
  // break, they do: the terminator pass is on, switched on again by the
  // first of them if nothing before did (with the others after it); and
  // the lines hold no marker of the other two passes that would switch
  // them, or the pass that found it would have broken inside the line.
  // (The text's first character is the one place the passes do not look at
  // alike, so the stretch starts after it.)
  bool StayLines(std::size_t first, std::size_t last) const {
    if (first == 0 || first >= last || last >= lines.size()) return false;
    for (std::size_t i = first; i <= last; ++i)
      if (!lines[i].ends_with(kTerminator)) return false;
    return true;
  }

  // Lines [from, to) each with its CR LF, from `at` on.
  void CopyLines(char* at, std::size_t from, std::size_t to) const {
    // After a sort the lines come from all over the text: their bytes are
    // asked for a few lines ahead, which the processor cannot guess.
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = from; i < to; ++i) {
      if (i + kAhead < to) {
        const std::string_view ahead = lines[i + kAhead];
        for (std::size_t b = 0; b < ahead.size(); b += 64) __builtin_prefetch(ahead.data() + b);
      }
      const std::string_view line = lines[i];
      std::memcpy(at, line.data(), line.size());
      at += line.size();
      *at++ = '\r';
      *at++ = '\n';
    }
  }

  FileEncoding encoding_;
  std::string joined_;
  bool brokenAtEnd_ = false;  // whether the last line ends in a break of its own
};

// The lines at `at` (in file order) given the order of `order` (indices
// into `at`). False when that is the order they have.
bool Reorder(NormalLines& file, const std::vector<std::size_t>& at, const std::vector<std::size_t>& order) {
  bool moved = false;
  std::vector<std::string_view> taken(at.size());
  for (std::size_t k = 0; k < at.size(); ++k) {
    taken[k] = file.lines[at[order[k]]];
    moved = moved || order[k] != k;
  }
  if (!moved) return false;
  for (std::size_t k = 0; k < at.size(); ++k) file.lines[at[k]] = taken[k];
  return true;
}

// The lines at `at` sorted by `names`, one for each of them.
bool SortLines(std::string& text, NormalLines& file, const std::vector<std::size_t>& at,
               const std::vector<std::string_view>& names, const NameCollator& collator) {
  if (!Reorder(file, at, collator.Order(names))) return false;
  file.Write(text, at.front(), at.back());
  return true;
}

bool Step(std::string& text, NormalLines& file, const std::vector<std::size_t>& at, std::size_t index, int step) {
  if (step != -1 && step != 1) return false;
  if (step < 0 ? index == 0 : index + 1 >= at.size()) return false;
  const std::size_t other = step < 0 ? index - 1 : index + 1;
  std::swap(file.lines[at[index]], file.lines[at[other]]);
  file.Write(text, std::min(at[index], at[other]), std::max(at[index], at[other]));
  return true;
}

}  // namespace

bool SortCategoryText(std::string& text, std::string_view caption, const NameCollator& collator,
                      FileEncoding encoding) {
  NormalLines file(text, encoding);
  std::vector<std::string_view> names;
  const std::vector<std::size_t> at = file.RecordsOf(caption, &names);
  return SortLines(text, file, at, names, collator);
}

bool SortCategoriesText(std::string& text, const NameCollator& collator, FileEncoding encoding) {
  NormalLines file(text, encoding);
  std::vector<std::size_t> at;
  std::vector<std::string_view> names;
  for (std::size_t i = 0; i < file.divider; ++i) {
    if (const auto name = CategoryOfLine(file.lines[i])) {
      at.push_back(i);
      names.push_back(*name);
    }
  }
  return SortLines(text, file, at, names, collator);
}

bool StepBookmarkText(std::string& text, std::string_view caption, const Record& bookmark, int step,
                      FileEncoding encoding) {
  NormalLines file(text, encoding);
  const std::vector<std::size_t> records = file.RecordsOf(caption);
  const auto line = file.Find(records, bookmark);
  if (!line) return false;
  const auto index = static_cast<std::size_t>(std::find(records.begin(), records.end(), *line) - records.begin());
  return Step(text, file, records, index, step);
}

bool PlaceBookmarkText(std::string& text, std::string_view caption, const Record& bookmark, const Record& anchor,
                       Place place, FileEncoding encoding) {
  NormalLines file(text, encoding);
  const std::vector<std::size_t> records = file.RecordsOf(caption);
  const auto from = file.Find(records, bookmark);
  const auto to = file.Find(records, anchor);
  if (!from || !to || *from == *to) return false;
  // Already there in the category's own order: the lines of other
  // categories between the two are no reason to move it.
  const auto indexOf = [&](std::size_t line) {
    return std::find(records.begin(), records.end(), line) - records.begin();
  };
  if (indexOf(*to) - indexOf(*from) == (place == Place::Before ? 1 : -1)) return false;
  // The line the moved one goes in front of, counted before it is taken out.
  const std::size_t target = place == Place::Before ? *to : *to + 1;
  const std::string_view moved = file.lines[*from];
  file.lines.erase(file.lines.begin() + static_cast<std::ptrdiff_t>(*from));
  const std::size_t at = target > *from ? target - 1 : target;
  file.lines.insert(file.lines.begin() + static_cast<std::ptrdiff_t>(at), moved);
  file.Write(text, std::min(*from, at), std::max(*from, at));
  return true;
}

bool StepCategoryText(std::string& text, std::string_view caption, int step, FileEncoding encoding) {
  NormalLines file(text, encoding);
  const std::vector<std::size_t> at = file.CategoryLines();
  for (std::size_t k = 0; k < at.size(); ++k)
    if (*CategoryOfLine(file.lines[at[k]]) == caption) return Step(text, file, at, k, step);
  return false;
}

BatchResult MoveBookmarkText(std::string& text, const Record& bookmark, const std::string& category, bool copy,
                             FileEncoding encoding) {
  Record pasted = bookmark;
  pasted.category = category;
  pasted.lastVisit.clear();
  const std::string key = RecordKey(bookmark);
  // A move of a bookmark that is gone would be a copy; nothing happens.
  if (!copy && !FindRecord(JoinedText(text), key)) return {};
  // As a cut pasted into its own category: its address is there only
  // because the source is, which the move removes.
  const DuplicateRule duplicates =
      !copy && IEquals(bookmark.category, category) ? DuplicateRule::Keep : DuplicateRule::Skip;
  BatchResult result = AddBookmarksToText(text, std::vector<Record>{pasted}, {BatchSource::Own, encoding, duplicates});
  if (!result.Written() || copy) return result;
  // The pasted record is at the end, so the first record of the key is the
  // one the bookmark was moved from.
  JoinLinesInPlace(text);
  if (const auto span = FindRecord(text, key)) text.erase(span->begin, span->end - span->begin);
  ToNormalForm(text, encoding);
  return result;
}

namespace {

template <class BookmarkOf>
BatchResult MoveInFile(const DataFile& file, BookmarkOf&& bookmarkOf, const std::string& category, bool copy) {
  BatchResult result;
  std::string written;
  // Under the file's lock, on the file as it is now: one read, one write.
  const UpdateStatus status = file.UpdateForAction(
      copy ? "Nothing was copied." : "Nothing was moved.",
      [&](std::string& text) {
        const std::optional<Record> bookmark = bookmarkOf(text);
        if (!bookmark) return false;
        result = MoveBookmarkText(text, *bookmark, category, copy, file.Encoding());
        return result.Written();
      },
      &written);
  if (status == UpdateStatus::ReadFailed) {
    result.status = BatchStatus::ReadFailed;
  } else if (status == UpdateStatus::WriteFailed) {
    result.status = BatchStatus::WriteFailed;
  } else if (status == UpdateStatus::Written) {
    result.text = std::move(written);
  }
  return result;
}

}  // namespace

BatchResult MoveBookmark(const DataFile& file, const Record& bookmark, const std::string& category, bool copy) {
  return MoveInFile(
      file, [&](std::string_view) { return std::optional<Record>(bookmark); }, category, copy);
}

BatchResult MoveShownBookmark(const DataFile& file, const std::string& rowCategory, const std::string& rowName,
                              const std::string& category, bool copy) {
  return MoveInFile(
      file, [&](std::string_view text) { return FindShownRecord(text, rowCategory, rowName); }, category, copy);
}

}  // namespace linkshelf
