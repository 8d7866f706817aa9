#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ports/LinkChecker.h"

// A link checker the test answers: Start records the addresses, and the
// test hands out each outcome with Report and ends the run with Finish.
namespace linkshelf::fakes {

class FakeLinkChecker final : public LinkChecker {
 public:
  std::vector<std::string> addresses;  // of the running check
  int starts = 0;
  int cancels = 0;

  void Start(std::vector<std::string> list, Report report, std::function<void()> finished) override {
    if (running_) Cancel();
    addresses = std::move(list);
    report_ = std::move(report);
    finished_ = std::move(finished);
    running_ = true;
    ++starts;
  }
  void Cancel() override {
    if (!running_) return;
    ++cancels;
    running_ = false;
    report_ = nullptr;
    finished_ = nullptr;
  }
  bool Running() const override { return running_; }

  // What the network would have said of the address at `index`.
  void Report(std::size_t index, const LinkOutcome& outcome) {
    if (running_ && report_) report_(index, outcome);
  }
  void Finish() {
    if (!running_) return;
    running_ = false;
    auto finished = std::move(finished_);
    report_ = nullptr;
    if (finished) finished();
  }

 private:
  bool running_ = false;
  LinkChecker::Report report_;
  std::function<void()> finished_;
};

}  // namespace linkshelf::fakes
