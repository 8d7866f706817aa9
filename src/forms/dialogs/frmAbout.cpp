/*
 * Fills the About box and carries out its two outward actions, opening the maker's site through
 * the shell and starting a system information program. The constructor fixes the layout and the
 * constant captions; Form_Load adds the title and version, so it has to run before the box is
 * shown. Both actions report failure in a message box and leave the form's state as it was.
 */
#include "forms/dialogs/frmAbout.h"

namespace linkshelf {

const std::vector<SystemInfoProgram>& SystemInfoPrograms() {
  // Built on the first call and kept for the program's life, so callers may hold the reference.
  // The order is the order of preference.
  static const std::vector<SystemInfoProgram> programs{
      {"hardinfo2", {}},   {"hardinfo", {}}, {"kinfocenter", {}}, {"gnome-control-center", {"info-overview"}},
      {"xfce4-about", {}},
  };
  return programs;
}

frmAbout::frmAbout(Shell& shell, Dialogs& dialogs, Programs& programs)
    : shell_(shell), dialogs_(dialogs), programs_(programs) {
  picIcon = MakeControl("picIcon", {240, 240, 540, 540});
  lblTitle = MakeControl("lblTitle", {1050, 240, 3885, 480});
  lblVersion = MakeControl("lblVersion", {1050, 780, 3885, 225});
  lblDescription = MakeControl("lblDescription", {1050, 1125, 3885, 450},
                               "Keeps your web bookmarks in categories and opens them in your browser.");
  lblQuillmoor = MakeControl("lblQuillmoor", {1050, 2880, 4095, 255}, "Quillmoor on the Internet");
  lblQuillmoor.foreColor = ForeColor::Blue;
  lblDisclaimer = MakeControl("lblDisclaimer", {135, 3585, 3870, 1065},
                              "Warning: this program is protected by copyright law. Copying or passing on the "
                              "program or any part of it without permission is not allowed.");
  cmdOK = MakeControl("cmdOK", {4125, 3585, 1260, 345}, "OK");
  cmdSysInfo = MakeControl("cmdSysInfo", {4140, 4035, 1245, 345}, "&System Info...");
}

void frmAbout::Form_Load() {
  // Cleared here because cmdOK_Click sets it; the same object can then be shown again.
  closed = false;
  lblVersion.caption = "Version " + std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) + "." +
                       std::to_string(kVersionRevision);
  lblTitle.caption = kAppTitle;
}

void frmAbout::lblQuillmoor_Click() {
  if (const ActionResult opened = shell_.Open(kMakerSite); !opened)
    dialogs_.MsgBox(opened.error, "Linkshelf", MsgIcon::Exclamation);
}

// Walks the candidates in order and starts the first one found. Both a failed start and an
// exhausted list fall through to the one message at the end.
void frmAbout::StartSysInfo() {
  for (const SystemInfoProgram& candidate : SystemInfoPrograms()) {
    const auto path = programs_.Find(std::string(candidate.name));
    if (!path) continue;
    // The path found comes first, then the candidate's own arguments, e.g. the path of
    // gnome-control-center followed by "info-overview".
    std::vector<std::string> argv{*path};
    for (std::string_view argument : candidate.arguments) argv.emplace_back(argument);
    if (programs_.Start(argv)) return;
    break;  // a program that is there but will not start ends like none at all
  }
  dialogs_.MsgBox(kNoSystemInfo, kAppTitle);
}

}  // namespace linkshelf
