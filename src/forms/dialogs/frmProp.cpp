/*
 * Turns ticks into writes to the registry, the tray and the shortcuts. Form_Load sets the boxes
 * from what is stored and then mostly runs the handlers that the view calls for a click. Those
 * handlers branch on the box's ticked field, so it has to be set before one is called. The two
 * shortcut boxes share ShortcutClick, and engine clicks go through EngineClick, which hands the
 * user-defined one to UserDefinedClick. Settings are written through Save, which reports a failure
 * itself.
 */
#include "forms/dialogs/frmProp.h"

#include <utility>

#include "store/DataFile.h"
#include "store/SettingKeys.h"

namespace linkshelf {

namespace {

constexpr const char* kEngineTitle = "User-Defined Search Engine";
constexpr const char* kAddressPrompt =
    "Please enter the address of the search engine, replacing the search queue with !SEARCH!";
constexpr const char* kNamePrompt = "Please enter the name of the search engine, if it has no name leave it blank";
constexpr const char* kFileTypeKept =
    "Linkshelf opens .bkm files until another program is chosen for them: in the file manager, open a .bkm "
    "file's Properties or \"Open With\" and set the program you want as the default.";

// A row's position is its Engine value: the constructor copies row i into engines[i], so a row out
// of place would give a box another engine's switch. Row 2, for example, fills engines[HotBot]
// with chkHotBot, Label3 and kHEngineKey.
struct EngineRow {
  const char* box;
  int top;
  const char* label;
  const char* text;
  int labelWidth;
  SettingKey key;
};

// In the order of frmProp::Engine.
constexpr std::array<EngineRow, frmProp::kEngineCount> kEngineRows{{
    {"chkAltaVista", 360, "Label1", "AltaVista", 855, kAEngineKey},
    {"chkExcite", 600, "Label2", "Excite", 615, kEEngineKey},
    {"chkHotBot", 840, "Label3", "Hotbot", 615, kHEngineKey},
    {"chkInfoseek", 1080, "Label4", "Infoseek", 735, kIEngineKey},
    {"chkLycos", 1320, "Label5", "Lycos", 615, kLEngineKey},
    {"chkYahoo", 1560, "Label6", "Yahoo!", 615, kYEngineKey},
    {"chkUD", 1920, "Label7", "User-Defined", 975, kUDEngineKey},
}};

// The order in which opening the dialog reads the engine switches.
constexpr std::array<frmProp::Engine, frmProp::kEngineCount> kLoadOrder{
    frmProp::Yahoo,  frmProp::UserDefined, frmProp::Lycos,     frmProp::Infoseek,
    frmProp::HotBot, frmProp::Excite,      frmProp::AltaVista,
};

CheckBox MakeBox(std::string name, Twips place) { return {MakeControl(std::move(name), place), false}; }

}  // namespace

frmProp::frmProp(Services services) : services_(std::move(services)) {
  TabStrip1 = MakeControl("TabStrip1", {120, 120, 4335, 3255});
  TaskBarIcon = MakeControl("TaskBarIcon", {240, 600, 4095, 1815}, "Task Bar Icon");
  chkIcon = MakeBox("chkIcon", {360, 360, 255, 255});
  lblTBIcon = MakeControl("lblTBIcon", {1320, 360, 2655, 255}, "Enable Task Bar Icon on Open");
  chkShortcut = MakeBox("chkShortcut", {360, 720, 255, 255});
  lblShortcut = MakeControl("lblShortcut", {1320, 720, 2415, 255}, "Enable Desktop Shortcut");
  chkStartUp = MakeBox("chkStartUp", {360, 1080, 255, 195});
  lblStartUp = MakeControl("lblStartUp", {1320, 1080, 2535, 255}, "Enable Task Bar Icon on StartUp");
  chkFileType = MakeBox("chkFileType", {360, 1440, 255, 255});
  lblFileType = MakeControl("lblFileType", {1320, 1440, 2655, 255}, "Open .bkm Files with Linkshelf");
  cmdChangeDir = MakeControl("cmdChangeDir", {1200, 2520, 2175, 495}, "Change Directory");
  SearchEngines = MakeControl("SearchEngines", {240, 480, 4095, 2415}, "Search Engines");
  for (std::size_t i = 0; i < engines.size(); ++i) {
    const EngineRow& row = kEngineRows[i];
    engines[i].box = MakeBox(row.box, {360, row.top, 255, 255});
    engines[i].label = MakeControl(row.label, {720, row.top, row.labelWidth, 255}, row.text);
    engines[i].key = row.key;
  }
}

void frmProp::Save(const SettingKey& key, const std::string& value) {
  if (const ActionResult saved = SaveSetting(services_.registry, key, value); !saved)
    services_.dialogs.MsgBox(saved.error, "Linkshelf", MsgIcon::Critical);
}

void frmProp::Form_Load() {
  TabStrip1_Click(0);
  if (ReadSetting(services_.registry, kTBIconKey) == "1") {
    // Set first because the handler branches on it: with the box still clear, chkIcon_Click would
    // remove the tray icon and store "0" over the "1" just read.
    chkIcon.ticked = true;
    chkIcon_Click();
  }
  for (const Engine engine : kLoadOrder) {
    // A switch counts as on only when it reads exactly "1"; with other text the box is left alone
    // and nothing is written.
    if (ReadSetting(services_.registry, engines[engine].key) != "1") continue;
    engines[engine].box.ticked = true;
    // EngineClick would always ask here. With an address stored, ask is false and the switch is
    // just written back as "1"; with none, the prompts open during loading.
    if (engine == UserDefined)
      UserDefinedClick(ReadSetting(services_.registry, kUEngineKey).empty());
    else
      EngineClick(engine);
  }
  if (services_.shortcuts.Exists(DesktopItem::Desktop)) {
    chkShortcut.ticked = true;
    chkShortcut_Click();
  }
  if (services_.shortcuts.Exists(DesktopItem::StartUp)) {
    chkStartUp.ticked = true;
    chkStartUp_Click();
  }
  // Assigned without calling the handler, so opening the dialog does not claim the file type.
  chkFileType.ticked = services_.shortcuts.DefaultForFileType() == FileTypeDefault::ThisProgram;
}

void frmProp::TabStrip1_Click(int index) {
  if (index < 0 || index >= static_cast<int>(tabs.size())) return;
  selectedTab = index;
  // Tabs are told apart by their text, so renaming "General" in tabs without changing this test
  // would show the engines on every tab.
  const bool general = tabs[static_cast<std::size_t>(index)] == "General";
  TaskBarIcon.visible = general;
  cmdChangeDir.visible = general;
  SearchEngines.visible = !general;
}

void frmProp::chkIcon_Click() {
  if (chkIcon.ticked) {
    services_.tray.AddTrayIcon();
    Save(kTBIconKey, "1");
  } else {
    services_.tray.RemoveTrayIcon();
    Save(kTBIconKey, "0");
  }
}

void frmProp::chkShortcut_Click() { ShortcutClick(chkShortcut, DesktopItem::Desktop); }
void frmProp::chkStartUp_Click() { ShortcutClick(chkStartUp, DesktopItem::StartUp); }

// The item has to belong to the box, because after a failed removal the box is set from whether
// that item still exists.
void frmProp::ShortcutClick(CheckBox& box, DesktopItem item) {
  ActionResult result;
  if (box.ticked) {
    if (onBusy) onBusy(true);
    result = services_.shortcuts.Create(item);
    if (onBusy) onBusy(false);
  } else {
    result = services_.shortcuts.Remove(item);
  }
  if (result) return;
  // A shortcut that could not be made leaves the box unticked; one that could
  // not be removed is still there, so its box is ticked again.
  box.ticked = !box.ticked && services_.shortcuts.Exists(item);
  services_.dialogs.MsgBox(result.error, "Linkshelf", MsgIcon::Exclamation);
}

void frmProp::chkFileType_Click() {
  // Clearing the box changes nothing on the desktop. If this program is still the default, the
  // tick returns with the explanation; if it no longer is, the box stays clear and nothing is
  // said.
  if (!chkFileType.ticked) {
    chkFileType.ticked = services_.shortcuts.DefaultForFileType() == FileTypeDefault::ThisProgram;
    if (chkFileType.ticked) services_.dialogs.MsgBox(kFileTypeKept, "Linkshelf", MsgIcon::Information);
    return;
  }
  if (onBusy) onBusy(true);
  ActionResult result = services_.shortcuts.Create(DesktopItem::FileType);
  // Runs only if the file-type item was created, and replaces result, so the message below carries
  // the error of the step that failed.
  if (result) result = services_.shortcuts.MakeDefaultForFileType();
  if (onBusy) onBusy(false);
  if (result) return;
  // Read back rather than just cleared, since the program may have been the default before the
  // failed attempt.
  chkFileType.ticked = services_.shortcuts.DefaultForFileType() == FileTypeDefault::ThisProgram;
  services_.dialogs.MsgBox(result.error, "Linkshelf", MsgIcon::Exclamation);
}

void frmProp::cmdChangeDir_Click() {
  if (services_.changeDirectory) services_.changeDirectory();
}

void frmProp::EngineClick(Engine engine) {
  if (engine == UserDefined) {
    UserDefinedClick(true);
    return;
  }
  Save(engines[engine].key, engines[engine].box.ticked ? "1" : "0");
}

void frmProp::UserDefinedClick(bool ask) {
  const SettingKey& key = engines[UserDefined].key;
  if (!engines[UserDefined].box.ticked) {
    // The template and name stay, so ticking again and cancelling brings them back.
    Save(key, "0");
    return;
  }
  if (!ask) {
    Save(key, "1");
    return;
  }
  // The prompts start with the stored engine, so OK keeps it as it is.
  const std::string address =
      services_.dialogs.InputBox(kAddressPrompt, kEngineTitle, ReadSetting(services_.registry, kUEngineKey))
          .value_or("");
  // Cancel and an emptied field both arrive as "", so the name prompt is skipped and the stored
  // address and name are kept.
  if (!address.empty()) {
    const std::string name =
        services_.dialogs.InputBox(kNamePrompt, kEngineTitle, ReadSetting(services_.registry, kUEngineNameKey))
            .value_or("");
    Save(kEngineKey, "User");
    Save(kUEngineKey, address);
    Save(kUEngineNameKey, name);
  }
  // Reached with or without a new address, so cancelling the first prompt still turns the switch
  // on.
  Save(key, "1");
}

}  // namespace linkshelf
