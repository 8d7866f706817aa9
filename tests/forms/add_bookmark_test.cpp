/*
 * Drives the add-bookmark dialog over a bookmark file on disk, with the message boxes, the clock
 * and the main window faked. A test writes the file, loads the dialog, sets captions as a user
 * would type them and calls btnAdd_Click. It then compares the file byte for byte and looks at the
 * messages, the loaded flag and the resets the main window counted. The order matters: loading
 * reads the category list from the file and fills in defaults, so the file has to be there first
 * and the captions have to be set afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fakes/DataFileFixture.h"
#include "fakes/FakeMainWindow.h"
#include "forms/dialogs/frmAddBookmark.h"
#include "store/BatchWriter.h"
#include "store/Readers.h"

namespace linkshelf {
namespace {

using fakes::CrLf;
using fakes::Message;

// Members are built in the order they are declared, and form takes references to parts of f and to
// main, so both must stay above it. A new Dialog also starts with no messages and no resets, which
// the exact counts in the tests depend on.
struct Dialog {
  fakes::DataFileFixture f;
  fakes::FakeMainWindow main;
  frmAddBookmark form{f.file, f.dialogs, f.clock, main};
};

// One category and one record: category News, name P, address A, no description, dated 1/1/99. It
// ends in CR LF, so the result of a plain append can be written as kNews followed by the new line.
const std::string kNews = CrLf({"News?>>", "Links-", "News>>P>A>>>1/1/99>>>>"});

// The before and after texts are whole files. For a refusal, after repeats before, and written
// then also stands for the return value, the reset count and whether the dialog closes.
struct AddCase {
  const char* what;
  std::string before;
  std::string category, name, address, description;
  bool written;
  std::string after;
  std::vector<Message> messages;
};

// The rows fix two shapes of a successful add. A category the file knows, in whatever letter case,
// gets one record line at the end. A new one also gets a category line above the divider, and its
// record stands between empty lines: adding Search to kNews puts an empty line and Search?>>
// before News?>>, then appends two empty lines, the record and one more empty line.
TEST(AddBookmark, WritesTheRecordOrRefusesIt) {
  // No row expects more than one message, so where two rules are broken at once the table also
  // fixes which of them is told: a disallowed character goes before the divider text and before
  // missing fields.
  const Message disallowed{kDisallowedCharacterMessage, "Error", MsgIcon::None};
  const Message divider{kDividerTextMessage, "Error", MsgIcon::None};
  // The missing fields are joined into one sentence, so an empty category and address give "Please
  // enter a category and an address" in a single message.
  const auto missing = [](const std::string& what) { return Message{"Please enter " + what, "Error", MsgIcon::None}; };
  // Shared by two rows, because a file of no bytes and one holding just the empty-file line must
  // end up identical. The date 12/24/98 comes from the fake clock's default.
  const std::string newFile = CrLf({"", "Search?>>", "Links-", "", "", "Search>>Finder>A1>Web>>12/24/98>>>>", ""});
  // clang-format off
  const std::vector<AddCase> cases = {
      {"new file: the empty-file line becomes the divider", CrLf({"-Links-"}), "Search", "Finder", "A1", "Web", true,
       newFile, {}},
      {"zero-byte file is written like a new file", "", "Search", "Finder", "A1", "Web", true, newFile, {}},
      {"category in another letter case: appended, carrying the case as typed", kNews, "NEWS", "Q", "B", "", true,
       kNews + CrLf({"NEWS>>Q>B>>>12/24/98>>>>"}), {}},
      {"text before an empty-file line stays in front of the new category line",
       CrLf({"Old?>>", "-Links-", "Old>>P>A>>>1>>>>"}), "Search", "F", "A1", "", true,
       CrLf({"Old?>>", "Search?>>", "Links-", "Old>>P>A>>>1>>>>", "", "", "Search>>F>A1>>>12/24/98>>>>", ""}), {}},
      {"a second new category comes first", kNews, "Search", "F", "A1", "", true,
       CrLf({"", "Search?>>", "News?>>", "Links-", "News>>P>A>>>1/1/99>>>>", "", "", "Search>>F>A1>>>12/24/98>>>>", ""}),
       {}},
      {"last line without CR LF: the record still gets a line of its own",
       "News?>>\r\nLinks-\r\nNews>>P>A>>>1/1/99>>>>", "News", "Q", "B", "", true,
       kNews + CrLf({"News>>Q>B>>>12/24/98>>>>"}), {}},
      {"category line last, without CR LF", "Links-\r\nNews?>>", "News", "Q", "B", "", true,
       CrLf({"Links-", "News?>>", "News>>Q>B>>>12/24/98>>>>"}), {}},
      {"line breaks in any field become spaces", kNews, "News", "x\ry", "B", "a\r\nb\nc", true,
       kNews + CrLf({"News>>x y>B>a b c>>12/24/98>>>>"}), {}},
      {"a query in the address is stored", kNews, "News", "Q", "http://x/?q=1", "", true,
       kNews + CrLf({"News>>Q>http://x/?q=1>>>12/24/98>>>>"}), {}},
      {"? that would read as a category line", kNews, "News", "Q", "http://x/?", "", false, kNews, {disallowed}},
      {"category ending in ?", kNews, "Why?", "Q", "B", "", false, kNews, {disallowed}},
      {"> in the category", kNews, "a>b", "Q", "B", "", false, kNews, {disallowed}},
      {"Links- in the name, any case", kNews, "News", "my LINKS-page", "B", "", false, kNews, {divider}},
      {"> and Links- together: the character message only", kNews, "News", "Links-", "B", "x>y", false, kNews,
       {disallowed}},
      {"a Windows-1252 file refuses what it cannot hold", "Caf\xE9?>>\r\nLinks-\r\n", "News", "\xCE\xA9", "B", "",
       false, "Caf\xE9?>>\r\nLinks-\r\n", {{kCodePageRefusal, "Error", MsgIcon::None}}},
      {"empty name: nothing written, and said", kNews, "News", "", "B", "", false, kNews, {missing("a name")}},
      {"empty category", kNews, "", "Q", "B", "", false, kNews, {missing("a category")}},
      {"empty address", kNews, "News", "Q", "", "", false, kNews, {missing("an address")}},
      {"two missing", kNews, "", "Q", "", "", false, kNews, {missing("a category and an address")}},
      {"all three", kNews, "", "", "", "", false, kNews, {missing("a category, a name and an address")}},
      {"a refused character is told before what is missing", kNews, "", "a>b", "B", "", false, kNews,
       {disallowed}},
  };
  // clang-format on
  for (const auto& c : cases) {
    // Built anew for each row, since a refused add leaves the dialog loaded with its texts and its
    // message recorded.
    Dialog d;
    d.f.Write(c.before);
    d.form.EnsureLoaded();
    d.form.cmbCategory.caption = c.category;
    d.form.txtName.caption = c.name;
    d.form.txtAddress.caption = c.address;
    d.form.txtDescription.caption = c.description;
    EXPECT_EQ(d.form.btnAdd_Click(), c.written) << c.what;
    // Checked for refusals too, so a message shown after a partial write would still fail the row.
    EXPECT_EQ(d.f.Content(), c.after) << c.what;
    EXPECT_EQ(d.f.dialogs.messages, c.messages) << c.what;
    // The main window is told to rebuild once after a write and not at all after a refusal, when
    // its view still matches the file.
    EXPECT_EQ(d.main.resets, c.written ? 1 : 0) << c.what;
    // Written: unloaded for the next caller. Refused: still loaded with the texts.
    EXPECT_EQ(d.form.loaded, !c.written) << c.what;
    if (!c.written) {
      // The name has to survive a refusal, so that the user can correct the entry instead of
      // typing it again.
      EXPECT_EQ(d.form.txtName.caption, c.name) << c.what;
    }
  }
}

// An address the chosen category holds already: the user is asked, Yes adds
// it all the same, No leaves the file and keeps the dialog with its texts.
// Another category, or an address that only looks alike, is not asked about.
TEST(AddBookmark, AsksBeforeAddingAnAddressTheCategoryHolds) {
  const std::string before = CrLf({"News?>>", "Links-", "News>>Paper>http://paper.example/>>>1/1/99>>>>"});
  // The question quotes the address and the category as typed, so it says news although the file
  // has News.
  const std::string question = "The address HTTP://Paper.example:80/ is already in the category news. Add it anyway?";
  // The answer has three states: yes, no, and not asked at all. An empty one makes the test
  // require that no question was recorded.
  const struct {
    const char* what;
    std::string category, address;
    std::optional<bool> answer;  // none: not asked
    bool written;
  } cases[] = {
      {"yes", "news", "HTTP://Paper.example:80/", true, true},
      {"no", "news", "HTTP://Paper.example:80/", false, false},
      {"another category", "Travel", "http://paper.example/", std::nullopt, true},
      {"another page", "News", "http://paper.example/Paper", std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Dialog d;
    d.f.Write(before);
    d.form.EnsureLoaded();
    d.form.cmbCategory.caption = c.category;
    d.form.txtName.caption = "Again";
    d.form.txtAddress.caption = c.address;
    // The answer must be queued before the click, because btnAdd_Click asks and goes on within the
    // same call.
    if (c.answer) d.f.dialogs.askAnswers.push_back(*c.answer);
    EXPECT_EQ(d.form.btnAdd_Click(), c.written);
    if (c.answer) {
      // An assertion that stops the test, since the next line reads the first question and there
      // would be none to read.
      ASSERT_EQ(d.f.dialogs.questions.size(), 1u);
      EXPECT_EQ(d.f.dialogs.questions[0].text, question);
    } else {
      EXPECT_TRUE(d.f.dialogs.questions.empty());
    }
    EXPECT_TRUE(d.f.dialogs.messages.empty());
    if (c.written) {
      // The record keeps the category and address as typed, not in the form used for comparing.
      // The closing > makes sure the address field ends there, so a longer address would not
      // match.
      EXPECT_NE(d.f.Content().find(c.category + ">>Again>" + c.address + ">"), std::string::npos) << d.f.Content();
      EXPECT_FALSE(d.form.loaded);
    } else {
      // Answering no counts as a refusal: the bytes stay as they were and the dialog stays open
      // for another address.
      EXPECT_EQ(d.f.Content(), before);
      EXPECT_TRUE(d.form.loaded);
      EXPECT_EQ(d.form.txtAddress.caption, c.address);
    }
  }
}

// Whatever the reason for the failure, the click returns false, adds exactly one error message,
// keeps the dialog loaded and does not reset the main window. Existing and new categories are both
// tried on the read-only file, because one appends and the other also has to insert a category
// line.
TEST(AddBookmark, AFileThatCannotBeReadOrWrittenIsLeftAlone) {
  struct Case {
    const char* what;
    std::string category;
    // A plain function pointer is enough because the lambdas capture nothing; they get the fixture
    // as an argument. It runs before the dialog loads, so loading already meets the broken state.
    void (*arrange)(fakes::DataFileFixture&);
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"data folder gone", "Other", [](fakes::DataFileFixture& f) {
         // The parent folder gone is never created, so the file can be neither read nor made.
         f.file.SetPath(f.dir.path() / "gone" / "Bookmarks.bkm");
       }},
      {"read-only file, existing category", "News", [](fakes::DataFileFixture& f) {
         f.Write(kNews);
         std::filesystem::permissions(f.path(), std::filesystem::perms::owner_read);
       }},
      {"read-only file, new category", "Other", [](fakes::DataFileFixture& f) {
         f.Write(kNews);
         std::filesystem::permissions(f.path(), std::filesystem::perms::owner_read);
       }},
  };
  // clang-format on
  for (const auto& c : cases) {
    Dialog d;
    c.arrange(d.f);
    // False for the row whose folder is gone, as nothing was written there. The comparison of
    // contents is then skipped.
    const bool exists = std::filesystem::is_regular_file(d.f.path());
    const std::string before = exists ? d.f.Content() : "";
    d.form.EnsureLoaded();
    d.form.cmbCategory.caption = c.category;
    d.form.txtName.caption = "Q";
    d.form.txtAddress.caption = "B";
    const std::size_t beforeAdd = d.f.dialogs.messages.size();  // a gone folder is reported as the dialog loads
    EXPECT_FALSE(d.form.btnAdd_Click()) << c.what;
    // Counted from beforeAdd, so the message from loading is not mistaken for the one the click
    // must add.
    ASSERT_EQ(d.f.dialogs.messages.size(), beforeAdd + 1) << c.what;
    EXPECT_EQ(d.f.dialogs.messages.back().title, "Error") << c.what;
    EXPECT_TRUE(d.form.loaded) << c.what;
    EXPECT_EQ(d.main.resets, 0) << c.what;
    if (exists) {
      EXPECT_EQ(d.f.Content(), before) << c.what;
    }
  }
  // What cannot be read is never replaced by a file rebuilt from nothing.
  Dialog d;
  // A folder under the file's name exists but cannot be read as a file. That must not be taken for
  // a missing file, which could simply be created.
  std::filesystem::create_directory(d.f.path());
  d.form.EnsureLoaded();
  d.form.cmbCategory.caption = "Other";
  d.form.txtName.caption = "Q";
  d.form.txtAddress.caption = "B";
  // Told when the dialog loads (its list) and again when Add is pressed.
  ASSERT_EQ(d.f.dialogs.messages.size(), 1u);
  EXPECT_NE(d.f.dialogs.messages[0].text.find("The category list is empty."), std::string::npos);
  EXPECT_FALSE(d.form.btnAdd_Click());
  ASSERT_EQ(d.f.dialogs.messages.size(), 2u);
  EXPECT_NE(d.f.dialogs.messages[1].text.find("could not read"), std::string::npos);
  EXPECT_NE(d.f.dialogs.messages[1].text.find("Nothing was added."), std::string::npos);
  // The folder is still there, so the failed read did not lead to a write over it.
  EXPECT_TRUE(std::filesystem::is_directory(d.f.path()));
}

// With chkMoreValue set, a successful add writes the file and resets the main window as usual but
// leaves the dialog loaded. Name, description and address go back to their defaults while the
// category stays, so several bookmarks can be entered in a row.
TEST(AddBookmark, AddAnotherKeepsTheDialogOpen) {
  Dialog d;
  d.f.Write(kNews);
  d.form.EnsureLoaded();
  // Set after loading, because a fresh load clears it.
  d.form.chkMoreValue = true;
  d.form.cmbCategory.caption = "Search";
  d.form.txtName.caption = "F";
  d.form.txtAddress.caption = "A1";
  d.form.txtDescription.caption = "D";
  ASSERT_TRUE(d.form.btnAdd_Click());
  EXPECT_TRUE(d.form.loaded);
  EXPECT_EQ(d.form.txtName.caption, "");
  EXPECT_EQ(d.form.txtDescription.caption, "");
  EXPECT_EQ(d.form.txtAddress.caption, "http://");
  EXPECT_EQ(d.form.cmbCategory.caption, "Search");
  EXPECT_EQ(d.form.txtAdditionDate.caption, "12/24/98");
  EXPECT_EQ(d.form.focusRequest, "cmbCategory");
  EXPECT_EQ(d.main.resets, 1);
  // The main window has the new category; the dialog's own list does not.
  EXPECT_EQ(d.form.cmbCategoryList, std::vector<std::string>{"News"});

  // The next one finds the category just created and appends.
  d.form.txtName.caption = "G";
  // The category is not set again: it still holds Search from the first add, and this second add
  // relies on that.
  d.form.txtAddress.caption = "A2";
  const std::string before = d.f.Content();
  ASSERT_TRUE(d.form.btnAdd_Click());
  // One line is appended, with no second category line and no empty lines around it. The add
  // therefore looks at the file as it is now, not at the dialog's list, which still lacks Search.
  EXPECT_EQ(d.f.Content(), before + CrLf({"Search>>G>A2>>>12/24/98>>>>"}));
}

// Follows one dialog through load, repeated load and unload, to show which values are set anew and
// which are kept.
TEST(AddBookmark, LoadFillsTheDefaults) {
  Dialog d;
  // The list keeps News and news apart, drops the text after ?>> and also takes stray, whose line
  // stands below the divider.
  d.f.Write(CrLf({"News?>>", "Search?>>", "news?>>", "Links-", "stray?>>after the divider"}));
  d.f.clock.date = "3/4/05";
  // The category chosen in the main window becomes the preset. It must be set before loading,
  // which is when it is read.
  d.main.chosenCategory = "Search";
  d.form.EnsureLoaded();
  EXPECT_TRUE(d.form.loaded);
  EXPECT_EQ(d.form.txtAdditionDate.caption, "3/4/05");
  EXPECT_EQ(d.form.txtAddress.caption, "http://");
  EXPECT_EQ(d.form.cmbCategory.caption, "Search");
  EXPECT_EQ(d.form.cmbCategoryList, (std::vector<std::string>{"News", "Search", "news", "stray"}));
  EXPECT_FALSE(d.form.chkMoreValue);

  d.form.txtAddress_GotFocus();
  EXPECT_EQ(d.form.addressCaret, 7);
  // The label acts for the check box: clicking it turns the cleared value on.
  d.form.lblClick_Click();
  EXPECT_TRUE(d.form.chkMoreValue);

  // Loading a dialog that is loaded keeps what callers or the user put in it.
  d.form.txtName.caption = "typed";
  // Does nothing while loaded is true, so callers may call it freely without losing typed text.
  d.form.EnsureLoaded();
  EXPECT_EQ(d.form.txtName.caption, "typed");
  EXPECT_TRUE(d.form.chkMoreValue);

  // After an unload the next load starts afresh, without a preset now.
  d.form.Form_Unload();
  EXPECT_FALSE(d.form.loaded);
  EXPECT_FALSE(d.form.visible);
  d.main.chosenCategory.reset();
  d.form.EnsureLoaded();
  EXPECT_EQ(d.form.txtName.caption, "");
  EXPECT_EQ(d.form.cmbCategory.caption, "");
  // A category chosen and deleted since is not brought back.
  d.form.Form_Unload();
  // Gone is not among the categories of the file, so the preset is dropped and the field stays
  // empty.
  d.main.chosenCategory = "Gone";
  d.form.EnsureLoaded();
  EXPECT_EQ(d.form.cmbCategory.caption, "");
  EXPECT_FALSE(d.form.chkMoreValue);
}

}  // namespace
}  // namespace linkshelf

namespace linkshelf {
namespace {

// A file written on Windows in code page 1252: the list shows its category
// as text, and picking it adds to that category, byte for byte.
TEST(AddBookmark, ACategoryPickedFromAWindows1252FileIsTheFilesOwn) {
  // The byte E9 is é in code page 1252, while the dialog holds its texts in UTF-8, where the same
  // letter is C3 A9. The test goes through both conversions: to UTF-8 for the list and back to the
  // single byte for the file.
  Dialog d;
  const std::string file = "Caf\xE9?>>\r\nLinks-\r\n";
  d.f.Write(file);
  d.form.EnsureLoaded();
  ASSERT_EQ(d.form.cmbCategoryList, std::vector<std::string>{"Caf\xC3\xA9"});
  // Taken from the list rather than typed, so the very text the dialog offers has to lead back to
  // the category in the file.
  d.form.cmbCategory.caption = d.form.cmbCategoryList.front();
  d.form.txtName.caption = "Menu";
  d.form.txtAddress.caption = "http://cafe.example/";
  EXPECT_TRUE(d.form.btnAdd_Click());
  // The old bytes are untouched and no category line is added, which shows the picked name was
  // recognised. Had it been written as UTF-8, the record would name a category the file does not
  // have.
  EXPECT_EQ(d.f.Content(), file + "Caf\xE9>>Menu>http://cafe.example/>>>12/24/98>>>>\r\n");
}

}  // namespace
}  // namespace linkshelf
