#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "ports/DesktopShortcuts.h"
#include "ports/Dialogs.h"
#include "ports/FormHost.h"
#include "ports/Progress.h"
#include "ports/SettingsBackend.h"
#include "ports/Tray.h"

// The ports as the command line has them: messages are printed, nothing
// asks, nothing is shown.
namespace linkshelf::cli {

// A message box becomes its text (and its details) on a stream: an
// information on standard output, a warning or an error on standard error.
// What would ask the user answers "cancel".
class ConsoleDialogs final : public Dialogs {
 public:
  ConsoleDialogs(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}
  void MsgBox(const std::string& text, const std::string& title, MsgIcon icon, const std::string& details) override;
  bool Ask(const std::string&, const std::string&) override { return false; }
  std::optional<std::string> InputBox(const std::string&, const std::string&, const std::string&) override {
    return std::nullopt;
  }
  void Beep() override {}
  std::optional<std::string> OpenFileName(const FilePick&) override { return std::nullopt; }
  std::optional<std::string> SaveFileName(const FilePick&) override { return std::nullopt; }
  std::optional<std::string> FolderName(const std::string&, const std::string&) override { return std::nullopt; }

  // Whether an error has been told: the command then exits with 1.
  bool ToldError() const { return toldError_; }

 private:
  std::ostream& out_;
  std::ostream& err_;
  bool toldError_ = false;
};

// The settings, but for --file: the data file is FILE, and nothing is
// written back (a write is taken as done and forgotten).
class FileOverrideSettings final : public SettingsBackend {
 public:
  FileOverrideSettings(SettingsBackend& inner, std::string directory, std::string fileName)
      : inner_(inner), directory_(std::move(directory)), fileName_(std::move(fileName)) {}
  bool KeyExists(std::uint32_t root, const std::string& subkey) override;
  std::optional<std::string> QueryValue(std::uint32_t root, const std::string& subkey,
                                        const std::string& name) override;
  bool SetValue(std::uint32_t, const std::string&, const std::string&, const std::string&) override { return true; }
  void CreateKey(std::uint32_t, const std::string&) override {}
  ActionResult SetValues(std::uint32_t, const std::string&, const SettingValues&) override { return {}; }

 private:
  bool IsSettingsKey(const std::string& subkey) const;
  SettingsBackend& inner_;
  std::string directory_;
  std::string fileName_;
};

class NoTray final : public Tray {
 public:
  void AddTrayIcon() override {}
  void RemoveTrayIcon() override {}
  bool CanRestoreWindow() const override { return false; }
};

class NoShortcuts final : public DesktopShortcuts {
 public:
  bool Exists(DesktopItem) override { return false; }
  bool UpToDate(DesktopItem) override { return true; }
  ActionResult Create(DesktopItem) override { return {}; }
  ActionResult Remove(DesktopItem) override { return {}; }
  // The command line never touches the file type: it is the window's to register.
  FileTypeDefault DefaultForFileType() override { return FileTypeDefault::ThisProgram; }
  ActionResult MakeDefaultForFileType() override { return {}; }
};

class NoForms final : public FormHost {
 public:
  void Show(FormModel&, ShowMode) override {}
  void CloseOtherForms() override {}
};

class NoProgress final : public Progress {
 public:
  void Begin(const std::string&) override {}
  bool Continue(int, int) override { return true; }
  void End() override {}
};

}  // namespace linkshelf::cli
