#include "forms/dialogs/frmAbout.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "desktop/HelpCommands.h"
#include "fakes/FakePorts.h"

namespace linkshelf {
namespace {

class FakePrograms final : public Programs {
 public:
  // A name missing from this map counts as not installed, so the empty default is a desktop
  // without any of the programs.
  std::map<std::string, std::string> installed;  // name -> path
  bool startFails = false;
  std::vector<std::vector<std::string>> started;
  std::optional<std::string> Find(const std::string& name) override {
    const auto it = installed.find(name);
    if (it == installed.end()) return std::nullopt;
    return it->second;
  }
  // A refused start is not recorded, so `started` lists successful starts only.
  ActionResult Start(const std::vector<std::string>& argv) override {
    if (startFails) return ActionResult::Fail("cannot start");
    started.push_back(argv);
    return ActionResult::Ok();
  }
};

// The form keeps company with fakes declared before it: members are built in this order and
// destroyed in reverse, so the references handed to the form are valid for its whole life.
struct AboutFixture : ::testing::Test {
  fakes::RecordingShell shell;
  fakes::RecordingDialogs dialogs;
  FakePrograms programs;
  frmAbout form{shell, dialogs, programs};
};

TEST_F(AboutFixture, ShowsTitleAndVersionAndOpensTheMakersSite) {
  form.Form_Load();
  EXPECT_EQ(form.lblVersion.caption, "Version 1.0.0");
  EXPECT_EQ(form.lblTitle.caption, "Linkshelf");
  form.lblQuillmoor_Click();
  EXPECT_EQ(shell.opened, (std::vector<std::string>{kMakerSite}));
  EXPECT_TRUE(dialogs.messages.empty());
  // The earlier click raised no dialog, so the single message expected below belongs to this
  // refused one.
  shell.refusal = "No program on this desktop could open the site.";
  form.lblQuillmoor_Click();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, shell.refusal);
  form.cmdOK_Click();
  EXPECT_TRUE(form.closed);
}

TEST_F(AboutFixture, SystemInfoStartsTheFirstInstalledProgram) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> installed;
    std::vector<std::string> argv;
  };
  // The first case has two programs installed and expects hardinfo, which pins the order of
  // preference; GNOME's case also needs an extra argument to reach the right page.
  const std::vector<Case> cases{
      {"a dedicated program first",
       {{"hardinfo", "/usr/bin/hardinfo"}, {"kinfocenter", "/usr/bin/kinfocenter"}},
       {"/usr/bin/hardinfo"}},
      {"GNOME's page",
       {{"gnome-control-center", "/usr/bin/gnome-control-center"}},
       {"/usr/bin/gnome-control-center", "info-overview"}},
      {"Xfce's", {{"xfce4-about", "/usr/local/bin/xfce4-about"}}, {"/usr/local/bin/xfce4-about"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    programs.installed = c.installed;
    // Form and fake are shared by the cases, so the starts of the previous case must go before the
    // exact comparison.
    programs.started.clear();
    form.cmdSysInfo_Click();
    EXPECT_EQ(programs.started, (std::vector<std::vector<std::string>>{c.argv}));
  }
  EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(AboutFixture, NoSystemInfoProgramOrOneThatWillNotStartGivesTheMessage) {
  // Nothing is installed yet, so the search itself fails here; the second click finds hardinfo but
  // cannot start it. Both must give the same text, hence `expected` twice.
  form.cmdSysInfo_Click();
  programs.installed = {{"hardinfo", "/usr/bin/hardinfo"}};
  programs.startFails = true;
  form.cmdSysInfo_Click();
  const fakes::Message expected{"System Information Is Unavailable At This Time", "Linkshelf", MsgIcon::None};
  EXPECT_EQ(dialogs.messages, (std::vector<fakes::Message>{expected, expected}));
}

class FakeHelp final : public Help {
 public:
  // Left at its default it counts as success: the first two commands must raise no dialog.
  ActionResult result;
  std::vector<std::string> calls;
  ActionResult ShowContents() override {
    calls.push_back("contents");
    return result;
  }
  ActionResult ShowSearch() override {
    calls.push_back("search");
    return result;
  }
};

TEST(HelpCommands, OpenContentsOrSearchAndReportAFailure) {
  FakeHelp help;
  fakes::RecordingDialogs dialogs;
  ShowHelpContents(help, dialogs, "Linkshelf - \\Bookmarks.bkm");
  ShowHelpSearch(help, dialogs, "Linkshelf - \\Bookmarks.bkm");
  EXPECT_EQ(help.calls, (std::vector<std::string>{"contents", "search"}));
  EXPECT_TRUE(dialogs.messages.empty());
  help.result = ActionResult::Fail("The help pages are missing from the program.");
  ShowHelpSearch(help, dialogs, "Linkshelf - \\Bookmarks.bkm");
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].text, "The help pages are missing from the program.");
  EXPECT_EQ(dialogs.messages[0].title, "Linkshelf - \\Bookmarks.bkm");
}

}  // namespace
}  // namespace linkshelf
