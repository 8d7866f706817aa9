#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <span>
#include <string>
#include <utility>
#include <vector>

// Prints the usual console output and remembers each case's time, so that
// after the run every operation can be set against its floor (the I/O the
// program's design must do) and, where there is one, the physical limit (the
// I/O any program must do) at the same size. With LINKSHELF_TABLE_FILE set,
// the table is written to that file as well, for bench/run-all.sh.
namespace linkshelf::bench {

// One case of a benchmark program's table.
struct RatioCase {
  const char* name;  // the benchmark's name
  void (*run)(benchmark::State&);
  const char* label;         // its wording in the table
  bool part = false;         // a piece of the operations, listed, not held to the goal
  const char* floor = "";    // the case whose time is its floor; "": the program's first case
  bool largestOnly = false;  // run at the largest size only
  bool growth = false;       // run at kGrowthSizes instead, listed in the growth table
  // The case whose time is the physical limit (one sequential read of the
  // inputs, one write and sync of the output); "": none.
  const char* limit = "";
  double goal = 0;       // its own goal against the floor; 0: the program's
  double limitGoal = 0;  // a goal against the physical limit at the largest size; 0: none
  // Timed by the case itself (a fresh process reports the time of its one
  // operation), not by the benchmark's clock.
  bool manualTime = false;
};

// The sizes the growth table runs at: from a small collection to a million
// bookmarks (about 150 MB), so the cost per bookmark shows whether an
// operation stays linear once its buffers outgrow what the heap keeps.
inline constexpr std::int64_t kGrowthSizes[] = {10000, 100000, 400000, 1000000};

// The whole of a benchmark program's main: registers every case at every
// size, runs them through a RatioReporter, prints the table and the verdict.
// Google Benchmark initialised as every program here runs it: the heap as
// the program sets it, random interleaving and five repetitions unless the
// command line says otherwise. False when an argument is not one of its own.
bool InitializeInterleaved(int argc, char** argv);
// Prints a table and its verdict, also to $LINKSHELF_TABLE_FILE when set.
void PrintVerdict(const std::string& table, int misses, double goal, const char* floorWord);

int RunCases(int argc, char** argv, std::span<const RatioCase> cases, std::span<const std::int64_t> sizes, double goal,
             const char* floorWord);

class RatioReporter final : public benchmark::ConsoleReporter {
 public:
  struct Label {
    std::string name;        // the benchmark's name
    std::string text;        // its wording in the table
    bool heldToGoal;         // false for the parts, listed for explanation only
    double goal = 0;         // 0: the program's
    std::string limit = {};  // the physical-limit case, if any
    double limitGoal = 0;
    bool growth = false;  // listed in the growth table, not the ratio table
  };
  // floorName: the benchmark whose time is the floor; labels in the order
  // the table lists them.
  RatioReporter(std::string floorName, std::vector<Label> labels);

  // Sets a case against another floor than the reporter's own.
  void SetFloor(const std::string& caseName, std::string floorName) { floors_[caseName] = std::move(floorName); }

  void ReportRuns(const std::vector<Run>& runs) override;

  // A Markdown table: operation, bookmarks, time, ratio to the floor. The
  // result is the number of operations' rows over the goal or in error.
  int PrintTable(std::ostream& out, double goal) const;
  // The growth cases: time and time per bookmark at each size, and that
  // cost against the smallest size's.
  void PrintGrowthTable(std::ostream& out) const;
  // How much the repetitions of the cases differ: one line of text.
  std::string Spread() const;

  // The rest of a benchmark program's main, once its cases are registered:
  // takes Google Benchmark's options, runs every case through this reporter,
  // prints the table and the verdict. The program's exit code.
  int RunAndPrint(int argc, char** argv, double goal, const char* floorWord);

 private:
  struct Result {
    double milliseconds = 0;
    double fileBytes = 0;
    // A case whose file grows measures the floor of the file it leaves
    // itself (counter "own_floor_ms") and is held to that.
    double ownFloor = 0;
    bool aggregate = false;
    std::string error;
    std::vector<double> repetitions;  // each repetition's time, ms
  };
  static std::string SpreadOf(const Result& result);
  std::string floorName_;
  std::vector<Label> labels_;
  std::map<std::string, std::string> floors_;
  std::map<std::string, std::map<std::int64_t, Result>> results_;
  std::int64_t largest_ = 0;
};

}  // namespace linkshelf::bench
