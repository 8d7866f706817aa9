/*
 * Lists the key names from F1 on, turns the text in the box into a slot and binds the address and
 * name given at construction to it. Form_Load has to run first, as it fills the list and resets
 * closed.
 */
#include "forms/dialogs/frmQuickLink.h"

#include <utility>

namespace linkshelf {

frmQuickLink::frmQuickLink(QuickLinks& quickLinks, Dialogs& dialogs, std::string address, std::string name)
    : quickLinks_(quickLinks), dialogs_(dialogs), address_(std::move(address)), name_(std::move(name)) {
  lblKey = MakeControl("lblKey", {360, 480, 1215, 255}, "Key:");
  cmbKeys = MakeControl("cmbKeys", {1920, 480, 2295, 315});
  btnOK = MakeControl("btnOK", {1560, 1320, 2055, 495}, "OK");
}

void frmQuickLink::Form_Load() {
  cmbKeysList.clear();
  for (int n = 1; n <= kQuickLinkSlots; ++n) cmbKeysList.push_back("F" + std::to_string(n));
  cmbKeys.caption.clear();
  closed = false;
}

void frmQuickLink::btnOK_Click() {
  // With no key entered, OK does nothing and the dialog stays open.
  if (cmbKeys.caption.empty()) return;
  const auto slot = QuickLinks::SlotForKeyName(cmbKeys.caption);
  if (!slot) {
    dialogs_.MsgBox("Please select a function button", "Error");
    return;
  }
  // Bind returns an empty string on success and otherwise the text to show.
  const std::string problem = quickLinks_.Bind(*slot, address_, name_);
  if (!problem.empty()) {
    // The dialog stays open so that the user sees the key was not bound.
    dialogs_.MsgBox(problem, "Error", MsgIcon::Exclamation);
    return;
  }
  closed = true;
}

void frmQuickLink::Form_Unload() { closed = true; }

}  // namespace linkshelf
