/*
 * Drives the Properties dialog with simulated mouse clicks and checks both what its widgets show
 * and what reaches the settings, tray and shortcuts behind them. A test prepares its shortcuts
 * port, wraps it in Props and calls Open, which loads the model before building the view. Clicks
 * then pass from view to model to the ports, where the results are read. A test that changes the
 * model directly calls Sync so that the widgets follow. The last test swaps the fake shortcuts for
 * the freedesktop ones, working on files in a temporary home.
 */
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <vector>

#include "fakes/FakeDesktopShortcuts.h"
#include "fakes/FakePorts.h"
#include "forms/dialogs/frmProp.h"
#include "platform/linux/FreedesktopShortcuts.h"
#include "store/Registry.h"
#include "ui/PropertiesDialog.h"

using namespace linkshelf;

namespace {

// The dialog over its model with every port faked except the shortcuts,
// which the test chooses.
struct Props {
  // Members are built in this order and destroyed in reverse: registry works on settings, model on
  // the ports above it, and view on model. With view declared above model, the dialog would
  // outlive the model it shows.
  fakes::MemorySettings settings;
  Registry registry{settings};
  fakes::RecordingDialogs dialogs;
  fakes::FakeTray tray;
  int changeDirectory = 0;
  frmProp model;
  std::unique_ptr<PropertiesDialog> view;

  // The callback captures this, so a Props has to stay where it was built.
  explicit Props(DesktopShortcuts& shortcuts)
      : model({registry, dialogs, tray, shortcuts, [this] { ++changeDirectory; }}) {}
  // Whatever the first display should show must be in the ports before this call. QVERIFY returns
  // from Open alone: a window that is not exposed marks the test failed, but the calling test runs
  // on.
  void Open() {
    model.Form_Load();
    view = std::make_unique<PropertiesDialog>(model);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
  }
  template <class T = QWidget>
  T* Find(const char* name) {
    // findChild matches type and object name together and gives null when either differs; many
    // callers use the result unchecked.
    return view->findChild<T*>(name);
  }
  void Click(const char* box) {
    auto* widget = Find<QCheckBox>(box);
    // A box on the page not showing fails here, with its name as the message, so a test has to
    // switch tabs first.
    QVERIFY2(widget && widget->isVisible(), box);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
  }
};

}  // namespace

class PropertiesDialogTest : public QObject {
  Q_OBJECT
 private slots:
  void showsTheGeneralPageAtItsGeometry();
  void tabsSwitchPages();
  void everyBoxShowsItsWholeIndicator();
  void boxesActAtOnce();
  void aShortcutThatFailsIsUntickedAndReported();
  void clickingALabelClicksItsBox();
  void realShortcutsUnderAPrivateHome();
};

void PropertiesDialogTest::showsTheGeneralPageAtItsGeometry() {
  fakes::FakeDesktopShortcuts shortcuts;
  shortcuts.present[DesktopItem::StartUp] = true;
  Props p(shortcuts);
  p.Open();
  // Expected places are written in twips, 1440 to the inch, and converted for this dialog: 4680
  // twips are 3.25 inches, or 312 pixels at 96 dpi.
  const TwipsScale scale(*p.view);
  QCOMPARE(p.view->windowTitle(), QString("Properties"));
  // One row taller than designed, for the file-type box.
  QCOMPARE(p.view->size(), scale.Size(4680, 3555));
  QCOMPARE(p.Find<QGroupBox>("TaskBarIcon")->title(), QString("Task Bar Icon"));
  QCOMPARE(p.Find<QGroupBox>("TaskBarIcon")->geometry(), scale.Rect({240, 600, 4095, 1815}));
  QCOMPARE(p.Find<QLabel>("lblStartUp")->text(), QString("Enable Task Bar Icon on StartUp"));
  QCOMPARE(p.Find<QLabel>("lblFileType")->text(), QString("Open .bkm Files with Linkshelf"));
  QCOMPARE(p.Find<QWidget>("cmdChangeDir")->geometry(), scale.Rect({1200, 2520, 2175, 495}));
  QVERIFY2(!p.Find<QCheckBox>("chkFileType")->isChecked(), "the program is not the default");
  QVERIFY(p.Find<QGroupBox>("TaskBarIcon")->isVisible());
  QVERIFY(!p.Find<QGroupBox>("SearchEngines")->isVisible());
  QVERIFY(!p.Find<QCheckBox>("chkShortcut")->isChecked());
  QVERIFY2(p.Find<QCheckBox>("chkStartUp")->isChecked(), "an existing start-up shortcut ticks its box");
}

