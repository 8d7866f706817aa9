#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "forms/FormControls.h"
#include "ports/FormHost.h"
#include "ports/Ports.h"
#include "ports/Programs.h"

// The About box: title, version, the maker's site and the system
// information program.
namespace linkshelf {

inline constexpr int kVersionMajor = 1;
inline constexpr int kVersionMinor = 0;
inline constexpr int kVersionRevision = 0;
inline constexpr const char* kAppTitle = "Linkshelf";
// The maker's site; set it to the real address when the program is built for release.
inline constexpr const char* kMakerSite = "https://www.quillmoor.example/";
inline constexpr const char* kNoSystemInfo = "System Information Is Unavailable At This Time";

// The system information programs looked for, first found wins: the
// programs that exist to show the machine's hardware and software come
// first, then the desktops' own "about this computer" pages (KDE, GNOME,
// Xfce), each with the arguments that open that page.
struct SystemInfoProgram {
  std::string_view name;
  std::vector<std::string_view> arguments;
};
const std::vector<SystemInfoProgram>& SystemInfoPrograms();

class frmAbout final : public FormModel {
 public:
  std::string_view FormName() const override { return "frmAbout"; }

  frmAbout(Shell& shell, Dialogs& dialogs, Programs& programs);

  std::string Caption = "About Linkshelf";
  Twips size{0, 0, 5655, 4875};
  Control picIcon, lblTitle, lblVersion, lblDescription, lblQuillmoor, lblDisclaimer, cmdOK, cmdSysInfo;
  bool closed = false;

  void Form_Load();
  void lblQuillmoor_Click();
  void cmdOK_Click() { closed = true; }
  void cmdSysInfo_Click() { StartSysInfo(); }
  void StartSysInfo();

 private:
  Shell& shell_;
  Dialogs& dialogs_;
  Programs& programs_;
};

}  // namespace linkshelf
