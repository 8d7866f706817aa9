#include "store/BatchWriter.h"

#include <unordered_set>

#include "store/FormatData.h"
#include "store/Text.h"

namespace linkshelf {

namespace {

using CategorySet = std::unordered_set<std::string>;

// The categories that have a line of their own in `bytes`, case-folded: what
// "the category exists" means to the add rule (a line equal to the
// category and "?>>", ignoring letter case).
void CollectCategoryLines(std::string_view bytes, CategorySet& set, std::size_t skipLines = 0) {
  ForEachLine(bytes, [&](std::string_view line) {
    if (skipLines > 0) {
      --skipLines;
      return;
    }
    if (line.size() >= kCategoryMark.size() && line.substr(line.size() - kCategoryMark.size()) == kCategoryMark)
      set.insert(LowerAscii(line.substr(0, line.size() - kCategoryMark.size())));
  });
}

bool EndsWithLineEnd(std::string_view bytes) {
  return !bytes.empty() && (bytes.back() == '\r' || bytes.ends_with(kCrLf));
}

// An existing category: the record goes at the end, on a line of its own.
void AppendRecord(std::string& bytes, const Record& record) {
  if (!bytes.empty() && !EndsWithLineEnd(bytes)) bytes += kCrLf;
  AppendRecordLine(bytes, record);
  bytes += kCrLf;
}

// A new category, on the whole file: the category line goes in front of all
// others, after whatever stood before an empty-file line ("-Links-"), then
// the rest re-broken with the divider among it, then the record. A zero-byte
// (or blank) file reads like a new file's "-Links-", so the records still
// follow a divider.
void AddToNewCategory(std::string& bytes, const Record& record) {
  JoinLinesInPlace(bytes);
  if (bytes.empty()) bytes = kEmptyFileLine;
  const std::size_t at = IFind(bytes, kEmptyFileLine);
  const std::size_t headEnd = (at != npos && at > 0) ? at : 0;
  // From the empty-file line only its leading "-" is dropped, which turns it
  // into the divider.
  const std::size_t tailStart = at == npos ? 0 : at + 1;
  RebreakInPlace(bytes, tailStart);
  std::string categoryLine(kCrLf);
  categoryLine += record.category;
  categoryLine += kCategoryMark;
  categoryLine += kCrLf;
  bytes.replace(headEnd, tailStart - headEnd, categoryLine);
  bytes += kCrLf;
  bytes += kCrLf;
  bytes += kCrLf;
  AppendRecordLine(bytes, record);
  bytes += kCrLf;
  bytes += kCrLf;
}

// After a file's first new category, every further new category's add
// works on text of one shape: the joined text J begins with a category line
// and ends with a record, and holds no "-Links-". Such an add leaves
//   CR LF, c "?>>", CR LF, Rebreak(J), three CR LF, record, two CR LF
// whose joined text is c "?>>" + J + record; an existing category's add
// leaves J + record. So the file after any number of them needs only the
// joined text before the last new category, kept here as its parts, and one
// re-break at the end.
//
// Which categories have a line also follows from J alone: the lines of a
// re-break of J, then those of a re-break of J behind a category line (which
// settles the "?>>" pass the same way any prefix does), plus the new
// categories themselves. Records appended at the end add no category line.
class LaterAdds {
 public:
  LaterAdds(std::string joined, CategorySet afterFirst)
      : joined_(std::move(joined)), afterFirst_(std::move(afterFirst)) {}

  bool Exists(const std::string& folded) {
    switch (newCategories_.size()) {
      case 0: return afterFirst_.count(folded) > 0;
      case 1: return Lines(behindNothing_, false).count(folded) > 0 || added_.count(folded) > 0;
      default: return Lines(behindCategory_, true).count(folded) > 0 || added_.count(folded) > 0;
    }
  }

  void Add(const Record& record, bool newCategory) {
    if (newCategory) {
      newCategories_.push_back(records_.size());
      added_.insert(LowerAscii(record.category));
    }
    records_.push_back(&record);
  }

