#pragma once

#include <optional>
#include <string>

namespace linkshelf {

enum class MsgIcon { None, Information, Exclamation, Critical };

// What a file picker offers: a title, a filter in the "Bookmark Files (*.bkm)"
// form (several separated by ";;"; patterns in lower case, matched in any
// letter case), and the folder it opens in (empty: the picker's own choice).
struct FilePick {
  std::string title;
  std::string filter;
  std::string initialDir;
  std::string initialName;  // save picker only: the name proposed
};

// The standard dialogs of the desktop. Every question returns what the user
// answered; nullopt when the dialog was cancelled.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // A message box with one OK button. `details`, when given, is a longer
  // text the user can unfold (the list of what a batch left out).
  virtual void MsgBox(const std::string& text, const std::string& title, MsgIcon icon = MsgIcon::None,
                      const std::string& details = {}) = 0;
  // A question answered Yes or No: true for Yes; No, or the box closed
  // without an answer, is false.
  virtual bool Ask(const std::string& text, const std::string& title) = 0;
  // The one-line prompt.
  virtual std::optional<std::string> InputBox(const std::string& prompt, const std::string& title,
                                              const std::string& initial = {}) = 0;
  virtual void Beep() = 0;
  // An existing file to open.
  virtual std::optional<std::string> OpenFileName(const FilePick& pick) = 0;
  // A file to write; the picker itself asks before an existing file is
  // replaced, so the answer is the user's final word.
  virtual std::optional<std::string> SaveFileName(const FilePick& pick) = 0;
  // An existing folder.
  virtual std::optional<std::string> FolderName(const std::string& title, const std::string& initialDir) = 0;
};

}  // namespace linkshelf
