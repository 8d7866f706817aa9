/*
 * Collects benchmark times by case name and size and turns them into Markdown tables that set
 * operations against a floor and, where named, a physical limit. RunCases registers the cases,
 * builds their labels and hands over to RunAndPrint, which initialises Google Benchmark, runs the
 * cases and prints. During the run the library calls ReportRuns, which fills results_; the table
 * methods only read that map, so they belong after the run. PrintTable counts the misses that
 * PrintVerdict then reports.
 */
#include "RatioReporter.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/linux/HeapSettings.h"

namespace linkshelf::bench {

RatioReporter::RatioReporter(std::string floorName, std::vector<Label> labels)
    : benchmark::ConsoleReporter(OO_Tabular), floorName_(std::move(floorName)), labels_(std::move(labels)) {}

// Called by the library as runs finish, with single repetitions and aggregates such as mean and
// median mixed. Each run is printed as usual, then filed under its function name and size.
void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  benchmark::ConsoleReporter::ReportRuns(runs);
  for (const auto& run : runs) {
    std::int64_t size = 0;
    try {
      size = std::stoll(run.run_name.args);
    } catch (const std::exception&) {
      continue;  // not one of the sized cases
    }
    // The inner map is ordered by size, so table rows come out from smallest to largest;
    // PrintGrowthTable relies on that for its base.
    Result& result = results_[run.run_name.function_name][size];
    largest_ = std::max(largest_, size);
    // The adjusted time is in the run's own unit. Dividing by the unit's multiplier gives seconds,
    // then 1e3 gives milliseconds: 2500 in microseconds is 2500 / 1e6 * 1e3 = 2.5 ms.
    const double ms = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
    // Single repetitions are kept beside the median because the spread needs the fastest and
    // slowest of them. Aggregates and failed runs stay out.
    if (run.run_type == Run::RT_Iteration && !run.error_occurred) result.repetitions.push_back(ms);
    const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    // With repetitions the median stands for the case; single runs otherwise.
    if (run.run_type == Run::RT_Aggregate && !median) continue;
    // Once a median is stored, a later single run cannot replace it. Until then each single run
    // overwrites the one before.
    if (result.aggregate && !median) continue;
    result.aggregate = median;
    result.error = run.error_occurred ? (run.error_message.empty() ? "failed" : run.error_message) : "";
    result.milliseconds = ms;
    if (auto bytes = run.counters.find("file_bytes"); bytes != run.counters.end()) result.fileBytes = bytes->second;
    if (auto own = run.counters.find("own_floor_ms"); own != run.counters.end()) result.ownFloor = own->second;
  }
}