  // `firstBytes`: the file as the first new category left it.
  std::string Finish(std::string firstBytes) const {
    if (newCategories_.empty()) {
      for (const Record* record : records_) AppendRecord(firstBytes, *record);
      return firstBytes;
    }
    const std::size_t last = newCategories_.back();
    std::string joined;
    std::size_t size = joined_.size();
    for (const Record* record : records_)
      size +=
          record->category.size() * 2 + record->name.size() + record->address.size() + record->description.size() + 32;
    joined.reserve(size);
    for (std::size_t k = newCategories_.size() - 1; k-- > 0;) {
      joined += records_[newCategories_[k]]->category;
      joined += kCategoryMark;
    }
    joined += joined_;
    for (std::size_t i = 0; i < last; ++i) AppendRecordLine(joined, *records_[i]);
    std::string out(kCrLf);
    out.reserve(joined.size() + joined.size() / 16 + 64);
    out += records_[last]->category;
    out += kCategoryMark;
    out += kCrLf;
    AppendRebroken(out, joined);
    out += kCrLf;
    out += kCrLf;
    out += kCrLf;
    AppendRecordLine(out, *records_[last]);
    out += kCrLf;
    out += kCrLf;
    for (std::size_t i = last + 1; i < records_.size(); ++i) AppendRecord(out, *records_[i]);
    return out;
  }

 private:
  struct Computed {
    bool done = false;
    CategorySet set;
  };
  const CategorySet& Lines(Computed& c, bool behindCategory) {
    if (c.done) return c.set;
    c.done = true;
    if (behindCategory) {
      CollectCategoryLines(Rebreak("x" + std::string(kCategoryMark) + joined_), c.set, 1);
    } else {
      CollectCategoryLines(Rebreak(joined_), c.set);
    }
    return c.set;
  }

  std::string joined_;
  CategorySet afterFirst_;
  Computed behindNothing_, behindCategory_;
  CategorySet added_;
  std::vector<std::size_t> newCategories_;  // indexes into records_
  std::vector<const Record*> records_;
};

}  // namespace

BatchResult AddBookmarksToText(std::string& bytes, const std::vector<Record>& bookmarks) {
  std::vector<Record> copy = bookmarks;
  return AddBookmarksToText(bytes, std::move(copy));
}

BatchResult AddBookmarksToText(std::string& bytes, std::vector<Record>&& bookmarks) {
  BatchResult result;
  result.outcomes.reserve(bookmarks.size());
  std::vector<Record> accepted;
  accepted.reserve(bookmarks.size());
  for (Record& record : bookmarks) {
    FlattenRecord(record);
    if (auto refusal = RecordRefusal(record)) {
      result.outcomes.push_back({AddStatus::Refused, std::move(*refusal)});
    } else if (IsIncomplete(record)) {
      result.outcomes.push_back({AddStatus::Skipped, {}});
    } else {
      result.outcomes.push_back({AddStatus::Added, {}});
      accepted.push_back(std::move(record));
    }
  }
  result.added = accepted.size();
  if (accepted.empty()) return result;
  result.status = BatchStatus::Written;

  CategorySet categories;
  CollectCategoryLines(bytes, categories);
  std::size_t i = 0;
  // Until the first new category the file only grows at its end.
  for (; i < accepted.size(); ++i) {
    const Record& record = accepted[i];
    if (!categories.count(LowerAscii(record.category))) break;
    AppendRecord(bytes, record);
  }
  if (i == accepted.size()) return result;
  AddToNewCategory(bytes, accepted[i++]);
  if (i == accepted.size()) return result;

  std::string joined = JoinedText(bytes);
  categories.clear();
  CollectCategoryLines(bytes, categories);
  if (IContains(joined, kEmptyFileLine)) {
    // A text of another shape (an empty-file line left inside it): each add
    // is made on the whole text, as it would be on its own.
    for (; i < accepted.size(); ++i) {
      const Record& record = accepted[i];
      if (categories.count(LowerAscii(record.category))) {
        AppendRecord(bytes, record);
      } else {
        AddToNewCategory(bytes, record);
        categories.clear();
        CollectCategoryLines(bytes, categories);
      }
    }
    return result;
  }
  LaterAdds later(std::move(joined), std::move(categories));
  for (; i < accepted.size(); ++i) {
    const Record& record = accepted[i];
    later.Add(record, !later.Exists(LowerAscii(record.category)));
  }
  bytes = later.Finish(std::move(bytes));
  return result;
}

BatchResult AddBookmarks(const DataFile& file, const std::vector<Record>& bookmarks) {
  ReadResult read = file.Read();
  if (read.status == ReadStatus::Failed) {
    // Never rebuild a file from nothing because it could not be read.
    BatchResult result = AddBookmarksToText(read.bytes, bookmarks);
    if (result.added > 0) {
      file.ReportReadFailure(read.error, "Nothing was added.");
      result.status = BatchStatus::ReadFailed;
    }
    return result;
  }
  BatchResult result = AddBookmarksToText(read.bytes, bookmarks);
  if (result.Written() && !file.Rewrite(read.bytes)) result.status = BatchStatus::WriteFailed;
  return result;
}

}  // namespace linkshelf
