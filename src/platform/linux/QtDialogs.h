#pragma once

#include "platform/Ports.h"

namespace linkshelf {

// Message boxes and the input prompt as Qt dialogs, parented to the window
// that is active when they are asked for, so they stay above it.
class QtDialogs final : public Dialogs {
 public:
  void MsgBox(const std::string& text, const std::string& title, MsgIcon icon = MsgIcon::None) override;
  std::optional<std::string> InputBox(const std::string& prompt, const std::string& title,
                                      const std::string& initial = {}) override;
  void Beep() override;
};

}  // namespace linkshelf
