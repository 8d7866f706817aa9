#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "ports/Printer.h"
#include "ports/Progress.h"

// A printer that records what it is sent, and the answers a user gives to
// the print command's questions, for tests only.
namespace linkshelf::fakes {

class RecordingPrinter final : public Printer {
 public:
  bool hasPrinter = true;
  PrintQueue queue{"HP-1", true, true, false, {}};  // what DefaultQueue answers
  PrintResult beginResult;                          // what BeginDoc answers
  PrintResult endResult;                            // what EndDoc answers
  int linesPerPage = 50;                            // a new page after this many printed lines
  std::vector<PrintJob> jobs;
  // "B+" and "B-" for the bold switches, "|text" for a printed line, "end"
  // for EndDoc, "abort" for AbortDoc, "queue" for DefaultQueue.
  std::vector<std::string> calls;
  int pageSetups = 0;

  bool HasPrinter() override { return hasPrinter; }
  PrintQueue DefaultQueue() override {
    calls.push_back("queue");
    return queue;
  }
  PrintResult BeginDoc(const PrintJob& job) override {
    jobs.push_back(job);
    calls.push_back("begin");
    lines_ = 0;
    open_ = beginResult.ok;
    return beginResult;
  }
  void SetBold(bool bold) override { calls.push_back(bold ? "B+" : "B-"); }
  void PrintLine(std::string_view text) override {
    calls.push_back("|" + std::string(text));
    ++lines_;
  }
  int PageNumber() const override { return open_ ? 1 + (lines_ - 1) / linesPerPage : 0; }
  PrintResult EndDoc() override {
    calls.push_back("end");
    open_ = false;
    return endResult;
  }
  void AbortDoc() override {
    calls.push_back("abort");
    open_ = false;
  }
  void PageSetup() override { ++pageSetups; }

 private:
  int lines_ = 0;
  bool open_ = false;
};

// Progress that records what it was told and cancels at a given step.
class RecordingProgress final : public Progress {
 public:
  int cancelAt = 0;  // the first step answered with "cancel"; 0: never
  int begun = 0, ended = 0, lastStep = 0, lastSteps = 0;
  bool open = false;
  std::vector<std::string> said;  // Begin's text, then each Describe

  void Begin(const std::string& what) override {
    ++begun;
    open = true;
    said.push_back(what);
  }
  bool Continue(int step, int steps) override {
    lastStep = step;
    lastSteps = steps;
    return cancelAt == 0 || step < cancelAt;
  }
  void Describe(const std::string& now) override { said.push_back(now); }
  void End() override {
    ++ended;
    open = false;
  }
};

class ScriptedPrompts final : public PrintPrompts {
 public:
  bool yes = true;
  std::optional<std::string> fileName;
  std::vector<std::string> asked;

  bool AskYesNo(const std::string& text, const std::string&) override {
    asked.push_back(text);
    return yes;
  }
  std::optional<std::string> SaveFileName(const std::string& title, const std::string&, const std::string&) override {
    asked.push_back(title);
    return fileName;
  }
};

}  // namespace linkshelf::fakes
