// Find Bookmark and the printed listing at 1,000, 10,000 and 100,000
// bookmarks, against one plain read of the same file: a search reads the
// file once and looks at it in memory, so one read is its floor, made in
// sequence through one buffer kept for the run (a search needs no buffer of
// the file's size; the program's ReadWholeFile is shown as a part). The goal
// holds for searches that find what a user looks for; listing every
// bookmark and building the printed listing are shown for their cost, which
// is the entries they make rather than the search.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "Environment.h"
#include "PhysicalLimit.h"
#include "RatioReporter.h"
#include "exchange/Find.h"
#include "exchange/PrintListing.h"
#include "forms/dialogs/frmFindBookmark.h"
#include "store/FileIO.h"
#include "store/Text.h"

namespace linkshelf::bench {
namespace {

constexpr double kGoal = 2.0;
constexpr std::int64_t kSizes[] = {1000, 10000, 100000};

std::size_t Size(const benchmark::State& state) { return static_cast<std::size_t>(state.range(0)); }

void Fail(benchmark::State& state, const std::string& why) { state.SkipWithError(why.c_str()); }

void Finish(benchmark::State& state, const Environment& env) {
  state.counters["file_bytes"] = static_cast<double>(env.collection.bytes.size());
  if (!state.error_occurred() && !env.FirstMessage().empty()) Fail(state, env.FirstMessage());
}

void Floor(benchmark::State& state) {
  Environment env(Size(state));
  for (auto _ : state)
    if (ReadSequentially(env.path) != static_cast<std::int64_t>(env.collection.bytes.size()))
      return Fail(state, "the read failed");
  Finish(state, env);
}

void ReadWholePart(benchmark::State& state) {
  Environment env(Size(state));
  for (auto _ : state) {
    const ReadResult read = ReadWholeFile(env.path);
    if (read.status != ReadStatus::Ok) return Fail(state, "the read failed");
    benchmark::DoNotOptimize(read.bytes.data());
  }
  Finish(state, env);
}

// The window's search as the user runs it: the settings and the file read
// afresh, every engine switched on, the list refilled.
void Search(benchmark::State& state, std::string text, std::size_t atLeast) {
  Environment env(Size(state));
  for (const auto& engine : kSearchEngines) env.memorySettings.Set(kSearchSection, engine.switchKey.key, "1");
  env.memorySettings.Set(kSearchSection, kUDEngineKey.key, "1");
  env.memorySettings.Set(kSearchSection, kUEngineKey.key, "https://find.example/?q=!SEARCH!&key=1");
  frmFindBookmark form(env.registry, env.file, env.dialogs, env.shell);
  form.Form_Load();
  form.txtSrchString.caption = text;
  for (auto _ : state) {
    form.cmdSearch_Click();
    if (form.entries.size() < atLeast + kSearchEngines.size() + 1) return Fail(state, "too few entries were listed");
  }
  state.counters["entries"] = static_cast<double>(form.entries.size());
  Finish(state, env);
}

// A bookmark's name: the handful of records that carry it.
void SearchName(benchmark::State& state) {
  Environment probe(Size(state));
  Search(state, probe.target.name, 1);
}

// A category's name, in small letters: some fifty records and more.
void SearchCategory(benchmark::State& state) {
  Environment probe(Size(state));
  std::string lower = probe.target.caption;
  for (char& c : lower) c = FoldAscii(c);
  Search(state, lower, 1);
}

void SearchNothing(benchmark::State& state) { Search(state, "no such text anywhere", 0); }

// ">" matches every record: the list holds every bookmark of the file.
void SearchEverything(benchmark::State& state) { Search(state, ">", Size(state)); }

// The search alone, on bytes already in memory.
void FindPart(benchmark::State& state) {
  Environment env(Size(state));
  for (auto _ : state) {
    const auto entries = FindBookmarks(env.collection.bytes, "no such text anywhere", {});
    if (!entries.empty()) return Fail(state, "something was found");
    benchmark::DoNotOptimize(entries.data());
  }
  Finish(state, env);
}

// Find as you type: the search a pause in the typing starts, off the
// window's thread (TypedSearch::Run): the file read in pieces and searched
// for every word. Held to one read of the file.
void Typed(benchmark::State& state, std::string text, std::size_t atLeast) {
  Environment env(Size(state));
  frmFindBookmark form(env.registry, env.file, env.dialogs, env.shell);
  form.Form_Load();
  form.txtSrchString.caption = text;
  form.txtSrchString_Change();
  const auto job = form.TypedSearchJob();
  std::size_t found = 0;
  for (auto _ : state) {
    const FileSearchResult result = job.Run();
    found = result.found.size();
    if (found < atLeast) return Fail(state, "too few entries were found");
    benchmark::DoNotOptimize(result.found.data());
  }
  state.counters["entries"] = static_cast<double>(found);
  Finish(state, env);
}

// A bookmark's name with its words the other way round and in capitals.
void TypedNameWords(benchmark::State& state) {
  Environment probe(Size(state));
  std::string name = probe.target.name;
  std::string words;
  for (std::size_t end = name.size(); end > 0;) {
    const std::size_t space = name.rfind(' ', end - 1);
    const std::size_t start = space == std::string::npos ? 0 : space + 1;
    if (!words.empty()) words += ' ';
    words += name.substr(start, end - start);
    end = space == std::string::npos ? 0 : space;
  }
  for (char& c : words) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  Typed(state, words, 1);
}

void TypedNothing(benchmark::State& state) { Typed(state, "no such words anywhere", 0); }

// Accented letters typed: "Ã©" folds to "e".
void TypedAccented(benchmark::State& state) { Typed(state, "caf\xC3\xA9 anywhere", 0); }

// What a keystroke costs the window's thread: the change, the job made,
// and the result of a search that listed every bookmark taken into the list.
void WindowThreadPerKeystroke(benchmark::State& state) {
  Environment env(Size(state));
  frmFindBookmark form(env.registry, env.file, env.dialogs, env.shell);
  form.Form_Load();
  form.txtSrchString.caption = ">";
  const FileSearchResult everything = form.TypedSearchJob().Run();
  for (auto _ : state) {
    state.PauseTiming();
    FileSearchResult result = everything;
    state.ResumeTiming();
    form.txtSrchString_Change();
    const auto job = form.TypedSearchJob();
    form.TypedSearchDone(job, std::move(result));
    if (form.entries.size() < Size(state)) return Fail(state, "the list was not filled");
  }
  Finish(state, env);
}

void Listing(benchmark::State& state) {
  Environment env(Size(state));
  for (auto _ : state) {
    const ReadResult read = ReadWholeFile(env.path);
    const auto listing = BuildListing(read.bytes);
    if (listing.size() != 1 + 9 * Size(state)) return Fail(state, "the listing is incomplete");
    benchmark::DoNotOptimize(listing.data());
  }
  Finish(state, env);
}

constexpr RatioCase kCases[] = {
    {"Floor", Floor, "floor: one read of the file in sequence"},
    {"SearchName", SearchName, "Find: a bookmark's name (cmdSearch_Click)"},
    {"SearchCategory", SearchCategory, "Find: a category in small letters (cmdSearch_Click)"},
    {"SearchNothing", SearchNothing, "Find: a text found nowhere (cmdSearch_Click)"},
    {"SearchEverything", SearchEverything, "Find: \">\", every bookmark listed (cmdSearch_Click)", true},
    {"TypedNameWords", TypedNameWords,
     "Find as you type: a name's words reversed, in capitals (off the window's thread)"},
    {"TypedNothing", TypedNothing, "Find as you type: four words found nowhere (off the window's thread)"},
    {"TypedAccented", TypedAccented, "Find as you type: an accented word (off the window's thread)"},
    {"WindowThread", WindowThreadPerKeystroke,
     "Find as you type: the window's thread per keystroke, every bookmark listed", true},
    {"Part_FindBookmarks", FindPart, "part: FindBookmarks of a text found nowhere (in memory)", true},
    {"Listing", Listing, "print listing: read + BuildListing", true},
    {"Part_ReadWholeFile", ReadWholePart, "part: ReadWholeFile", true},
    {"Growth_Floor", Floor, "floor: one read of the file in sequence", false, "", false, true},
    {"Growth_SearchName", SearchName, "Find: a bookmark's name (cmdSearch_Click)", false, "", false, true},
};

}  // namespace
}  // namespace linkshelf::bench

int main(int argc, char** argv) {
  using namespace linkshelf::bench;
  return RunCases(argc, argv, kCases, kSizes, kGoal, "the floor");
}
