#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/FormControls.h"
#include "ports/DesktopShortcuts.h"
#include "ports/FormHost.h"
#include "ports/Ports.h"
#include "store/Registry.h"
#include "store/SettingKeys.h"

// The "Properties" dialog: the tray icon on open, the desktop and start-up
// shortcuts, the data directory, and the web-search engines Find offers.
// Every box acts the moment it changes; there is no OK or Cancel.
namespace linkshelf {

// A check box without visible text; its label is a separate control.
struct CheckBox {
  Control control;
  bool ticked = false;
};

class frmProp final : public FormModel {
 public:
  std::string_view FormName() const override { return "frmProp"; }

  struct Services {
    Registry& registry;
    Dialogs& dialogs;
    Tray& tray;
    DesktopShortcuts& shortcuts;
    // Shows the Change Directory dialog modally.
    std::function<void()> changeDirectory;
  };

  enum Engine { AltaVista, Excite, HotBot, Infoseek, Lycos, Yahoo, UserDefined, kEngineCount };

  struct EngineBox {
    CheckBox box;
    Control label;
    SettingKey key;  // its switch
  };

  explicit frmProp(Services services);

  std::string Caption = "Properties";
  // One row taller than the design, for the file-type box.
  Twips size{0, 0, 4680, 3555};

  Control TabStrip1;
  std::vector<std::string> tabs{"General", "Search Engines"};
  int selectedTab = 0;

  // "General": the frame TaskBarIcon and cmdChangeDir. The boxes and labels
  // in a frame are placed relative to it. chkFileType: the program is the one
  // the desktop opens ".bkm" files with.
  Control TaskBarIcon, lblTBIcon, lblShortcut, lblStartUp, lblFileType, cmdChangeDir;
  CheckBox chkIcon, chkShortcut, chkStartUp, chkFileType;

  // "Search Engines": the frame and one box and label per engine, in the
  // order of the Engine enum.
  Control SearchEngines;
  std::array<EngineBox, kEngineCount> engines;

  // Shows or ends the busy pointer while a shortcut is written; the view
  // sets it and lets the pointer show before the work starts.
  std::function<void(bool busy)> onBusy;

  // Sets every box from the settings and the files, running each ticked
  // box's action as a click would (which re-creates existing shortcuts for
  // the running program), except two: the file-type box only shows whether
  // the program is the default, and the user-defined engine is asked for only
  // when none is stored.
  void Form_Load();
  void TabStrip1_Click(int index);

  // Each handler acts on the box's state as it now is (the view stores the
  // new state first). A box whose action failed shows why and goes back.
  void chkIcon_Click();
  void chkShortcut_Click();
  void chkStartUp_Click();
  // Ticked: makes the program the default for ".bkm" files. The default
  // cannot be handed back from here, only to the program the user chooses in
  // the file manager: clearing says so, and the box stays ticked.
  void chkFileType_Click();
  void cmdChangeDir_Click();

  void chkAltaVista_Click() { EngineClick(AltaVista); }
  void chkExcite_Click() { EngineClick(Excite); }
  void chkHotBot_Click() { EngineClick(HotBot); }
  void chkInfoseek_Click() { EngineClick(Infoseek); }
  void chkLycos_Click() { EngineClick(Lycos); }
  void chkYahoo_Click() { EngineClick(Yahoo); }
  void chkUD_Click() { EngineClick(UserDefined); }
  void EngineClick(Engine engine);

 private:
  void ShortcutClick(CheckBox& box, DesktopItem item);
  void UserDefinedClick(bool ask);
  void Save(const SettingKey& key, const std::string& value);

  Services services_;
};

}  // namespace linkshelf
