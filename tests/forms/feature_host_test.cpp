#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "desktop/QuickLinks.h"
#include "fakes/DataFileFixture.h"
#include "fakes/FakeDesktop.h"
#include "fakes/FakeFeatureHost.h"
#include "fakes/FakeLinkChecker.h"
#include "fakes/FakePorts.h"
#include "fakes/FakePrinter.h"
#include "fakes/FakeProgramPorts.h"
#include "fakes/FakeSpecialFolders.h"
#include "forms/dialogs/frmAddBookmark.h"
#include "forms/dialogs/frmQuickLink.h"
#include "forms/main/ArrangeCommands.h"
#include "forms/main/BrowserImport.h"
#include "forms/main/CheckLinksFeature.h"
#include "forms/main/DesktopCommands.h"
#include "forms/main/DuplicatesFeature.h"
#include "forms/main/FavoritesFeature.h"
#include "forms/main/FileCommands.h"
#include "forms/main/FindPrintCommands.h"
#include "forms/main/UndoCommands.h"
#include "forms/main/frmMain.h"
#include "store/Registry.h"

// The features join the main window only through FeatureHost: each is built
// here over a host that is not the window.
namespace linkshelf {
namespace {

using namespace fakes;

void CollectItems(const std::vector<MenuItem>& items, bool boundOnly, std::set<std::string>& out) {
  for (const MenuItem& item : items) {
    if (item.IsSeparator()) continue;
    if (!item.items.empty()) {
      CollectItems(item.items, boundOnly, out);
    } else if (!boundOnly || item.command) {
      out.insert(item.name);
    }
  }
}

std::set<std::string> BoundItems(const MenuTable& menus) {
  std::set<std::string> out;
  CollectItems(menus.bar, true, out);
  return out;
}

// The other ports the features take, besides the host's.
struct FeaturePorts {
  RecordingPrinter printer;
  ScriptedPrompts prompts;
  FixedSpecialFolders folders;
  NoProgress progress;
  RecordingHelp help;
  RecordingPrograms programs;
  FakeLinkChecker links;
};

// Each item of the main window's menus is bound by the window itself or by
// exactly one feature: an item no one binds stays greyed out, and one bound
// twice runs only the later feature's command.
TEST(FeatureLayer, EveryMenuItemIsBoundByTheWindowOrByExactlyOneFeature) {
  FakeProgramPorts ports;
  FeaturePorts more;
  Registry quickRegistry{ports.settings};
  QuickLinks quickLinks{quickRegistry, ports.shell, ports.dialogs};

  struct Feature {
    const char* name;
    std::function<void(FeatureHost&)> build;  // builds the feature and lets it go
  };
  const std::vector<Feature> features = {
      {"file commands", [&](FeatureHost& host) { FileCommands f(host, more.progress); }},
      {"find and print",
       [&](FeatureHost& host) { FindPrintCommands f(host, more.printer, more.prompts, more.progress); }},
      {"favorites", [&](FeatureHost& host) { FavoritesFeature f(host, more.folders); }},
      {"arrange", [&](FeatureHost& host) { ArrangeCommands f(host); }},
      {"browser import", [&](FeatureHost& host) { BrowserImport f(host, more.folders); }},
      {"duplicates", [&](FeatureHost& host) { DuplicatesFeature f(host); }},
      {"undo", [&](FeatureHost& host) { UndoCommands f(host); }},
      {"desktop commands", [&](FeatureHost& host) { DesktopCommands f(host, quickLinks, more.help, more.programs); }},
      {"check links", [&](FeatureHost& host) { CheckLinksFeature f(host, more.links); }},
  };

  std::map<std::string, std::string> owner;  // item -> who bound it
  frmMain main{ports.Ports()};
  std::set<std::string> windows = BoundItems(main.menus);
  windows.insert("mnuCategoriesPaste");  // bound by the window at the first Copy or Cut
  for (const std::string& item : windows) owner[item] = "the window";
  for (const Feature& feature : features) {
    FakeFeatureHost host{ports.Ports()};
    feature.build(host);
    const std::set<std::string> bound = BoundItems(host.menus);
    EXPECT_FALSE(bound.empty()) << feature.name;
    for (const std::string& item : bound) {
      const auto [it, fresh] = owner.emplace(item, feature.name);
      EXPECT_TRUE(fresh) << item << " is bound by " << it->second << " and by " << feature.name;
    }
  }

  std::set<std::string> everyItem;
  CollectItems(MenuTable::MainMenus().bar, false, everyItem);
  std::set<std::string> owned;
  for (const auto& [item, who] : owner) owned.insert(item);
  EXPECT_EQ(owned, everyItem);
}

// A feature reads the window only through the host: Set as QuickLink writes
// the typing first, then binds the bookmark the host shows.
TEST(FeatureLayer, AFeatureBuiltOverAHostThatIsNotTheWindow) {
  FakeProgramPorts ports;
  FeaturePorts more;
  Registry registry{ports.settings};
  QuickLinks quickLinks{registry, ports.shell, ports.dialogs};
  FakeFeatureHost host{ports.Ports()};
  DesktopCommands commands(host, quickLinks, more.help, more.programs);

  ASSERT_TRUE(host.menus.Run("mnuSetQuickLink"));
  EXPECT_EQ(host.calls, std::vector<std::string>{"commit"});
  EXPECT_TRUE(ports.host.shown.empty()) << "no bookmark shown, no dialog";

  host.shown.category = "Jazz";
  host.shown.name = "Blue Note";
  host.shown.address = "http://bluenote.example/";
  ports.host.On<frmQuickLink>([](frmQuickLink& form) {
    form.cmbKeys.caption = "F4";
    form.btnOK_Click();
  });
  ASSERT_TRUE(host.menus.Run("mnuSetQuickLink"));
  EXPECT_EQ(ports.host.shown, std::vector<std::string>{"frmQuickLink modal"});
  EXPECT_EQ(registry.GetAppSetting(kAppName, "QuickLinks", "4", ""), "http://bluenote.example/");
  EXPECT_EQ(registry.GetAppSetting(kAppName, "QuickLinks", "4A", ""), "Blue Note");
}

// The window tells the data file's observers after every change the program
// makes to it, by its own commands, by a dialog or by a feature, and after
// another file came into use; reading alone tells none.
TEST(FeatureLayer, TheWindowTellsTheFilesObserversOfEachChange) {
  struct Case {
    const char* what;
    std::function<void(frmMain&, const std::filesystem::path& dir)> act;
    int told;
  };
  const std::vector<Case> cases = {
      {"a category opened and a bookmark shown",
       [](frmMain& main, const auto&) {
         main.Cat_Click(1);
         main.bookmark_Click(1);
       },
       0},
      {"a bookmark deleted",
       [](frmMain& main, const auto&) {
         main.Cat_Click(1);
         main.bookmark_Click(1);
         main.mnuDeleteBookmark_Click();
       },
       1},
      {"a name edited in place",
       [](frmMain& main, const auto&) {
         main.Cat_Click(1);
         main.bookmark_Click(1);
         main.FocusChanged("txtName");
         main.details.txtName.caption = "Evening Paper";
         main.FocusChanged("txtAddress");
       },
       1},
      {"an edit that changes nothing",
       [](frmMain& main, const auto&) {
         main.Cat_Click(1);
         main.bookmark_Click(1);
         main.FocusChanged("txtName");
         main.FocusChanged("txtAddress");
       },
       0},
      {"the Add dialog's add",
       [](frmMain& main, const auto&) {
         frmAddBookmark& form = main.AddBookmarkForm();
         form.EnsureLoaded();
         form.cmbCategory.caption = "News";
         form.txtName.caption = "Wire";
         form.txtAddress.caption = "http://wire.example/";
         form.btnAdd_Click();
       },
       1},
      {"a merge by the File commands",
       [](frmMain& main, const std::filesystem::path& dir) {
         NoProgress progress;
         FileCommands commands(main, progress);
         std::ofstream(dir / "Other.bkm", std::ios::binary)
             << CrLf({"Links-", "News>>Wire>http://wire.example/>>>12/27/98>>>>"});
         commands.MergeFile((dir / "Other.bkm").string());
       },
       1},
      {"another file opened by the File commands",
       [](frmMain& main, const std::filesystem::path& dir) {
         NoProgress progress;
         FileCommands commands(main, progress);
         std::ofstream(dir / "Other.bkm", std::ios::binary) << CrLf({"Links-"});
         commands.OpenFile((dir / "Other.bkm").string());
       },
       1},
  };
  for (const Case& c : cases) {
    FakeProgramPorts ports;
    TempDir dir;
    ports.settings.Set("Settings", "Directory", dir.path().string());
    std::ofstream(dir.path() / "Bookmarks.bkm", std::ios::binary)
        << CrLf({"News?>>", "Links-", "News>>Paper>http://paper.example/>>>12/26/98>>>>"});
    frmMain main{ports.Ports()};
    main.Form_Load({});
    int told = 0;
    main.OnFileChanged([&told] { ++told; });
    c.act(main, dir.path());
    EXPECT_EQ(told, c.told) << c.what;
  }
}

}  // namespace
}  // namespace linkshelf
