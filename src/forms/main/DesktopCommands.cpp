/*
 * Runs the menu commands that show a modal dialog or open the help. Each dialog is a local object,
 * filled by Form_Load, handed to the host's Show and destroyed when its handler returns. The
 * preferences dialog also receives a callback that shows a second dialog and reloads the category
 * column if the stored directory has changed.
 */
#include "forms/main/DesktopCommands.h"

#include "desktop/HelpCommands.h"
#include "forms/dialogs/frmAbout.h"
#include "forms/dialogs/frmChngDirectory.h"
#include "forms/dialogs/frmProp.h"
#include "forms/dialogs/frmQuickLink.h"
#include "store/SettingKeys.h"

namespace linkshelf {

DesktopCommands::DesktopCommands(FeatureHost& main, QuickLinks& quickLinks, Help& help, Programs& programs)
    : main_(main), quickLinks_(quickLinks), help_(help), programs_(programs) {
  main_.BindMenu("mnuSetQuickLink", [this] { mnuSetQuickLink_Click(); });
  main_.BindMenu("mnuOptionsPreferences", [this] { mnuOptionsPreferences_Click(); });
  main_.BindMenu("mnuHelpContents", [this] { mnuHelpContents_Click(); });
  main_.BindMenu("mnuHelpSearch", [this] { mnuHelpSearch_Click(); });
  main_.BindMenu("mnuHelpAbout", [this] { mnuHelpAbout_Click(); });
}

void DesktopCommands::mnuSetQuickLink_Click() {
  // The slot copies the bookmark as the file holds it, so typing not yet
  // written is written first.
  main_.CommitPendingEdit();
  const Record shown = main_.ShownBookmark();
  // Only the name is tested, so a bookmark stored with an empty name gets no dialog either.
  if (shown.name.empty()) return;
  frmQuickLink form(quickLinks_, main_.Ports().dialogs, shown.address, shown.name);
  form.Form_Load();
  main_.Ports().host.Show(form, ShowMode::Modal);
}

void DesktopCommands::mnuOptionsPreferences_Click() {
  const ProgramPorts& ports = main_.Ports();
  auto changeDirectory = [this, &ports] {
    // The setting is compared before and after the dialog, so closing it without a change leaves
    // the column as it stands. Both reads use the same default, so a setting absent both times
    // counts as unchanged.
    const std::string before = ReadSetting(main_.Settings(), kDirectoryKey, kNoDirectory);
    frmChngDirectory dialog(main_.Settings(), ports.dialogs, ports.volumes);
    dialog.Form_Load();
    ports.host.Show(dialog, ShowMode::Modal);
    // The column showed the old file's categories; a click on one would
    // read a category the new file may not have.
    if (ReadSetting(main_.Settings(), kDirectoryKey, kNoDirectory) != before) main_.ResetCategories();
  };
  frmProp form({main_.Settings(), ports.dialogs, ports.tray, ports.shortcuts, changeDirectory});
  form.Form_Load();
  ports.host.Show(form, ShowMode::Modal);
}

void DesktopCommands::mnuHelpContents_Click() { ShowHelpContents(help_, main_.Ports().dialogs, main_.WindowCaption()); }

void DesktopCommands::mnuHelpSearch_Click() { ShowHelpSearch(help_, main_.Ports().dialogs, main_.WindowCaption()); }

void DesktopCommands::mnuHelpAbout_Click() {
  frmAbout form(main_.Ports().shell, main_.Ports().dialogs, programs_);
  // Loading has to precede Show, since a modal Show returns only after the dialog has closed.
  form.Form_Load();
  main_.Ports().host.Show(form, ShowMode::Modal);
}

}  // namespace linkshelf
