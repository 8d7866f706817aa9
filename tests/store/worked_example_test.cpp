/*
 * Takes one data file through three adds, a FormatData and a visit from the details panel. Each
 * step starts from the bytes the previous one left, so the steps cannot be reordered, and a step
 * that reports failure ends the test. The add form and the panel share the fixture's file, dialogs
 * and clock.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/DataFileFixture.h"
#include "fakes/FakeMainWindow.h"
#include "forms/dialogs/frmAddBookmark.h"
#include "forms/main/DetailsPanel.h"
#include "store/FormatData.h"

namespace linkshelf {
namespace {

using fakes::CrLf;

// A collection grown from a new file through the real add routine,
// normalising and a visit, compared byte for byte after every step.
TEST(WorkedExample, NewFileAddsNormaliseAndVisit) {
  fakes::DataFileFixture f;
  fakes::FakeMainWindow main;
  frmAddBookmark add(f.file, f.dialogs, f.clock, main);
  DetailsPanel panel(f.file, f.dialogs, f.clock, f.shell);

  const auto Add = [&](const std::string& date, const std::string& category, const std::string& name,
                       const std::string& address, const std::string& description) {
    // The form is given no date; the one in the new record comes from the clock.
    f.clock.date = date;
    add.EnsureLoaded();
    add.cmbCategory.caption = category;
    add.txtName.caption = name;
    add.txtAddress.caption = address;
    add.txtDescription.caption = description;
    return add.btnAdd_Click();
  };

  f.Write(CrLf({"-Links-"}));

  ASSERT_TRUE(Add("12/24/98", "Search", "Finder", "A1", "Web search"));
  const std::string step2 = CrLf({"", "Search?>>", "Links-", "", "", "Search>>Finder>A1>Web search>>12/24/98>>>>", ""});
  EXPECT_EQ(f.Content(), step2);

  ASSERT_TRUE(Add("12/26/98", "News", "Daily Paper", "A2", ""));
  const std::string step3 = CrLf({"", "News?>>", "Search?>>", "Links-", "Search>>Finder>A1>Web search>>12/24/98>>>>",
                                  "", "", "News>>Daily Paper>A2>>>12/26/98>>>>", ""});
  EXPECT_EQ(f.Content(), step3);

  // "search" differs from the stored "Search?>>" only in case, so no category line is added, and
  // the record keeps the spelling typed.
  ASSERT_TRUE(Add("12/27/98", "search", "Second", "A3", "More"));
  EXPECT_EQ(f.Content(), step3 + CrLf({"search>>Second>A3>More>>12/27/98>>>>"}));

  ASSERT_TRUE(FormatData(f.file));
  // The empty lines between entries are gone, while the records keep their order and spelling.
  const std::string step5 = CrLf({"News?>>", "Search?>>", "Links-", "Search>>Finder>A1>Web search>>12/24/98>>>>",
                                  "News>>Daily Paper>A2>>>12/26/98>>>>", "search>>Second>A3>More>>12/27/98>>>>", ""});
  EXPECT_EQ(f.Content(), step5);

  f.clock.date = "1/3/99";
  ASSERT_TRUE(panel.ShowBookmark("News", "Daily Paper"));
  // The visit fills the empty field before the date added: "A2>>>12/26/98" becomes
  // "A2>>1/3/99>12/26/98".
  EXPECT_EQ(panel.btnGo_Click(), EditOutcome::Written);
  EXPECT_EQ(f.Content(),
            CrLf({"News?>>", "Search?>>", "Links-", "Search>>Finder>A1>Web search>>12/24/98>>>>",
                  "News>>Daily Paper>A2>>1/3/99>12/26/98>>>>", "search>>Second>A3>More>>12/27/98>>>>", ""}));
  EXPECT_EQ(f.shell.opened, std::vector<std::string>{"A2"});

  // Search holds Second although it was typed in lower case.
  ASSERT_TRUE(panel.ShowBookmark("Search", "Second"));
  EXPECT_EQ(panel.txtAddress.caption, "A3");
  add.EnsureLoaded();
  EXPECT_EQ(add.cmbCategoryList, (std::vector<std::string>{"News", "Search"}));
  // One for each add; neither the panel nor FormatData is handed this window.
  EXPECT_EQ(main.resets, 3);
  EXPECT_TRUE(f.dialogs.messages.empty());
}

}  // namespace
}  // namespace linkshelf
