/*
 * Tests the twelve function-key slots, each a copy of a bookmark's address and name, and the
 * dialog that fills them. Binding passes through the registry into the settings as two values;
 * opening reads the slot back and hands the address to the shell, and a refusal by the shell is
 * shown as a message. The dialog turns the typed key text into a slot number, binds the slot and
 * closes only if that worked.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "desktop/QuickLinks.h"
#include "fakes/FakePorts.h"
#include "forms/dialogs/frmQuickLink.h"

namespace linkshelf {
namespace {

using namespace fakes;

// Kept apart from the GoogleTest class so that a loop can build a new one for each row, and no row
// sees the bindings or messages of another. The members stand in order of need: quickLinks is
// built from the registry, shell and dialogs above it.
struct SlotFixture {
  MemorySettings settings;
  Registry registry{settings};
  RecordingShell shell;
  RecordingDialogs dialogs;
  QuickLinks quickLinks{registry, shell, dialogs};

  // OK in the dialog with `key` typed, for the bookmark given.
  frmQuickLink Dialog(const std::string& address, const std::string& name) {
    // The form is loaded and nothing more; the caller sets the key text and calls btnOK_Click. It
    // works on this fixture's quickLinks and dialogs, so the fixture has to outlive it.
    frmQuickLink form(quickLinks, dialogs, address, name);
    form.Form_Load();
    return form;
  }
};

class QuickLinksTest : public ::testing::Test, protected SlotFixture {};

TEST(QuickLinkKeys, FunctionKeysMapToSlotsAndNothingElse) {
  // The slot is the key code less 111: 112 gives 1, 117 gives 6 and 123 gives 12. The neighbours
  // 111 and 124 fall outside and give no slot.
  const std::pair<int, std::optional<int>> codes[] = {
      {111, std::nullopt}, {112, 1}, {113, 2}, {117, 6}, {123, 12}, {124, std::nullopt}, {0, std::nullopt}};
  for (const auto& [code, slot] : codes) EXPECT_EQ(QuickLinks::SlotForKeyCode(code), slot) << code;

  // Names must match exactly. Lower case, a leading zero and a blank on either side are refused,
  // not corrected.
  const std::pair<const char*, std::optional<int>> names[] = {{"F1", 1},
                                                              {"F5", 5},
                                                              {"F12", 12},
                                                              {"f5", std::nullopt},
                                                              {"F0", std::nullopt},
                                                              {"F13", std::nullopt},
                                                              {" F1", std::nullopt},
                                                              {"F01", std::nullopt},
                                                              {"F1 ", std::nullopt},
                                                              {"", std::nullopt}};
  for (const auto& [name, slot] : names) EXPECT_EQ(QuickLinks::SlotForKeyName(name), slot) << name;
}

TEST_F(QuickLinksTest, BindingWritesBothValuesAndTheKeyOpensTheCopy) {
  EXPECT_EQ(quickLinks.Bind(3, "http://a.example/", "A"), "");
  EXPECT_EQ(quickLinks.Bind(3, "http://b.example/", "B"), "");
  // Slot 3 keeps its address under "3" and its name under "3A". The second bind replaced both.
  EXPECT_EQ(settings.Get("QuickLinks", "3"), "http://b.example/");
  EXPECT_EQ(settings.Get("QuickLinks", "3A"), "B");
  EXPECT_TRUE(quickLinks.Open(3));
  // The same bookmark on another key; a slot is a copy, nothing ties the two.
  EXPECT_EQ(quickLinks.Bind(4, "http://b.example/", "B"), "");
  EXPECT_TRUE(quickLinks.Open(4));
  EXPECT_EQ(shell.opened, (std::vector<std::string>{"http://b.example/", "http://b.example/"}));
}

TEST_F(QuickLinksTest, UnboundOrOutOfRangeSlotsOpenNothing) {
  // A slot with a name but no address counts as unbound.
  settings.Set("QuickLinks", "7A", "Name without an address");
  for (const int n : {12, 7, 0, 13, -1}) EXPECT_FALSE(quickLinks.Open(n)) << n;
  EXPECT_TRUE(shell.opened.empty());
}

TEST_F(QuickLinksTest, AValueTheSettingsCannotHoldIsRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* what;
    std::size_t addressLength, nameLength;
    bool bound;
  };
  // A value must stay below 255 characters: 254 is stored, 255 is refused. In the last row the
  // address is fine and the name too long, so both lengths must be checked before either value is
  // written, or the new address would end up beside the old name.
  const Case cases[] = {
      {"address of 254", 254, 4, true},
      {"address of 255", 255, 4, false},
      {"address of 300", 300, 4, false},
      {"name of 255", 20, 255, false},
  };
  for (const auto& c : cases) {
    SlotFixture f;
    ASSERT_EQ(f.quickLinks.Bind(2, "http://earlier.example/", "Earlier"), "");
    const std::string address = "http://a/" + std::string(c.addressLength - 9, 'x');
    const std::string name(c.nameLength, 'n');
    const std::string problem = f.quickLinks.Bind(2, address, name);
    EXPECT_EQ(problem.empty(), c.bound) << c.what << ": " << problem;
    const QuickLinkSlot kept = f.quickLinks.Read(2);
    if (c.bound) {
      EXPECT_EQ(kept.address, address) << c.what;
      continue;
    }
    EXPECT_NE(problem.find("F2"), std::string::npos) << problem;
    EXPECT_NE(problem.find("255 characters"), std::string::npos) << problem;
    EXPECT_EQ(kept.address, "http://earlier.example/") << c.what << ": the earlier binding stays";
    EXPECT_EQ(kept.name, "Earlier") << c.what;
  }
}

TEST_F(QuickLinksTest, AnAddressTheShellCannotOpenIsReported) {
  // Binding accepts any text that fits; whether it can be opened shows when the shell is asked.
  // Open and OpenAddress each report the refusal, hence two equal messages.
  ASSERT_EQ(quickLinks.Bind(6, "--help", "Odd"), "");
  shell.refusal = "Linkshelf cannot open \"--help\".";
  EXPECT_FALSE(quickLinks.Open(6));
  EXPECT_FALSE(quickLinks.OpenAddress("--help"));
  EXPECT_EQ(dialogs.messages, (std::vector<Message>(2, Message{shell.refusal, "Linkshelf", MsgIcon::Exclamation})));
  // An unbound key is no failure: nothing happens and nothing is said.
  EXPECT_FALSE(quickLinks.Open(7));
  EXPECT_EQ(dialogs.messages.size(), 2u);
}

TEST_F(QuickLinksTest, DialogStartsWithTheTwelveKeysAndNoText) {
  frmQuickLink form = Dialog("http://x/", "X");
  EXPECT_EQ(form.Caption, "Set QuickLink Key");
  EXPECT_EQ(form.cmbKeysList.front(), "F1");
  EXPECT_EQ(form.cmbKeysList.back(), "F12");
  EXPECT_EQ(form.cmbKeysList.size(), 12u);
  EXPECT_EQ(form.cmbKeys.caption, "");
  EXPECT_EQ(form.cmbKeys.place.left, 1920);
  EXPECT_EQ(form.btnOK.caption, "OK");
}

TEST_F(QuickLinksTest, DialogOkByKeyText) {
  struct Case {
    const char* typed;
    bool closed;
    int messages;      // "Please select a function button"
    const char* slot;  // which slot holds the bookmark afterwards, or ""
  };
  // An empty key text makes OK do nothing, without a message, while a text that names no key is
  // answered with one. In both cases the dialog stays open.
  const Case cases[] = {
      {"", false, 0, ""},     {"f5", false, 1, ""}, {"F5 ", false, 1, ""},
      {"Home", false, 1, ""}, {"F5", true, 0, "5"}, {"F12", true, 0, "12"},
  };
  for (const auto& c : cases) {
    SlotFixture f;
    frmQuickLink form = f.Dialog("http://news.example/", "News");
    form.cmbKeys.caption = c.typed;
    form.btnOK_Click();
    EXPECT_EQ(form.closed, c.closed) << c.typed;
    ASSERT_EQ(static_cast<int>(f.dialogs.messages.size()), c.messages) << c.typed;
    if (c.messages > 0) {
      EXPECT_EQ(f.dialogs.messages[0], (Message{"Please select a function button", "Error", MsgIcon::None}));
    }
    // All twelve slots are read, so a bookmark bound to the wrong key is noticed too. An empty
    // slot text equals no number, so those rows expect every slot to be empty.
    for (int n = 1; n <= 12; ++n) {
      const bool expected = std::to_string(n) == c.slot;
      EXPECT_EQ(f.quickLinks.Read(n).address, expected ? "http://news.example/" : "") << c.typed << " slot " << n;
      EXPECT_EQ(f.quickLinks.Read(n).name, expected ? "News" : "") << c.typed << " slot " << n;
    }
  }
}

TEST_F(QuickLinksTest, DialogCloseBoxBindsNothingAndAFailedBindKeepsItOpen) {
  frmQuickLink closing = Dialog("http://x/", "X");
  closing.cmbKeys.caption = "F1";
  closing.Form_Unload();
  EXPECT_TRUE(closing.closed);
  EXPECT_EQ(quickLinks.Read(1).address, "");

  // The address has 409 characters, over the limit, so the bind is refused. The dialog shows the
  // reason and stays open for another try.
  frmQuickLink tooLong = Dialog("http://x/" + std::string(400, 'y'), "X");
  tooLong.cmbKeys.caption = "F1";
  tooLong.btnOK_Click();
  EXPECT_FALSE(tooLong.closed);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].title, "Error");
}

}  // namespace
}  // namespace linkshelf