namespace {

// Fewer decimals as the time grows, to keep about three significant digits: 123.4 gives "123 ms",
// 12.34 gives "12.3 ms", 1.234 gives "1.23 ms" and 0.1234 gives "0.123 ms".
std::string Milliseconds(double ms) {
  char buffer[32];
  if (ms >= 100)
    std::snprintf(buffer, sizeof buffer, "%.0f ms", ms);
  else if (ms >= 10)
    std::snprintf(buffer, sizeof buffer, "%.1f ms", ms);
  else if (ms >= 1)
    std::snprintf(buffer, sizeof buffer, "%.2f ms", ms);
  else
    std::snprintf(buffer, sizeof buffer, "%.3f ms", ms);
  return buffer;
}

std::string Thousands(std::int64_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in wherever the digits left are a multiple of three, except at the start:
    // 1234567 gets one with 6 and one with 3 digits left, giving 1,234,567.
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

}  // namespace

std::string RatioReporter::SpreadOf(const Result& result) {
  // One repetition has no spread, and the time is the divisor below, so it must be above zero.
  if (result.repetitions.size() < 2 || result.milliseconds <= 0) return "-";
  const auto [low, high] = std::minmax_element(result.repetitions.begin(), result.repetitions.end());
  char text[32];
  // Repetitions from 9 to 12 ms around a median of 10 ms give (12 - 9) / 10 * 100 = 30 %.
  std::snprintf(text, sizeof text, "%.0f %%", (*high - *low) / result.milliseconds * 100);
  return text;
}

std::string RatioReporter::Spread() const {
  std::vector<double> spreads;
  std::size_t most = 0;
  std::string worst;
  for (const auto& [name, sizes] : results_)
    for (const auto& [size, result] : sizes) {
      // Unlike SpreadOf, this also leaves out cases in error, so they do not colour the summary.
      if (result.repetitions.size() < 2 || result.milliseconds <= 0 || !result.error.empty()) continue;
      most = std::max(most, result.repetitions.size());
      const auto [low, high] = std::minmax_element(result.repetitions.begin(), result.repetitions.end());
      spreads.push_back((*high - *low) / result.milliseconds * 100);
      // The new value is already in the list, so it equals the maximum exactly when it is the
      // largest so far. On a tie the later case is named.
      if (spreads.back() >= *std::max_element(spreads.begin(), spreads.end())) worst = name + " at " + Thousands(size);
    }
  if (spreads.empty()) return "Each case ran once: no spread to show.";
  std::sort(spreads.begin(), spreads.end());
  char text[160];
  std::snprintf(text, sizeof text,
                "Spread of the repetitions ((slowest - fastest) / median, %zu repetitions): median %.0f %%, "
                "largest %.0f %% (",
                most, spreads[spreads.size() / 2], spreads.back());
  // The format ends in an open bracket; the worst case's name is added here, outside the fixed
  // buffer, because its length is not bounded.
  return text + worst + ").";
}

// Writes one row per label and size, in label order, and returns the misses. A label without
// results, as when the command line filtered its case out, gives no row and no miss.
int RatioReporter::PrintTable(std::ostream& out, double goal) const {
  int misses = 0;
  bool anyLimit = false;
  for (const auto& label : labels_) anyLimit = anyLimit || !label.limit.empty();
  // Gives 0 for a case that is absent, was not run at this size or failed. Callers take 0 as
  // "nothing to compare with", which also keeps them from dividing by it.
  const auto timeOf = [&](const std::string& name, std::int64_t size) -> double {
    const auto cases = results_.find(name);
    if (cases == results_.end()) return 0;
    const auto it = cases->second.find(size);
    return it == cases->second.end() || !it->second.error.empty() ? 0 : it->second.milliseconds;
  };
  char ratioText[32];
  out << "\n| operation | bookmarks | time | spread | ratio to floor |"
      << (anyLimit ? " ratio to physical limit |" : "") << "\n|---|---:|---:|---:|---:|" << (anyLimit ? "---:|" : "")
      << "\n";
  for (const auto& label : labels_) {
    const auto cases = results_.find(label.name);
    if (cases == results_.end() || label.growth) continue;
    const auto own = floors_.find(label.name);
    // A floor set with SetFloor wins over the reporter's own, as a label's goal wins over the
    // program's on the next line.
    const std::string& floorName = own == floors_.end() ? floorName_ : own->second;
    const double caseGoal = label.goal > 0 ? label.goal : goal;
    for (const auto& [size, result] : cases->second) {
      out << "| " << label.text << " | " << Thousands(size) << " | ";
      if (!result.error.empty()) {
        out << "error: " << result.error << " | - | - |" << (anyLimit ? " - |" : "") << "\n";
        // An operation that failed counts as a miss, so an error cannot pass as a case within its
        // goal.
        if (label.heldToGoal) ++misses;
        continue;
      }
      out << Milliseconds(result.milliseconds) << " | " << SpreadOf(result) << " | ";
      // A floor measured by the case itself comes before the floor case at the same size.
      const double floorMs = result.ownFloor > 0 ? result.ownFloor : timeOf(floorName, size);
      if (floorMs <= 0) {
        out << "no floor |";
      } else {
        const double ratio = result.milliseconds / floorMs;
        std::snprintf(ratioText, sizeof ratioText, "%.2f", ratio);
        out << ratioText;
        // The unrounded ratio is compared, so 3.004 against a goal of 3 shows as "3.00 (over 3x)".
        if (label.heldToGoal && ratio > caseGoal) {
          out << " (over " << caseGoal << "x)";
          ++misses;
        }
        out << " |";
      }
      if (anyLimit) {
        const double limitMs = label.limit.empty() ? 0 : timeOf(label.limit, size);
        if (limitMs <= 0) {
          out << " - |";
        } else {
          const double ratio = result.milliseconds / limitMs;
          std::snprintf(ratioText, sizeof ratioText, "%.2f", ratio);
          out << " " << ratioText;
          // This goal is judged apart from the floor's and regardless of heldToGoal; at other
          // sizes the ratio is shown without a verdict.
          if (label.limitGoal > 0 && size == largest_) {
            if (ratio > label.limitGoal) {
              out << " (over " << label.limitGoal << "x)";
              ++misses;
            } else {
              out << " (goal " << label.limitGoal << "x)";
            }
          }
          out << " |";
        }
      }
      out << "\n";
    }
  }
  if (const auto floor = results_.find(floorName_); floor != results_.end()) {
    out << "\nData files:";
    const char* separator = " ";
    for (const auto& [size, result] : floor->second) {
      // Only sizes for which the floor case reported a file_bytes counter are listed.
      if (result.fileBytes <= 0) continue;
      char megabytes[32];
      std::snprintf(megabytes, sizeof megabytes, "%.2f MB", result.fileBytes / 1e6);
      out << separator << Thousands(size) << " bookmarks = " << megabytes;
      separator = ", ";
    }
    out << ".\n";
  }
  out << "\n" << Spread() << "\n";
  return misses;
}

void RatioReporter::PrintGrowthTable(std::ostream& out) const {
  bool header = false;
  for (const auto& label : labels_) {
    const auto cases = results_.find(label.name);
    if (cases == results_.end() || !label.growth) continue;
    // The header waits for the first growth case with results, so a program without any prints no
    // empty table.
    if (!header) {
      out << "\n| operation | bookmarks | time | per bookmark | against the smallest |\n|---|---:|---:|---:|---:|\n";
      header = true;
    }
    double first = 0;
    for (const auto& [size, result] : cases->second) {
      out << "| " << label.text << " | " << Thousands(size) << " | ";
      if (!result.error.empty()) {
        out << "error: " << result.error << " | - | - |\n";
        continue;
      }
      const double nanoseconds = result.milliseconds * 1e6 / static_cast<double>(size);
      // The base is reset for each label and taken from the smallest size that succeeded. With 2
      // ms at 10,000 (200 ns each) and 30 ms at 100,000 (300 ns each), the second row shows 1.50;
      // a linear operation stays near 1.
      if (first <= 0) first = nanoseconds;
      char text[64];
      std::snprintf(text, sizeof text, "%.0f ns | %.2f", nanoseconds, nanoseconds / first);
      out << Milliseconds(result.milliseconds) << " | " << text << " |\n";
    }
  }
}

bool InitializeInterleaved(int argc, char** argv) {
  // The heap as the program sets it up, floors and operations alike.
  KeepWholeFileBuffersInTheHeap();
  // Floors and operations are timed in turns, each case's repetitions spread
  // in random order among the others', so a drift of the disk's latency
  // over the run falls on both alike; the median stands for each case.
  // Options given on the command line come later and win.
  static std::vector<char*> args;
  static std::string interleave = "--benchmark_enable_random_interleaving=true";
  static std::string repetitions = "--benchmark_repetitions=5";
  args.assign(argv, argv + argc);
  // The defaults go right behind the program's name, ahead of the caller's options, so argv must
  // hold at least that name.
  args.insert(args.begin() + 1, {interleave.data(), repetitions.data()});
  argc = static_cast<int>(args.size());
  // Initialize removes the options it knows and lowers argc to match; whatever is left after the
  // program's name is reported as unrecognised.
  benchmark::Initialize(&argc, args.data());
  return !benchmark::ReportUnrecognizedArguments(argc, args.data());
}

void PrintVerdict(const std::string& table, int misses, double goal, const char* floorWord) {
  std::ostringstream text;
  text << table
       << (misses ? std::to_string(misses) + " case(s) over their goal" : std::string("Every case within its goal"))
       << " (" << goal << "x " << floorWord << " unless the row says otherwise).\n";
  std::cout << text.str();
  // For bench/run-all.sh: the tables alone, without Google Benchmark's output.
  if (const char* file = std::getenv("LINKSHELF_TABLE_FILE"); file && *file)
    std::ofstream(file, std::ios::app) << text.str();
}

// Misses appear in the verdict but not in the exit code, which is 1 only for an unrecognised
// argument.
int RatioReporter::RunAndPrint(int argc, char** argv, double goal, const char* floorWord) {
  if (!InitializeInterleaved(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks(this);
  std::ostringstream table;
  const int misses = PrintTable(table, goal);
  PrintGrowthTable(table);
  PrintVerdict(table.str(), misses, goal, floorWord);
  benchmark::Shutdown();
  return 0;
}

// The first case serves as the default floor, so cases must not be empty. With largestOnly the
// last entry of sizes is used, so sizes must be in ascending order.
int RunCases(int argc, char** argv, std::span<const RatioCase> cases, std::span<const std::int64_t> sizes, double goal,
             const char* floorWord) {
  std::vector<RatioReporter::Label> labels;
  for (const RatioCase& c : cases) {
    auto* registered = benchmark::RegisterBenchmark(c.name, c.run);
    if (c.growth)
      for (const std::int64_t size : kGrowthSizes) registered->Arg(size);
    else if (c.largestOnly)
      registered->Arg(sizes.back());
    else
      for (const std::int64_t size : sizes) registered->Arg(size);
    // ReportRuns reads the real-time field, which holds the case's own reported time under manual
    // timing. Otherwise wall time is used, because CPU time would miss the waiting on the disk.
    if (c.manualTime)
      registered->UseManualTime();
    else
      registered->UseRealTime();
    registered->Unit(benchmark::kMillisecond);
    // The values are matched to Label's fields by position, so a change of order there must be
    // repeated here. A part becomes a label not held to the goal.
    labels.push_back({c.name, c.label, !c.part, c.goal, c.limit, c.limitGoal, c.growth});
  }
  RatioReporter reporter(cases.front().name, labels);
  for (const RatioCase& c : cases)
    if (*c.floor) reporter.SetFloor(c.name, c.floor);
  return reporter.RunAndPrint(argc, argv, goal, floorWord);
}

}  // namespace linkshelf::bench
