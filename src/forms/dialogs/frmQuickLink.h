#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "desktop/QuickLinks.h"
#include "forms/FormControls.h"
#include "ports/FormHost.h"
#include "ports/Ports.h"

// The "Set QuickLink Key" dialog: binds one of F1 to F12 to the bookmark the
// details panel shows. Shown modal, so the panel's texts cannot change while
// it is open; they are taken when the dialog is made.
namespace linkshelf {

class frmQuickLink final : public FormModel {
 public:
  std::string_view FormName() const override { return "frmQuickLink"; }

  frmQuickLink(QuickLinks& quickLinks, Dialogs& dialogs, std::string address, std::string name);

  std::string Caption = "Set QuickLink Key";
  Twips size{0, 0, 4680, 2175};
  Control lblKey, cmbKeys, btnOK;  // cmbKeys.caption is the editable text
  std::vector<std::string> cmbKeysList;
  bool closed = false;  // OK bound a key, or the close box was used

  void Form_Load();
  void btnOK_Click();
  void Form_Unload();  // the close box: binds nothing

 private:
  QuickLinks& quickLinks_;
  Dialogs& dialogs_;
  std::string address_;
  std::string name_;
};

}  // namespace linkshelf
