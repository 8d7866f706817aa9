/*
 * Checks how a bookmark file becomes a printed listing, from runs of text with a bold flag up to
 * the whole print command and its messages. The first tests call BuildListing and SendListing
 * directly and compare the results with lists written out by hand. The later ones run
 * PrintBookmarks on fakes that record what was sent, said and asked. A table test shares those
 * fakes between its rows, so it clears them before each run; otherwise one row's calls and
 * messages would count in the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/PrintListing.h"
#include "fakes/DataFileFixture.h"
#include "fakes/FakePrinter.h"

namespace linkshelf {
namespace {

using fakes::CrLf;
using fakes::Message;

// Nine runs for one bookmark: four pairs of a bold label and its plain value, then an empty run as
// the gap. An empty value still keeps its run, so the count stays nine.
std::vector<PrintRun> Bookmark(const std::string& category, const std::string& name, const std::string& address,
                               const std::string& description) {
  return {{"Category:", true}, {category, false},      {"Name:", true},      {name, false}, {"Address:", true},
          {address, false},    {"Description:", true}, {description, false}, {"", false}};
}

// A listing opens with one empty run even without bookmarks: Listing({}) holds one run, and a
// listing of two bookmarks holds 1 + 2 * 9 = 19.
std::vector<PrintRun> Listing(std::initializer_list<std::vector<PrintRun>> bookmarks) {
  std::vector<PrintRun> listing{{"", false}};
  for (const auto& b : bookmarks) listing.insert(listing.end(), b.begin(), b.end());
  return listing;
}

TEST(PrintListing, BuildsTheListingOfEveryRecordInFileOrder) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<PrintRun> listing;
  };
  // Records count only after the divider line, written Links- or -Links-. Fields are found by
  // position: in A>>N>>desc>>12/26/98>>>> the address between N and desc is empty, desc is still
  // the description, the last visit is empty too and 12/26/98 is the date added. No expected
  // listing holds a date.
  const Case cases[] = {
      {"no bookmarks: only the opening line", CrLf({"News?>>", "Links-"}), Listing({})},
      {"an empty file", "", Listing({})},
      {"the file of the New command", CrLf({"-Links-"}), Listing({})},
      {"records without a divider are not printed", CrLf({"News?>>", "News>>P>http://p/>>>1/1/99>>>>"}), Listing({})},
      {"two records, blank lines between them print nothing",
       CrLf({"News?>>", "Links-", "", "News>>Daily Paper>http://paper/>The daily>1/3/99>12/26/98>>>>", "", "",
             "Search>>Finder>http://finder/>>>12/24/98>>>>"}),
       Listing({Bookmark("News", "Daily Paper", "http://paper/", "The daily"),
                Bookmark("Search", "Finder", "http://finder/", "")})},
      {"no description but a last visit", CrLf({"Links-", "A>>N>http://a/>>1/3/99>12/26/98>>>>"}),
       Listing({Bookmark("A", "N", "http://a/", "")})},
      {"an empty address does not shift the fields", CrLf({"Links-", "A>>N>>desc>>12/26/98>>>>"}),
       Listing({Bookmark("A", "N", "", "desc")})},
      {"a damaged line prints with empty fields", CrLf({"Links-", "just some text"}),
       Listing({Bookmark("just some text", "", "", "")})},
      {"a lone LF in a field prints as a blank", "Links-\r\nA>>N>http://a/>two\nlines>>d>>>>",
       Listing({Bookmark("A", "N", "http://a/", "two lines")})},
  };
  for (const auto& c : cases) EXPECT_EQ(BuildListing(c.file), c.listing) << c.what;
}

// The bold switch is sent only where the flag changes. The opening empty line goes out with no
// switch before it, and the empty description and the closing empty line share the one B- after
// the last label.
TEST(PrintListing, SwitchesBoldOnlyForTheLabels) {
  fakes::RecordingPrinter printer;
  const auto listing = Listing({Bookmark("News", "Paper", "http://p/", "")});
  ASSERT_TRUE(SendListing(listing, printer, {"job", {}}));
  EXPECT_EQ(printer.calls,
            (std::vector<std::string>{
                "begin", "|",         "B+", "|Category:", "B-", "|News",         "B+", "|Name:", "B-", "|Paper",
                "B+",    "|Address:", "B-", "|http://p/", "B+", "|Description:", "B-", "|",      "|",  "end"}));
}

TEST(PrintListing, ADocumentThatCannotBeginIsNotPrinted) {
  fakes::RecordingPrinter printer;
  // A failed begin ends the job at once: its result is handed back with the reason, and no line,
  // end or abort follows.
  printer.beginResult = {false, "the PDF file cannot be written"};
  const PrintResult result = SendListing(Listing({}), printer, {"job", "/nowhere/x.pdf"});
  EXPECT_FALSE(result);
  EXPECT_EQ(result.error, "the PDF file cannot be written");
  EXPECT_EQ(printer.calls, (std::vector<std::string>{"begin"}));
}

struct PrintCommand : ::testing::Test {
  fakes::DataFileFixture fx;
  fakes::RecordingPrinter printer;
  fakes::ScriptedPrompts prompts;
  fakes::RecordingProgress progress;
  void SetUp() override {
    fx.Write(CrLf({"News?>>", "Links-", "News>>Paper>http://p/>>>1/1/99>>>>"}));
    // A message box never stands under the progress view.
    fx.dialogs.onMessage = [this](const Message& m) { EXPECT_FALSE(progress.open) << m.text; };
  }
  // The progress view must be closed as often as it was opened, on cancelled and failed runs too.
  // Assigning progress = {} starts both counts again.
  void TearDown() override { EXPECT_EQ(progress.begun, progress.ended); }
  void Print() { PrintBookmarks(fx.file, fx.dialogs, printer, prompts, progress); }
  // An end in the log shows that the listing was handed over, not that it was accepted: the row
  // for a job refused at the end expects true.
  bool Sent() const { return std::find(printer.calls.begin(), printer.calls.end(), "end") != printer.calls.end(); }
};

// The queue is asked before anything is sent, and the job's outcome decides
// what the user is told: a queue that refuses jobs is an error, a paused one
// is not (the job waits there, and the user is told so).
TEST_F(PrintCommand, TheQueueAndTheJobsOutcomeDecideWhatIsSaid) {
  struct Case {
    const char* what;
    // As the rows use it: the printer's name, whether the printing system answered, whether the
    // queue accepts jobs, whether it is paused, and the state it reports, which may be empty.
    PrintQueue queue;
    PrintResult end;
    bool sent;
    std::string message;  // part of the one message
    std::string title;
  };
  // Refusal outweighs a pause: with both, nothing is sent and the message is an error. When the
  // system did not answer, the accepting flag is false as well, yet the listing is sent, because
  // that flag counts only in an answer.
  const Case cases[] = {
      {"ready", {"HP-1", true, true, false, {}}, {}, true, kPrintedMessage, "Linkshelf"},
      {"refusing jobs",
       {"HP-1", true, false, false, "Rejecting Jobs"},
       {},
       false,
       "The printer HP-1 does not accept print jobs at present (it reports: Rejecting Jobs). Nothing was printed.",
       "Error"},
      {"refusing jobs and paused", {"HP-1", true, false, true, {}}, {}, false, "does not accept print jobs", "Error"},
      {"paused but accepting",
       {"HP-1", true, true, true, "Paused"},
       {},
       true,
       "The printer HP-1 is paused (it reports: Paused), so the listing of your bookmarks waits in its queue. It "
       "prints when the printer is resumed.",
       "Linkshelf"},
      {"the job is held", {"HP-1", true, true, false, {}}, {true, {}, true}, true, "waits in its queue", "Linkshelf"},
      {"the printing system did not answer: the job decides",
       {"", false, false, false, {}},
       {},
       true,
       kPrintedMessage,
       "Linkshelf"},
      {"the job was refused after all",
       {"HP-1", true, true, false, {}},
       {false, "the printer HP-1 is not accepting jobs"},
       true,
       "The printing system did not accept the listing of your bookmarks: the printer HP-1 is not accepting jobs. "
       "Nothing was printed.",
       "Error"},
  };
  for (const auto& c : cases) {
    // Empties the call log, without which front() below would still show the first row's call. It
    // resets the queue and the end result too, so those are set after it.
    printer = {};
    printer.queue = c.queue;
    printer.endResult = c.end;
    fx.dialogs.messages.clear();
    Print();
    EXPECT_EQ(printer.calls.front(), "queue") << c.what;
    EXPECT_EQ(Sent(), c.sent) << c.what;
    ASSERT_EQ(fx.dialogs.messages.size(), 1u) << c.what;
    EXPECT_NE(fx.dialogs.messages[0].text.find(c.message), std::string::npos) << fx.dialogs.messages[0].text;
    EXPECT_EQ(fx.dialogs.messages[0].title, c.title) << c.what;
    if (std::string(c.message) != kPrintedMessage) {
      EXPECT_EQ(fx.dialogs.messages[0].text.find("should now be printing"), std::string::npos) << c.what;
    }
  }
}

// A long listing shows the page it is on and how many there will be; Cancel
// drops the document, and nothing is printed.
TEST_F(PrintCommand, ALongListingShowsItsPagesAndCanBeCancelled) {
  std::string file = CrLf({"News?>>", "Links-"});
  // 134 bookmarks of nine lines and the opening line make 1207 lines. At nine lines a page that is
  // 134 full pages and one line over, hence 135 pages.
  for (int i = 0; i < 134; ++i) file += "News>>Site " + std::to_string(i) + ">http://s/>>>1/1/99>>>>\r\n";
  fx.Write(file);
  printer.linesPerPage = 9;  // a bookmark's nine lines a page
  Print();
  ASSERT_GE(progress.said.size(), 3u);
  EXPECT_EQ(progress.said[0], "Printing the listing of your bookmarks...");
  EXPECT_EQ(progress.said[1], "Printing page 1...");
  EXPECT_EQ(progress.said[2], "Printing page 2 of about 135...");
  EXPECT_EQ(progress.said.back(), "Printing page 135 of about 135...");
  EXPECT_EQ(progress.lastStep, progress.lastSteps);
  EXPECT_TRUE(Sent());
  EXPECT_EQ(fx.dialogs.messages.back().text, kPrintedMessage);

  // The new printer loses the nine-line page set above and has the fake's default again; the data
  // file keeps its 134 bookmarks.
  printer = {};
  progress = {};
  progress.cancelAt = 64;
  fx.dialogs.messages.clear();
  Print();
  EXPECT_EQ(printer.calls.back(), "abort");
  EXPECT_FALSE(Sent());
  EXPECT_EQ(progress.lastStep, 64);
  ASSERT_EQ(fx.dialogs.messages.size(), 1u);
  EXPECT_EQ(fx.dialogs.messages[0].text, "Printing was cancelled. Nothing was printed.");
}

TEST_F(PrintCommand, SaysPrintingHasStartedOnceThePrinterTookTheJob) {
  Print();
  ASSERT_EQ(printer.jobs.size(), 1u);
  EXPECT_EQ(printer.jobs[0].pdfFile, "");
  EXPECT_NE(std::find(printer.calls.begin(), printer.calls.end(), "|Paper"), printer.calls.end());
  EXPECT_EQ(fx.dialogs.messages, (std::vector<Message>{{kPrintedMessage, "Linkshelf", MsgIcon::None}}));
  EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(PrintCommand, ARefusedJobIsReportedNotAnnouncedAsPrinting) {
  printer.endResult = {false, "the printer HP-1 is not accepting jobs"};
  Print();
  ASSERT_EQ(fx.dialogs.messages.size(), 1u);
  EXPECT_EQ(fx.dialogs.messages[0].title, "Error");
  EXPECT_NE(fx.dialogs.messages[0].text.find("the printer HP-1 is not accepting jobs"), std::string::npos);
  EXPECT_EQ(fx.dialogs.messages[0].text.find("should now be printing"), std::string::npos);
}

TEST_F(PrintCommand, WithoutAPrinterOffersAPdfFile) {
  struct Case {
    const char* what;
    bool yes;
    std::optional<std::string> fileName;
    PrintResult end;
    std::string pdfFile;  // the job's file; empty when nothing was sent
    std::string message;  // the start of the one message; empty for none
  };
  // The extension is added only when the name lacks it in either case: /tmp/list becomes
  // /tmp/list.pdf, while /tmp/L.PDF stays. The declined row has a file name ready, which shows
  // that a no is enough to stop. In the last row the job is recorded although writing fails, so
  // its file is not empty.
  const Case cases[] = {
      {"saved",
       true,
       "/tmp/list.pdf",
       {},
       "/tmp/list.pdf",
       "The listing of your bookmarks was saved as /tmp/list.pdf."},
      {"the extension is added", true, "/tmp/list", {}, "/tmp/list.pdf", "The listing of your bookmarks was saved"},
      {"the extension in capitals is kept", true, "/tmp/L.PDF", {}, "/tmp/L.PDF", "The listing"},
      {"declined", false, "/tmp/list.pdf", {}, "", ""},
      {"the save dialog cancelled", true, std::nullopt, {}, "", ""},
      {"the file cannot be written",
       true,
       "/ro/list.pdf",
       {false, "permission denied"},
       "/ro/list.pdf",
       "Linkshelf could not write the PDF file /ro/list.pdf: permission denied."},
  };
  for (const auto& c : cases) {
    printer = {};
    printer.hasPrinter = false;
    printer.endResult = c.end;
    progress = {};
    prompts = {};
    prompts.yes = c.yes;
    prompts.fileName = c.fileName;
    fx.dialogs.messages.clear();
    Print();
    ASSERT_FALSE(prompts.asked.empty()) << c.what;
    EXPECT_NE(prompts.asked[0].find("No printer is set up"), std::string::npos) << c.what;
    if (c.pdfFile.empty()) {
      EXPECT_TRUE(printer.jobs.empty()) << c.what;
    } else {
      ASSERT_EQ(printer.jobs.size(), 1u) << c.what;
      EXPECT_EQ(printer.jobs[0].pdfFile, c.pdfFile) << c.what;
    }
    if (c.message.empty()) {
      EXPECT_TRUE(fx.dialogs.messages.empty()) << c.what;
    } else {
      ASSERT_EQ(fx.dialogs.messages.size(), 1u) << c.what;
      EXPECT_TRUE(fx.dialogs.messages[0].text.starts_with(c.message)) << c.what << ": " << fx.dialogs.messages[0].text;
      EXPECT_EQ(fx.dialogs.messages[0].text.find("should now be printing"), std::string::npos) << c.what;
    }
  }
}

// The PDF holds the whole collection: it is never more open than the data file.
TEST_F(PrintCommand, APdfFileIsNeverMoreOpenThanTheDataFile) {
  printer.hasPrinter = false;
  prompts.fileName = "/tmp/list.pdf";
  for (const unsigned mode : {0600u, 0640u}) {
    // Replaces the permission bits, so the file has exactly this round's mode. It has to come
    // before Print, which passes the mode on: 0640 on the file gives a ceiling of 0640.
    std::filesystem::permissions(fx.path(), static_cast<std::filesystem::perms>(mode));
    printer.jobs.clear();
    Print();
    ASSERT_EQ(printer.jobs.size(), 1u);
    EXPECT_EQ(printer.jobs[0].modeCeiling, mode);
  }
}

TEST_F(PrintCommand, AnUnreadableDataFileIsReportedAndNothingIsPrinted) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::string wanted;  // part of the message
  };
  // The lambdas touch the files only when their row runs, but the expected texts are built here,
  // ahead of those changes. The last row works even though the row before it removed the file:
  // removing a missing file is no error.
  const Case cases[] = {
      {"no data directory", [&] { fx.file.SetPath(std::nullopt); }, "no data directory"},
      {"the file is missing", [&] { std::filesystem::remove(fx.path()); },
       "The bookmark file " + fx.path().string() + " does not exist"},
      {"the file is a folder",
       [&] {
         std::filesystem::remove(fx.path());
         std::filesystem::create_directory(fx.path());
       },
       "could not read the bookmark file " + fx.path().string()},
  };
  for (const auto& c : cases) {
    // The first row takes the path away, so it is set again for each row; the later rows need it
    // to reach their own failure.
    fx.file.SetPath(fx.path());
    c.arrange();
    fx.dialogs.messages.clear();
    printer = {};
    Print();
    ASSERT_EQ(fx.dialogs.messages.size(), 1u) << c.what;
    EXPECT_NE(fx.dialogs.messages[0].text.find(c.wanted), std::string::npos) << fx.dialogs.messages[0].text;
    EXPECT_TRUE(printer.jobs.empty()) << c.what;
  }
}

}  // namespace
}  // namespace linkshelf
