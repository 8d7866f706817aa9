#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "ports/Printer.h"

// A printer that records what it is sent, and the answers a user gives to
// the print command's questions, for tests only.
namespace linkshelf::fakes {

class RecordingPrinter final : public Printer {
 public:
  bool hasPrinter = true;
  ActionResult beginResult;  // what BeginDoc answers
  ActionResult endResult;    // what EndDoc answers
  std::vector<PrintJob> jobs;
  // "B+" and "B-" for the bold switches, "|text" for a printed line, "end" for EndDoc.
  std::vector<std::string> calls;
  int pageSetups = 0;

  bool HasPrinter() override { return hasPrinter; }
  ActionResult BeginDoc(const PrintJob& job) override {
    jobs.push_back(job);
    calls.push_back("begin");
    return beginResult;
  }
  void SetBold(bool bold) override { calls.push_back(bold ? "B+" : "B-"); }
  void PrintLine(std::string_view text) override { calls.push_back("|" + std::string(text)); }
  ActionResult EndDoc() override {
    calls.push_back("end");
    return endResult;
  }
  void PageSetup() override { ++pageSetups; }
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
  std::optional<std::string> SaveFileName(const std::string& title, const std::string&,
                                          const std::string&) override {
    asked.push_back(title);
    return fileName;
  }
};

}  // namespace linkshelf::fakes