void PropertiesDialogTest::tabsSwitchPages() {
  fakes::FakeDesktopShortcuts shortcuts;
  Props p(shortcuts);
  p.Open();
  auto* tabs = p.Find<QTabWidget>("TabStrip1")->tabBar();
  QCOMPARE(tabs->tabText(1), QString("Search Engines"));
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
  QCOMPARE(p.model.selectedTab, 1);
  QVERIFY(p.Find<QGroupBox>("SearchEngines")->isVisible());
  QVERIFY(!p.Find<QGroupBox>("TaskBarIcon")->isVisible());
  // Checked apart from the group box, because a hidden group box does not by itself prove that the
  // button went with its page.
  QVERIFY(!p.Find<QWidget>("cmdChangeDir")->isVisible());
  QCOMPARE(p.Find<QLabel>("Label6")->text(), QString("Yahoo!"));
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
  QVERIFY(p.Find<QGroupBox>("TaskBarIcon")->isVisible());
  QTest::mouseClick(p.Find<QWidget>("cmdChangeDir"), Qt::LeftButton);
  QCOMPARE(p.changeDirectory, 1);
}

// The start-up box is designed 195 twips high, less than the style's
// indicator: drawn at that height its lower edge was cut off.
void PropertiesDialogTest::everyBoxShowsItsWholeIndicator() {
  fakes::FakeDesktopShortcuts shortcuts;
  Props p(shortcuts);
  p.Open();
  for (int tab : {0, 1}) {
    p.model.TabStrip1_Click(tab);
    p.view->Sync();
    for (QCheckBox* box : p.view->findChildren<QCheckBox*>()) {
      // findChildren returns the boxes of both pages; skipping the hidden ones leaves those of the
      // tab just chosen.
      if (!box->isVisible()) continue;
      QStyleOptionButton option;
      option.initFrom(box);
      // The style gives the indicator's rectangle in the box's own coordinates, so a box too low
      // for it fails the containment check.
      const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
      QVERIFY2(box->rect().contains(indicator), qPrintable(box->objectName()));
      // A box made taller must still lie inside its parent, which clips its children; geometry is
      // in the parent's coordinates.
      QVERIFY2(box->parentWidget()->rect().contains(box->geometry()), qPrintable(box->objectName()));
    }
  }
  // The extra height belongs to the view alone: the model keeps the designed 195 twips, 13 pixels
  // at 96 dpi.
  QCOMPARE(p.model.chkStartUp.control.place.height, 195);
}

void PropertiesDialogTest::boxesActAtOnce() {
  fakes::FakeDesktopShortcuts shortcuts;
  Props p(shortcuts);
  p.Open();
  p.Click("chkIcon");
  QVERIFY(p.tray.shown);
  QCOMPARE(p.settings.Get("Settings", "TBIcon"), std::optional<std::string>("1"));
  p.Click("chkShortcut");
  QVERIFY(shortcuts.present[DesktopItem::Desktop]);
  p.Click("chkShortcut");
  QVERIFY(!shortcuts.present[DesktopItem::Desktop]);

  p.model.TabStrip1_Click(1);
  p.view->Sync();
  p.Click("chkLycos");
  QCOMPARE(p.settings.Get("Search", "LEngine"), std::optional<std::string>("1"));
  // Both answers must be queued before the click, since the box asks for them while the click is
  // handled. The second becomes the engine's name.
  p.dialogs.inputAnswers = {"https://find.example/?q=!SEARCH!", "Mine"};
  p.Click("chkUD");
  QCOMPARE(p.settings.Get("Search", "UEngineName"), std::optional<std::string>("Mine"));
  QVERIFY(p.Find<QCheckBox>("chkUD")->isChecked());
}

void PropertiesDialogTest::aShortcutThatFailsIsUntickedAndReported() {
  fakes::FakeDesktopShortcuts shortcuts;
  shortcuts.failCreate[DesktopItem::StartUp] = "Could not write /x/autostart/linkshelf.desktop: Read-only file system.";
  Props p(shortcuts);
  p.Open();
  // The click itself ticks the box, so a failed creation has to take the tick back.
  p.Click("chkStartUp");
  QVERIFY(!p.Find<QCheckBox>("chkStartUp")->isChecked());
  QCOMPARE(p.dialogs.messages.size(), std::size_t{1});
  QCOMPARE(p.dialogs.messages[0].text, shortcuts.failCreate[DesktopItem::StartUp]);
}

