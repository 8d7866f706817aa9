#include "RatioReporter.h"

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "platform/linux/HeapSettings.h"

namespace linkshelf::bench {

RatioReporter::RatioReporter(std::string floorName, std::vector<Label> labels)
    : benchmark::ConsoleReporter(OO_Tabular), floorName_(std::move(floorName)), labels_(std::move(labels)) {}

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  benchmark::ConsoleReporter::ReportRuns(runs);
  for (const auto& run : runs) {
    std::int64_t size = 0;
    try {
      size = std::stoll(run.run_name.args);
    } catch (const std::exception&) {
      continue;  // not one of the sized cases
    }
    Result& result = results_[run.run_name.function_name][size];
    const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    // With repetitions the median stands for the case; single runs otherwise.
    if (run.run_type == Run::RT_Aggregate && !median) continue;
    if (result.aggregate && !median) continue;
    result.aggregate = median;
    result.error = run.error_occurred ? (run.error_message.empty() ? "failed" : run.error_message) : "";
    result.milliseconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
    if (auto bytes = run.counters.find("file_bytes"); bytes != run.counters.end()) result.fileBytes = bytes->second;
    if (auto own = run.counters.find("own_floor_ms"); own != run.counters.end()) result.ownFloor = own->second;
  }
}

namespace {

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
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

}  // namespace

int RatioReporter::PrintTable(std::ostream& out, double goal) const {
  int misses = 0;
  char ratioText[32];
  out << "\n| operation | bookmarks | time | ratio to floor |\n|---|---:|---:|---:|\n";
  for (const auto& label : labels_) {
    const auto cases = results_.find(label.name);
    if (cases == results_.end() || label.growth) continue;
    const auto own = floors_.find(label.name);
    const auto floor = results_.find(own == floors_.end() ? floorName_ : own->second);
    for (const auto& [size, result] : cases->second) {
      out << "| " << label.text << " | " << Thousands(size) << " | ";
      if (!result.error.empty()) {
        out << "error: " << result.error << " | - |\n";
        if (label.heldToGoal) ++misses;
        continue;
      }
      out << Milliseconds(result.milliseconds) << " | ";
      double floorMs = 0;
      if (result.ownFloor > 0) {
        floorMs = result.ownFloor;
      } else if (floor != results_.end()) {
        if (auto it = floor->second.find(size); it != floor->second.end() && it->second.error.empty())
          floorMs = it->second.milliseconds;
      }
      if (floorMs <= 0) {
        out << "no floor |\n";
        continue;
      }
      const double ratio = result.milliseconds / floorMs;
      std::snprintf(ratioText, sizeof ratioText, "%.2f", ratio);
      out << ratioText;
      if (label.heldToGoal && ratio > goal) {
        out << " (over " << goal << "x)";
        ++misses;
      }
      out << " |\n";
    }
  }
  if (const auto floor = results_.find(floorName_); floor != results_.end()) {
    out << "\nData files:";
    const char* separator = " ";
    for (const auto& [size, result] : floor->second) {
      char megabytes[32];
      std::snprintf(megabytes, sizeof megabytes, "%.2f MB", result.fileBytes / 1e6);
      out << separator << Thousands(size) << " bookmarks = " << megabytes;
      separator = ", ";
    }
    out << ".\n";
  }
  return misses;
}

void RatioReporter::PrintGrowthTable(std::ostream& out) const {
  bool header = false;
  for (const auto& label : labels_) {
    const auto cases = results_.find(label.name);
    if (cases == results_.end() || !label.growth) continue;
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
      if (first <= 0) first = nanoseconds;
      char text[64];
      std::snprintf(text, sizeof text, "%.0f ns | %.2f", nanoseconds, nanoseconds / first);
      out << Milliseconds(result.milliseconds) << " | " << text << " |\n";
    }
  }
}

int RatioReporter::RunAndPrint(int argc, char** argv, double goal, const char* floorWord) {
  // The heap as the program sets it up, floors and operations alike.
  KeepWholeFileBuffersInTheHeap();
  // Floors and operations are timed in turns, each case's repetitions spread
  // in random order among the others', so a drift of the disk's latency
  // over the run falls on both alike; the median stands for each case.
  // Options given on the command line come later and win.
  std::vector<char*> args(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  std::string repetitions = "--benchmark_repetitions=5";
  args.insert(args.begin() + 1, {interleave.data(), repetitions.data()});
  argc = static_cast<int>(args.size());
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks(this);
  const int misses = PrintTable(std::cout, goal);
  PrintGrowthTable(std::cout);
  std::cout << (misses ? std::to_string(misses) + " case(s) over " : std::string("Every case within ")) << goal << "x "
            << floorWord << " at its size.\n";
  benchmark::Shutdown();
  return 0;
}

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
    registered->UseRealTime()->Unit(benchmark::kMillisecond);
    labels.push_back({c.name, c.label, !c.part, c.growth});
  }
  RatioReporter reporter(cases.front().name, labels);
  for (const RatioCase& c : cases)
    if (*c.floor) reporter.SetFloor(c.name, c.floor);
  return reporter.RunAndPrint(argc, argv, goal, floorWord);
}

}  // namespace linkshelf::bench
