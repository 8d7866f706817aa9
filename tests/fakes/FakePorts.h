#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include <typeindex>

#include "ports/Ports.h"

// In-memory stand-ins for the operating system's services, for tests only.
namespace linkshelf::fakes {

class MemorySettings final : public SettingsBackend {
 public:
  using Key = std::pair<std::uint32_t, std::string>;
  std::map<Key, std::map<std::string, std::string>> keys;

  bool KeyExists(std::uint32_t root, const std::string& subkey) override { return keys.count({root, subkey}) > 0; }
  std::optional<std::string> QueryValue(std::uint32_t root, const std::string& subkey,
                                        const std::string& name) override {
    auto key = keys.find({root, subkey});
    if (key == keys.end()) return std::nullopt;
    auto value = key->second.find(name);
    if (value == key->second.end()) return std::nullopt;
    return value->second;
  }
  bool SetValue(std::uint32_t root, const std::string& subkey, const std::string& name,
                const std::string& value) override {
    auto key = keys.find({root, subkey});
    if (key == keys.end()) return false;
    key->second[name] = value;
    return true;
  }
  void CreateKey(std::uint32_t root, const std::string& subkey) override { keys[{root, subkey}]; }
  // Set to make every SetValues fail with this reason, as a full disk would.
  std::optional<std::string> failWrites;
  int setValuesCalls = 0;
  ActionResult SetValues(std::uint32_t root, const std::string& subkey, const SettingValues& values) override {
    ++setValuesCalls;
    if (failWrites) return {false, "Linkshelf could not save its settings to memory: " + *failWrites + "."};
    auto& key = keys[{root, subkey}];
    for (const auto& [name, value] : values) key[name] = value;
    return {};
  }

  // Shortcut for the program's own sections.
  void Set(const std::string& section, const std::string& name, const std::string& value) {
    keys[{0x80000002u, "Software\\Quillmoor\\Linkshelf\\" + section}][name] = value;
  }
  std::optional<std::string> Get(const std::string& section, const std::string& name) {
    return QueryValue(0x80000002u, "Software\\Quillmoor\\Linkshelf\\" + section, name);
  }
};

struct Message {
  std::string text;
  std::string title;
  MsgIcon icon;
  std::string details = {};
  bool operator==(const Message&) const = default;
};

class RecordingDialogs final : public Dialogs {
 public:
  std::vector<Message> messages;
  std::deque<std::optional<std::string>> inputAnswers;
  std::vector<std::string> inputInitials;  // the text each prompt started with, in order
  // Answers of the file and folder pickers, in the order they are asked;
  // none left: cancelled.
  std::deque<std::optional<std::string>> pickAnswers;
  std::vector<FilePick> picks;  // what each file picker was asked to offer
  int beeps = 0;
  // Runs inside MsgBox, as a user would act while the box is up.
  std::function<void(const Message&)> onMessage;

  void MsgBox(const std::string& text, const std::string& title, MsgIcon icon, const std::string& details) override {
    messages.push_back({text, title, icon, details});
    if (onMessage) onMessage(messages.back());
  }
  // The yes/no questions asked, and their answers in order; none left: No.
  std::vector<Message> questions;
  std::deque<bool> askAnswers;
  bool Ask(const std::string& text, const std::string& title) override {
    questions.push_back({text, title, MsgIcon::None});
    if (askAnswers.empty()) return false;
    const bool yes = askAnswers.front();
    askAnswers.pop_front();
    return yes;
  }
  std::optional<std::string> InputBox(const std::string&, const std::string&, const std::string& initial) override {
    inputInitials.push_back(initial);
    if (inputAnswers.empty()) return initial;
    auto answer = inputAnswers.front();
    inputAnswers.pop_front();
    return answer;
  }
  void Beep() override { ++beeps; }
  std::optional<std::string> OpenFileName(const FilePick& pick) override { return Pick(pick); }
  std::optional<std::string> SaveFileName(const FilePick& pick) override { return Pick(pick); }
  std::optional<std::string> FolderName(const std::string& title, const std::string& initialDir) override {
    return Pick({title, {}, initialDir, {}});
  }

 private:
  std::optional<std::string> Pick(const FilePick& pick) {
    picks.push_back(pick);
    if (pickAnswers.empty()) return std::nullopt;
    auto answer = pickAnswers.front();
    pickAnswers.pop_front();
    return answer;
  }
};

class FixedClock final : public Clock {
 public:
  std::string date = "12/24/98";
  std::string ShortDate() override { return date; }
  // The day in UTC, as m/d/yyyy: a test sees which day the program asked for.
  std::string ShortDateOf(std::int64_t secondsSince1970) override {
    const auto day =
        std::chrono::floor<std::chrono::days>(std::chrono::sys_seconds{std::chrono::seconds{secondsSince1970}});
    const std::chrono::year_month_day ymd{day};
    return std::to_string(static_cast<unsigned>(ymd.month())) + "/" + std::to_string(static_cast<unsigned>(ymd.day())) +
           "/" + std::to_string(static_cast<int>(ymd.year()));
  }
};

class RecordingShell final : public Shell {
 public:
  std::vector<std::string> opened;
  // Runs inside Open, to see the program's state at the moment it opens.
  std::function<void(const std::string&)> onOpen;
  // Set: every address is refused with this reason, and none is opened.
  std::string refusal;
  ActionResult Open(const std::string& address) override {
    if (!refusal.empty()) return ActionResult::Fail(refusal);
    opened.push_back(address);
    if (onOpen) onOpen(address);
    return ActionResult::Ok();
  }
};

class FakeTray final : public Tray {
 public:
  int added = 0;
  int removed = 0;
  bool shown = false;
  bool canRestore = true;
  void AddTrayIcon() override {
    ++added;
    shown = true;
  }
  void RemoveTrayIcon() override {
    ++removed;
    shown = false;
  }
  bool CanRestoreWindow() const override { return canRestore && shown; }
};

class FakeVolumes final : public Volumes {
 public:
  std::vector<std::string> volumes{"/"};
  std::string documents, home;
  std::vector<std::string> MountedVolumes() override { return volumes; }
  std::string DocumentsFolder() override { return documents; }
  std::string HomeFolder() override { return home; }
};

// Runs the callback registered for a form's type each time one is shown, as
// the user would act in it.
class ScriptedHost final : public FormHost {
 public:
  std::vector<std::string> shown;  // "frmAddBookmark modal", "frmAddBookmark" (modeless)
  int closedOthers = 0;

  template <class Form>
  void On(std::function<void(Form&)> act) {
    acts_[std::type_index(typeid(Form))] = [act = std::move(act)](FormModel& f) { act(static_cast<Form&>(f)); };
  }

  void Show(FormModel& form, ShowMode mode) override {
    shown.push_back(std::string(form.FormName()) + (mode == ShowMode::Modal ? " modal" : ""));
    auto act = acts_.find(std::type_index(typeid(form)));
    if (act != acts_.end()) act->second(form);
  }
  void CloseOtherForms() override { ++closedOthers; }

 private:
  std::map<std::type_index, std::function<void(FormModel&)>> acts_;
};

// A fresh folder under the system's temporary directory, removed afterwards.
// A long command's progress view that nobody watches and nobody cancels.
class NoProgress final : public Progress {
 public:
  void Begin(const std::string&) override {}
  bool Continue(int, int) override { return true; }
  void End() override {}
};

class TempDir {
 public:
  TempDir() {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("linkshelf-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace linkshelf::fakes
