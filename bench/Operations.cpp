// The user-visible operations at 1,000, 10,000 and 100,000 bookmarks, each
// against the floor: one plain read plus one atomic rewrite of the same file.
// Every case leaves the data file as it found it, either by undoing its
// change outside the timed part or by alternating two changes of the same
// size, so no case measures a file that grows while it runs.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Environment.h"
#include "RatioReporter.h"
#include "store/Arranging.h"
#include "store/BatchWriter.h"
#include "store/Deleting.h"
#include "store/FileIO.h"
#include "store/FileLock.h"
#include "store/FormatData.h"
#include "store/Readers.h"
#include "store/Text.h"

namespace linkshelf::bench {
namespace {

constexpr double kGoal = 3.0;
constexpr std::int64_t kSizes[] = {1000, 10000, 100000};

std::size_t Size(const benchmark::State& state) { return static_cast<std::size_t>(state.range(0)); }

// Ends a case that went wrong, with the reason in the report. Returns false
// so callers can write `if (!Check(...)) break;`.
bool Check(benchmark::State& state, bool ok, const Environment& env, const std::string& what) {
  if (ok && env.FirstMessage().empty()) return true;
  const std::string why = env.FirstMessage().empty() ? what : what + " (" + env.FirstMessage() + ")";
  state.SkipWithError(why.c_str());
  return false;
}

void Finish(benchmark::State& state, const Environment& env) {
  state.counters["file_bytes"] = static_cast<double>(env.collection.bytes.size());
  if (!state.error_occurred() && !env.Intact()) state.SkipWithError("the data file did not come back byte for byte");
}

// Same length as `text` but different in its last character, so that a
// rewrite with it keeps the file's size.
std::string Twin(std::string text, char a, char b) {
  text.back() = text.back() == a ? b : a;
  return text;
}

// The floor of a file an operation leaves, timed within its own loop: one
// plain read and atomic rewrite of it, in seconds (none when it failed).
std::optional<double> TimedRewrite(const std::filesystem::path& path) {
  const auto start = std::chrono::steady_clock::now();
  const ReadResult read = ReadWholeFile(path);
  if (!WriteFileAtomically(path, read.bytes).ok) return std::nullopt;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Floor(benchmark::State& state) {
  Environment env(Size(state));
  for (auto _ : state) {
    const auto path = *env.file.Path();
    const ReadResult read = ReadWholeFile(path);
    const FileResult written = WriteFileAtomically(path, read.bytes);
    if (!Check(state, read.status == ReadStatus::Ok && written.ok, env, "read or rewrite failed")) break;
  }
  Finish(state, env);
}

// The floor with the lock every read-change-write holds from its read to
// its rename: held to the floor itself, it shows what the lock adds to an
// add, an edit or a delete.
void LockedFloor(benchmark::State& state) {
  Environment env(Size(state));
  for (auto _ : state) {
    const auto path = *env.file.Path();
    const FileLock lock(path);
    const ReadResult read = ReadWholeFile(path);
    const FileResult written = WriteFileAtomically(path, read.bytes);
    if (!Check(state, lock.Held() && read.status == ReadStatus::Ok && written.ok, env, "lock, read or rewrite failed"))
      break;
  }
  Finish(state, env);
}

void LoadCategoryCase(benchmark::State& state) {
  Environment env(Size(state));
  for (auto _ : state) {
    // LoadCategory fills empty slots, as on a freshly opened window.
    CategoryBrowser browser(env.file, env.details);
    browser.LoadCategory();
    benchmark::DoNotOptimize(browser.CategoryCount);
    if (!Check(state,
               browser.CategoryCount == static_cast<int>(env.collection.categories.size()) &&
                   browser.Slot(1).caption == env.collection.categories.front(),
               env, "the category list did not load"))
      break;
  }
  Finish(state, env);
}

void OpenCategory(benchmark::State& state) {
  Environment env(Size(state));
  for (auto _ : state) {
    env.browser.Cat_Click(1);
    state.PauseTiming();
    if (!Check(state, env.browser.Slot(1).tag == "Y" && !env.browser.Row(1).caption.empty(), env,
               "the category did not open"))
      break;
    env.browser.Cat_Click(1);  // closes it again
    state.ResumeTiming();
  }
  Finish(state, env);
}

void LabelClick(benchmark::State& state) {
  Environment env(Size(state));
  const auto& target = env.target;
  for (auto _ : state) {
    const bool shown = env.details.ShowBookmark(target.caption, target.name);
    if (!Check(state, shown && env.details.txtAddress.caption == target.address, env, "the bookmark was not shown"))
      break;
  }
  Finish(state, env);
}

// The name typed over and the box left, alternating between the real name
// and a twin of the same length.
void InPlaceEdit(benchmark::State& state) {
  Environment env(Size(state));
  const auto& target = env.target;
  const std::string names[2] = {target.name, Twin(target.name, '#', '%')};
  std::size_t edits = 0;
  if (!Check(state, env.details.ShowBookmark(target.caption, target.name), env, "the bookmark was not shown")) return;
  for (auto _ : state) {
    env.details.txtName_GotFocus();
    env.details.txtName.caption = names[++edits % 2];
    if (!Check(state, env.details.txtName_LostFocus() == EditOutcome::Written, env, "the edit was not written")) break;
  }
  if (edits % 2) {
    env.details.txtName_GotFocus();
    env.details.txtName.caption = names[0];
    env.details.txtName_LostFocus();
  }
  Finish(state, env);
}

// "Go!" with the clock alternating between the record's last visit and a
// date of the same length, so every visit really changes the record.
void Go(benchmark::State& state) {
  Environment env(Size(state));
  const auto& target = env.target;
  const std::string dates[2] = {target.lstVisit, Twin(target.lstVisit, '1', '2')};
  std::size_t visits = 0;
  if (!Check(state, env.details.ShowBookmark(target.caption, target.name), env, "the bookmark was not shown")) return;
  for (auto _ : state) {
    env.clock.date = dates[++visits % 2];
    if (!Check(state, env.details.btnGo_Click() == EditOutcome::Written && env.shell.last == target.address, env,
               "the visit was not recorded"))
      break;
  }
  if (visits % 2) {
    env.clock.date = dates[0];
    env.details.btnGo_Click();
  }
  Finish(state, env);
}

// One add through the Add dialog: load it, fill it, press Add; the real
// rebuild of the column follows.
void Add(benchmark::State& state, bool newCategory, SettingsStore store = SettingsStore::Memory) {
  Environment env(Size(state), store);
  const std::string category = newCategory ? "Benchmark Additions" : env.target.caption;
  const auto before = env.collection.bytes.size();
  for (auto _ : state) {
    env.addDialog.EnsureLoaded();
    env.addDialog.cmbCategory.caption = category;
    env.addDialog.txtName.caption = "Harbour Timetables";
    env.addDialog.txtAddress.caption = "https://www.harbourtimetables.org/ferries/summer.html";
    env.addDialog.txtDescription.caption = "Ferry times for the summer season";
    env.addDialog.txtAdditionDate.caption = env.clock.date;
    const bool written = env.addDialog.btnAdd_Click();
    state.PauseTiming();
    std::error_code ec;
    const bool grew = std::filesystem::file_size(env.path, ec) > before;
    const bool shown = !newCategory || env.browser.Slot(1).caption == category;
    if (!Check(state, written && grew && shown, env, "the bookmark was not added")) break;
    if (!Check(state, env.Restore(), env, "the data file could not be put back")) break;
    state.ResumeTiming();
  }
  Finish(state, env);
}

void AddToExisting(benchmark::State& state) { Add(state, false); }
void AddToNew(benchmark::State& state) { Add(state, true); }
void AddWithIniSettings(benchmark::State& state) { Add(state, false, SettingsStore::IniFile); }

// 1,000 bookmarks the way an import adds them: one batch, then one rebuild
// of the column. Half go to existing categories (in other letter cases
// too), half to 100 new ones, interleaved. The file grows by about 150 kB,
// so the case is held to the floor of the file it leaves, measured after
// each run.
std::vector<Record> ImportBatch(const Collection& collection) {
  std::vector<Record> batch;
  const auto& categories = collection.categories;
  for (std::size_t i = 0; i < 1000; ++i) {
    Record r;
    if (i % 2 == 0) {
      r.category = categories[(i / 2) % categories.size()];
      if (i % 4 == 0) r.category = LowerAscii(r.category);
    } else {
      r.category = "Imported " + std::to_string(i % 100);
    }
    r.name = "Imported bookmark " + std::to_string(i);
    r.address = "https://www.example.org/imported/" + std::to_string(i) + "/index.html";
    r.description = "Brought in from another browser";
    r.addDate = "12/24/98";
    batch.push_back(std::move(r));
  }
  return batch;
}

void BatchAdd(benchmark::State& state) {
  Environment env(Size(state));
  const std::vector<Record> batch = ImportBatch(env.collection);
  double floorSeconds = 0;
  for (auto _ : state) {
    const BatchResult result = AddBookmarks(env.file, batch);
    // As File > Import and Merge rebuild it: from the text the batch wrote.
    env.browser.ResetCategoriesFrom(result.text);
    state.PauseTiming();
    if (!Check(state, result.Written() && result.added == batch.size(), env, "the batch was not added")) break;
    // The floor of the resulting file: one plain read and atomic rewrite of
    // it, timed as the batch is, once per run, so that both are averaged
    // alike (the best of several would set a lucky sync against an
    // ordinary one).
    const std::optional<double> took = TimedRewrite(env.path);
    if (!Check(state, took.has_value(), env, "the floor's rewrite failed")) break;
    floorSeconds += *took;
    if (!Check(state, env.Restore(), env, "the data file could not be put back")) break;
    state.ResumeTiming();
  }
  if (state.iterations() > 0)
    state.counters["own_floor_ms"] = floorSeconds * 1e3 / static_cast<double>(state.iterations());
  Finish(state, env);
}

// Options > "Sort Category" of a category that holds every bookmark of the
// file (10,000 at 10,000), names in the order they were added; put back
// unsorted before each run. Held to the floor of that file. With `first`,
// every tenth name begins with that letter: an accented one ("\xC3\x89"),
// which the collator's own keys weigh, or a Greek one, which sends every
// name through ICU.
void SortCategory(benchmark::State& state, const char* first) {
  Environment env(Size(state));
  std::string unsorted = "All?>>\r\nLinks-\r\n";
  std::size_t n = 0;
  for (GeneratedRecord record : env.collection.records) {
    record.category = "All";
    if (*first && n++ % 10 == 0) record.name = first + record.name;
    unsorted += RecordLine(record) + "\r\n";
  }
  unsorted += "\r\n";
  const NameCollator collator;
  double floorSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!Check(state, WriteFileAtomically(env.path, unsorted).ok, env, "the unsorted file could not be written")) break;
    state.ResumeTiming();
    const ArrangeResult result = ArrangeFile(env.file, [&](std::string& text, FileEncoding encoding) {
      return SortCategoryText(text, "All", collator, encoding);
    });
    env.browser.ResetCategoriesFrom(result.text);
    state.PauseTiming();
    if (!Check(state, result.outcome == ArrangeOutcome::Changed, env, "the category was not sorted")) break;
    const std::optional<double> took = TimedRewrite(env.path);
    if (!Check(state, took.has_value(), env, "the floor's rewrite failed")) break;
    floorSeconds += *took;
    state.ResumeTiming();
  }
  if (state.iterations() > 0)
    state.counters["own_floor_ms"] = floorSeconds * 1e3 / static_cast<double>(state.iterations());
  if (!env.Restore()) state.SkipWithError("the data file could not be put back");
  Finish(state, env);
}

void SortPlainCategory(benchmark::State& state) { SortCategory(state, ""); }
void SortAccentedCategory(benchmark::State& state) { SortCategory(state, "\xC3\x89"); }
void SortGreekCategory(benchmark::State& state) { SortCategory(state, "\xCE\xA9"); }

void Delete(benchmark::State& state) {
  Environment env(Size(state));
  const auto& t = env.target;
  for (auto _ : state) {
    const DeleteOutcome outcome = DelBookmark(env.file, t.caption, t.name, t.address, t.description);
    state.PauseTiming();
    if (!Check(state, outcome == DeleteOutcome::Deleted, env, "the bookmark was not deleted")) break;
    if (!Check(state, env.Restore(), env, "the data file could not be put back")) break;
    state.ResumeTiming();
  }
  Finish(state, env);
}

void Normalise(benchmark::State& state) {
  Environment env(Size(state));
  for (auto _ : state)
    if (!Check(state, FormatData(env.file), env, "normalising failed")) break;
  Finish(state, env);
}

// One step of the category list with no category open: the thumb moves by
// one and the slots show the next (or the previous) category. The opposite
// step, outside the timed part, brings the column back.
void Scroll(benchmark::State& state, bool down) {
  Environment env(Size(state));
  const auto& categories = env.collection.categories;
  if (down)
    env.browser.SetScrollValue(0);
  else
    env.browser.SetScrollValue(1);
  const std::string& after = down ? categories[1] : categories[0];
  for (auto _ : state) {
    env.browser.SetScrollValue(down ? 1 : 0);
    state.PauseTiming();
    if (!Check(state, env.browser.Slot(1).caption == after, env, "the list did not move by one category")) break;
    env.browser.SetScrollValue(down ? 0 : 1);
    state.ResumeTiming();
  }
  Finish(state, env);
}

void ScrollDown(benchmark::State& state) { Scroll(state, true); }
void ScrollUp(benchmark::State& state) { Scroll(state, false); }

// The pieces the operations are made of, timed alone so the ratios above
// can be read: which part of an operation costs what.
void ReadPart(benchmark::State& state) {
  Environment env(Size(state));
  for (auto _ : state) benchmark::DoNotOptimize(ReadWholeFile(env.path));
  Finish(state, env);
}

void WritePart(benchmark::State& state) {
  Environment env(Size(state));
  for (auto _ : state)
    if (!Check(state, WriteFileAtomically(env.path, env.collection.bytes).ok, env, "the rewrite failed")) break;
  Finish(state, env);
}

void LockPart(benchmark::State& state) {
  Environment env(Size(state));
  for (auto _ : state) {
    const FileLock lock(env.path);
    if (!Check(state, lock.Held(), env, "the lock was not taken")) break;
  }
  Finish(state, env);
}

void JoinedTextPart(benchmark::State& state) {
  Environment env(Size(state));
  for (auto _ : state) benchmark::DoNotOptimize(JoinedText(env.collection.bytes));
  Finish(state, env);
}

void FindRecordPart(benchmark::State& state) {
  Environment env(Size(state));
  const std::string joined = JoinedText(env.collection.bytes);
  const auto& t = env.target;
  const std::string key = RecordKey(Record{t.category, t.name, t.address, t.description, {}, {}});
  for (auto _ : state) {
    const auto span = FindRecord(joined, key);
    if (!Check(state, span.has_value(), env, "the record was not found")) break;
    benchmark::DoNotOptimize(span->begin);
  }
  Finish(state, env);
}

// A whole collection as one import into a new file, in memory: with the
// duplicate rule, and without it (its floor), so the ratio is what the
// check of every address against its category costs.
template <DuplicateRule Rule>
void ImportBatchPart(benchmark::State& state) {
  Environment env(Size(state));
  const std::vector<RecordView> batch = RecordViewsAfterDivider(env.collection.bytes);
  const BatchRules rules{BatchSource::Outside, FileEncoding::Utf8, Rule};
  for (auto _ : state) {
    std::string bytes = "-Links-\r\n";
    const BatchResult result = AddBookmarksToText(bytes, batch, rules);
    if (!Check(state, result.Written(), env, "nothing was added")) break;
    benchmark::DoNotOptimize(bytes.data());
  }
  Finish(state, env);
}

void RebreakPart(benchmark::State& state) {
  Environment env(Size(state));
  const std::string joined = JoinedText(env.collection.bytes);
  for (auto _ : state) benchmark::DoNotOptimize(Rebreak(joined));
  Finish(state, env);
}

// The sort of SortCategory alone, on the text in memory: what the sort
// itself costs, without the file's read and write.
void SortCategoryTextPart(benchmark::State& state) {
  Environment env(Size(state));
  std::string unsorted = "All?>>\r\nLinks-\r\n";
  for (GeneratedRecord record : env.collection.records) {
    record.category = "All";
    unsorted += RecordLine(record) + "\r\n";
  }
  unsorted += "\r\n";
  const NameCollator collator;
  std::string text;
  for (auto _ : state) {
    state.PauseTiming();
    text = unsorted;
    state.ResumeTiming();
    benchmark::DoNotOptimize(SortCategoryText(text, "All", collator, FileEncoding::Utf8));
  }
  Finish(state, env);
}

constexpr RatioCase kCases[] = {
    {"Floor", Floor, "floor: ReadWholeFile + WriteFileAtomically"},
    {"LockedFloor", LockedFloor, "the floor under the data file's lock (FileLock + the floor)"},
    {"LoadCategory", LoadCategoryCase, "LoadCategory"},
    {"Cat_Click", OpenCategory, "open a category (Cat_Click, slot 1)"},
    {"ShowBookmark", LabelClick, "label click (ShowBookmark)"},
    {"InPlaceEdit", InPlaceEdit, "in-place edit (txtName_GotFocus + txtName_LostFocus)"},
    {"btnGo_Click", Go, "Go! (btnGo_Click, shell faked)"},
    {"AddToExisting", AddToExisting, "add to an existing category (btnAdd_Click)"},
    {"AddToNew", AddToNew, "add to a new category (btnAdd_Click)"},
    {"AddWithIniSettings", AddWithIniSettings, "add to an existing category, settings in the INI file"},
    {.name = "BatchAdd",
     .run = BatchAdd,
     .label = "batch of 1,000 bookmarks, half new categories (floor: the resulting file)",
     .goal = 2.0},
    {"DelBookmark", Delete, "DelBookmark"},
    {.name = "SortCategory",
     .run = SortPlainCategory,
     .label = "Sort Category of a category of every bookmark (floor: that file)",
     .goal = 2.0},
    {.name = "SortCategoryAccented",
     .run = SortAccentedCategory,
     .label = "the same, every tenth name accented (floor: that file)",
     .goal = 2.0},
    {.name = "SortCategoryGreek",
     .run = SortGreekCategory,
     .label = "the same, every tenth name Greek, weighed by ICU (floor: that file)",
     .goal = 2.0},
    {"FormatData", Normalise, "FormatData"},
    {"ScrollDown", ScrollDown, "one scroll step down (SetScrollValue)"},
    {"ScrollUp", ScrollUp, "one scroll step up (SetScrollValue)"},
    {"Part_ReadWholeFile", ReadPart, "part: ReadWholeFile", true},
    {"Part_WriteFileAtomically", WritePart, "part: WriteFileAtomically", true},
    {"Part_FileLock", LockPart, "part: FileLock taken and let go", true},
    {"Part_JoinedText", JoinedTextPart, "part: JoinedText (in memory)", true},
    {"Part_FindRecord", FindRecordPart, "part: FindRecord of the middle record (in memory)", true},
    {"Part_Rebreak", RebreakPart, "part: Rebreak of the joined text (in memory)", true},
    {"Part_SortCategoryText", SortCategoryTextPart,
     "part: SortCategoryText of a category of every bookmark (in memory)", true},
    {"Part_ImportKeepingDuplicates", ImportBatchPart<DuplicateRule::Keep>,
     "part: the collection as one batch into a new file, duplicates kept (in memory)", true},
    // Skipping duplicates may add a fifth to the batch it checks.
    {.name = "ImportSkippingDuplicates",
     .run = ImportBatchPart<DuplicateRule::Skip>,
     .label = "the same batch skipping duplicates (floor: the same, kept)",
     .floor = "Part_ImportKeepingDuplicates",
     .goal = 1.2},
    {"Growth_Floor", Floor, "floor: ReadWholeFile + WriteFileAtomically", false, "", false, true},
    {"Growth_Cat_Click", OpenCategory, "open a category (Cat_Click, slot 1)", false, "", false, true},
    {"Growth_AddToExisting", AddToExisting, "add to an existing category (btnAdd_Click)", false, "", false, true},
    {"Growth_DelBookmark", Delete, "DelBookmark", false, "", false, true},
    {"Growth_Part_ReadWholeFile", ReadPart, "part: ReadWholeFile", true, "", false, true},
};

}  // namespace
}  // namespace linkshelf::bench

int main(int argc, char** argv) {
  using namespace linkshelf::bench;
  return RunCases(argc, argv, kCases, kSizes, kGoal, "the floor");
}