// Each box has no text of its own; its label stands for it, as a box's text
// does: a click on the label clicks the box, and its action runs.
void PropertiesDialogTest::clickingALabelClicksItsBox() {
  fakes::FakeDesktopShortcuts shortcuts;
  Props p(shortcuts);
  p.Open();
  struct Pair {
    int tab;
    const char* label;
    const char* box;
  };
  const std::vector<Pair> pairs{
      {0, "lblTBIcon", "chkIcon"},     {0, "lblShortcut", "chkShortcut"},
      {0, "lblStartUp", "chkStartUp"}, {0, "lblFileType", "chkFileType"},
      {1, "Label1", "chkAltaVista"},   {1, "Label2", "chkExcite"},
      {1, "Label3", "chkHotBot"},      {1, "Label4", "chkInfoseek"},
      {1, "Label5", "chkLycos"},       {1, "Label6", "chkYahoo"},
      {1, "Label7", "chkUD"},
  };
  for (const auto& pair : pairs) {
    p.model.TabStrip1_Click(pair.tab);
    p.view->Sync();
    auto* label = p.Find<QLabel>(pair.label);
    auto* box = p.Find<QCheckBox>(pair.box);
    QVERIFY2(label && box && label->isVisible(), pair.label);
    // A click toggles, so a box that was already ticked would end up cleared and fail the check
    // below.
    QVERIFY2(!box->isChecked(), pair.box);
    QTest::mouseClick(label, Qt::LeftButton, {}, label->rect().center());
    QVERIFY2(box->isChecked(), pair.label);
  }
  // A tick alone would not show that the box's action ran, so some of the stored results are
  // checked too.
  QCOMPARE(p.settings.Get("Settings", "TBIcon"), std::optional<std::string>("1"));
  QVERIFY(shortcuts.present[DesktopItem::StartUp]);
  QCOMPARE(shortcuts.fileTypeDefault, FileTypeDefault::ThisProgram);
  QCOMPARE(p.settings.Get("Search", "YEngine"), std::optional<std::string>("1"));
  QCOMPARE(p.settings.Get("Search", "UDEngine"), std::optional<std::string>("1"));
  // The loop ended on tab 1, so Label6 is still showing. Yahoo was ticked in the loop; this second
  // click clears it and the stored value goes from 1 to 0.
  QTest::mouseClick(p.Find<QLabel>("Label6"), Qt::LeftButton);
  QVERIFY(!p.Find<QCheckBox>("chkYahoo")->isChecked());
  QCOMPARE(p.settings.Get("Search", "YEngine"), std::optional<std::string>("0"));
}

void PropertiesDialogTest::realShortcutsUnderAPrivateHome() {
  namespace fs = std::filesystem;
  fakes::TempDir root;
  const fs::path home = root.path() / "home";
  const fs::path program = home / "bin" / "linkshelf";
  fs::create_directories(program.parent_path());
  std::ofstream(program) << "#!/bin/sh\n";
  fs::permissions(program, fs::perms::owner_all);
  FreedesktopShortcuts shortcuts({home.string(), "", "", ""}, {program.string(), {}});
  Props p(shortcuts);
  p.Open();
  QVERIFY(!p.Find<QCheckBox>("chkShortcut")->isChecked());

  p.Click("chkShortcut");
  p.Click("chkStartUp");
  QVERIFY(p.dialogs.messages.empty());
  QVERIFY(fs::exists(home / "Desktop/linkshelf.desktop"));
  QVERIFY(fs::exists(home / ".config/autostart/linkshelf.desktop"));
  QVERIFY(p.Find<QCheckBox>("chkShortcut")->isChecked());

  // A second opening finds both and ticks them.
  Props again(shortcuts);
  // This Props has fresh settings and shares just the shortcuts object with the first, so the
  // ticks cannot come from saved settings.
  again.Open();
  QVERIFY(again.Find<QCheckBox>("chkShortcut")->isChecked());
  QVERIFY(again.Find<QCheckBox>("chkStartUp")->isChecked());
  again.Click("chkStartUp");
  QVERIFY(!fs::exists(home / ".config/autostart/linkshelf.desktop"));
  QVERIFY(fs::exists(home / "Desktop/linkshelf.desktop"));
}

QTEST_MAIN(PropertiesDialogTest)
#include "tst_properties_dialog.moc"
