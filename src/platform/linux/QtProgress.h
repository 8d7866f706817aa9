#pragma once

#include <memory>
#include <string>

#include <QProgressDialog>

#include "ports/Progress.h"

namespace linkshelf {

// A window-modal progress dialog with a Cancel button, shown only when the
// work has lasted half a second. Between phases the events are handled, so
// a click on Cancel is seen at the next phase.
class QtProgress final : public Progress {
 public:
  QtProgress();
  ~QtProgress() override;
  void Begin(const std::string& what) override;
  bool Continue(int step, int steps) override;
  void Describe(const std::string& now) override;
  void End() override;

 private:
  std::unique_ptr<QProgressDialog> dialog_;
};

}  // namespace linkshelf
