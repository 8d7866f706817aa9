#include "forms/main/DesktopCommands.h"

#include "desktop/HelpCommands.h"
#include "forms/dialogs/frmAbout.h"
#include "forms/dialogs/frmChngDirectory.h"
#include "forms/dialogs/frmProp.h"
#include "forms/dialogs/frmQuickLink.h"
#include "store/SettingKeys.h"

namespace linkshelf {

void InstallQuickLinkCommand(frmMain& main, QuickLinks& quickLinks) {
  main.menus.Bind("mnuSetQuickLink", [&main, &quickLinks] {
    // The slot copies the bookmark as the file holds it, so typing not yet
    // written is written first.
    main.CommitPendingEdit();
    if (!main.details.HasBookmark()) return;
    frmQuickLink form(quickLinks, main.Ports().dialogs, main.details.txtAddress.caption, main.details.txtName.caption);
    form.Form_Load();
    main.Ports().host.Show(form, ShowMode::Modal);
  });
}

void InstallPreferencesCommand(frmMain& main, Tray& tray, DesktopShortcuts& shortcuts) {
  main.menus.Bind("mnuOptionsPreferences", [&main, &tray, &shortcuts] {
    const ProgramPorts& ports = main.Ports();
    auto changeDirectory = [&main, &ports] {
      const std::string before = ReadSetting(main.registry, kDirectoryKey, kNoDirectory);
      frmChngDirectory dialog(main.registry, ports.dialogs, ports.volumes);
      dialog.Form_Load();
      ports.host.Show(dialog, ShowMode::Modal);
      // The column showed the old file's categories; a click on one would
      // read a category the new file may not have.
      if (ReadSetting(main.registry, kDirectoryKey, kNoDirectory) != before) main.ResetCategories();
    };
    frmProp form({main.registry, ports.dialogs, tray, shortcuts, changeDirectory});
    form.Form_Load();
    ports.host.Show(form, ShowMode::Modal);
  });
}

void InstallHelpCommands(frmMain& main, Help& help, Programs& programs) {
  main.menus.Bind("mnuHelpContents", [&main, &help] { ShowHelpContents(help, main.Ports().dialogs, main.Caption); });
  main.menus.Bind("mnuHelpSearch", [&main, &help] { ShowHelpSearch(help, main.Ports().dialogs, main.Caption); });
  main.menus.Bind("mnuHelpAbout", [&main, &programs] {
    frmAbout form(main.Ports().shell, main.Ports().dialogs, programs);
    form.Form_Load();
    main.Ports().host.Show(form, ShowMode::Modal);
  });
}

}  // namespace linkshelf
