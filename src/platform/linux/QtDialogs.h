#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ports/Dialogs.h"

namespace linkshelf {

// Message boxes, the input prompt and the file and folder pickers as Qt
// dialogs, parented to the window that is active when they are asked for,
// so they stay above it.
//
// For tests of the views, the dialogs can be answered without being shown:
// once Script() is called, every question is recorded in `asked` and takes
// the next queued answer instead of opening a window. A question with none
// queued is answered as if cancelled (a message box as if OK was pressed)
// and also recorded in `unanswered`, so a test fails rather than waits.
class QtDialogs final : public Dialogs {
 public:
  void MsgBox(const std::string& text, const std::string& title, MsgIcon icon = MsgIcon::None,
              const std::string& details = {}) override;
  bool Ask(const std::string& text, const std::string& title) override;
  std::optional<std::string> InputBox(const std::string& prompt, const std::string& title,
                                      const std::string& initial = {}) override;
  void Beep() override;
  std::optional<std::string> OpenFileName(const FilePick& pick) override;
  std::optional<std::string> SaveFileName(const FilePick& pick) override;
  std::optional<std::string> FolderName(const std::string& title, const std::string& initialDir) override;

  // The test hook.
  struct Question {
    std::string kind;  // "message", "question" (answered "yes" for Yes), "input", "open", "save", "folder"
    std::string title;
    std::string text;     // the message or prompt; the filter for a file picker
    std::string details;  // a message's unfolding text; a file picker's initial folder
  };
  // Runs while the question is "shown": it sees the program as the user
  // would with the dialog up, and returns the answer.
  using Answer = std::function<std::optional<std::string>(const Question&)>;
  void Script() { scripted_ = true; }
  void AnswerNext(Answer answer) { answers_.push_back(std::move(answer)); }
  void AnswerNext(std::optional<std::string> answer) {
    answers_.push_back([answer](const Question&) { return answer; });
  }
  std::vector<Question> asked;
  std::vector<Question> unanswered;

 private:
  // nullopt when not scripted: the real dialog is to be shown.
  std::optional<std::optional<std::string>> Scripted(Question question);
  bool scripted_ = false;
  std::deque<Answer> answers_;
};

}  // namespace linkshelf
