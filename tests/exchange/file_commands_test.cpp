// The File menu's whole-file commands through the main window model, with
// the pickers answered by the recording dialogs and real files in a
// temporary folder.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "exchange/Charset.h"
#include "exchange/NetscapeReader.h"
#include "fakes/FakeProgramPorts.h"
#include "forms/main/FileCommands.h"
#include "forms/main/frmMain.h"
#include "store/BatchWriter.h"
#include "store/Readers.h"
#include "store/Text.h"
#include "support/Files.h"

namespace linkshelf {
namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;

using namespace fakes;
namespace fs = std::filesystem;

std::string Fixture(const std::string& name) { return ReadFile(fs::path(LINKSHELF_FIXTURES) / "netscape" / name); }

// Cancels when asked for the step given (0: never) and counts what it saw.
class ScriptedProgress final : public Progress {
 public:
  int cancelAt = 0;
  int begun = 0, ended = 0;
  bool open = false;
  void Begin(const std::string&) override {
    ++begun;
    open = true;
  }
  bool Continue(int step, int) override {
    EXPECT_TRUE(open);
    return cancelAt == 0 || step < cancelAt;
  }
  void End() override {
    ++ended;
    open = false;
  }
};

struct Triple {
  std::string category, name, address;
  bool operator==(const Triple&) const = default;
};
void PrintTo(const Triple& t, std::ostream* os) {
  *os << "[" << t.category << " | " << t.name << " | " << t.address << "]";
}

// Every record line of the file, in order.
std::vector<Record> RecordsOf(const std::string& bytes) {
  std::vector<Record> records;
  ForEachLine(bytes, [&](std::string_view line) {
    if (line.find(kCategoryMark) != npos) return;
    if (auto record = ParseRecordLine(line)) records.push_back(*record);
  });
  return records;
}
std::vector<Triple> TriplesOf(const std::vector<Record>& records) {
  std::vector<Triple> triples;
  for (const Record& r : records) triples.push_back({r.category, r.name, r.address});
  return triples;
}

class FileCommandsTest : public ::testing::Test, protected FakeProgramPorts {
 protected:
  TempDir dir;
  ScriptedProgress progress;
  frmMain main{Ports()};
  std::unique_ptr<FileCommands> commands = std::make_unique<FileCommands>(main, progress);

  // A message box never stands under the progress view.
  FileCommandsTest() {
    dialogs.onMessage = [this](const Message& m) { EXPECT_FALSE(progress.open) << m.text; };
  }
  void TearDown() override { EXPECT_EQ(progress.begun, progress.ended); }

  fs::path Data() const { return dir.path() / "Bookmarks.bkm"; }
  std::string Folder() const { return dir.path().string() + "/"; }
  void UseData(const std::string& bytes) {
    settings.Set("Settings", "Directory", dir.path().string());
    settings.Set("Settings", "BookmarkFile", "\\Bookmarks.bkm");
    WriteFile(Data(), bytes);
    // As start-up gives the window its file.
    main.dataFile.SetPath(Data());
    main.Caption = "Linkshelf - \\Bookmarks.bkm";
    main.browser.LoadCategory();
  }
  std::string Setting(const char* key) { return settings.Get("Settings", key).value_or("(none)"); }
  bool Run(const char* item, std::optional<std::string> answer) {
    dialogs.pickAnswers.push_back(std::move(answer));
    return main.menus.Run(item);
  }
  std::vector<std::string> Captions() {
    std::vector<std::string> captions;
    for (int n = 1; n <= kSlots; ++n)
      if (!main.browser.Slot(n).caption.empty()) captions.push_back(main.browser.Slot(n).caption);
    return captions;
  }
};

// `text` with each ">" replaced by `by`.
std::string StandIn(std::string text, const std::string& by) {
  for (std::size_t at; (at = text.find('>')) != std::string::npos;) text.replace(at, 1, by);
  return text;
}

const std::string kTwoBookmarks =
    "News?>>\r\nSearch?>>\r\nLinks-\r\n"
    "Search>>Finder>http://finder.example/>Web search>1/3/99>12/24/98>>>>\r\n"
    "News>>Daily Paper>http://paper.example/?edition=1>>>12/26/98>>>>\r\n";

TEST_F(FileCommandsTest, EveryFileItemIsBound) {
  for (const char* item :
       {"mnuFileNew", "mnuFileOpen", "mnuFileMerge", "mnuImpNetBook", "mnuNetBookmark", "mnuImpXbel", "mnuXbel"})
    EXPECT_TRUE(main.menus.Find(item)->enabled) << item;
}

// Each picker cancelled: nothing asked beyond the picker, nothing changed.
TEST_F(FileCommandsTest, CancelledPickersChangeNothing) {
  UseData(kTwoBookmarks);
  for (const char* item :
       {"mnuFileNew", "mnuFileOpen", "mnuFileMerge", "mnuImpNetBook", "mnuNetBookmark", "mnuImpXbel", "mnuXbel"}) {
    ASSERT_TRUE(Run(item, std::nullopt)) << item;
    EXPECT_EQ(ReadFile(Data()), kTwoBookmarks) << item;
    EXPECT_EQ(Setting("Directory"), dir.path().string()) << item;
    EXPECT_EQ(Setting("BookmarkFile"), "\\Bookmarks.bkm") << item;
    EXPECT_EQ(main.Caption, "Linkshelf - \\Bookmarks.bkm") << item;
    EXPECT_TRUE(dialogs.messages.empty()) << item;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1) << "no file was made";
}

TEST_F(FileCommandsTest, NewWritesTheEmptyFileAndNamesItInTheSettings) {
  UseData(kTwoBookmarks);
  const fs::path work = dir.path() / "Work.bkm";
  WriteFile(work, kTwoBookmarks);  // an existing file the user agreed to replace in the picker
  ASSERT_TRUE(Run("mnuFileNew", work.string()));

  ASSERT_EQ(dialogs.picks.size(), 1u);
  EXPECT_EQ(dialogs.picks[0].title, "New Bookmarks File");
  EXPECT_EQ(dialogs.picks[0].filter, "Bookmarks (*.bkm)");
  EXPECT_EQ(dialogs.picks[0].initialDir, dir.path().string());
  EXPECT_EQ(ReadFile(work), "-Links-\r\n");
  EXPECT_EQ(Setting("Directory"), Folder());
  EXPECT_EQ(Setting("BookmarkFile"), "/Work.bkm");
  EXPECT_EQ(main.Caption, "Linkshelf - /Work.bkm");
  EXPECT_TRUE(Captions().empty());
  EXPECT_EQ(main.dataFile.Path(), work);
  EXPECT_EQ(ReadFile(Data()), kTwoBookmarks) << "the old file is left alone";
}

// A file whose folder's path the settings cannot hold (255 characters or
// more read back as absent) is not taken: the user is told, the file in use
// stays, New makes no file, and the next start does not ask for a directory.
TEST_F(FileCommandsTest, AFolderPathTheSettingsCannotHoldIsRefused) {
  const fs::path deep = dir.path() / std::string(130, 'a') / std::string(130, 'b');
  fs::create_directories(deep);
  const fs::path work = deep / "Work.bkm";
  for (const char* item : {"mnuFileNew", "mnuFileOpen"}) {
    UseData(kTwoBookmarks);
    if (std::string(item) == "mnuFileOpen") WriteFile(work, kTwoBookmarks);
    dialogs.messages.clear();
    const std::string caption = main.Caption;
    ASSERT_TRUE(Run(item, work.string())) << item;
    ASSERT_EQ(dialogs.messages.size(), 1u) << item;
    EXPECT_NE(dialogs.messages[0].text.find("cannot keep the bookmark file " + work.string()), std::string::npos)
        << dialogs.messages[0].text;
    EXPECT_EQ(Setting("Directory"), dir.path().string()) << item;
    EXPECT_EQ(Setting("BookmarkFile"), "\\Bookmarks.bkm") << item;
    EXPECT_EQ(main.Caption, caption) << item;
    EXPECT_EQ(main.dataFile.Path(), Data()) << item;
    if (std::string(item) == "mnuFileNew") {
      EXPECT_FALSE(fs::exists(work)) << item;
    }
    fs::remove(work);
  }
}

// New and Open name the file in one settings write; when it fails the user
// is told, and the file in use, the settings and the caption stay.
TEST_F(FileCommandsTest, AFailedSettingsWriteKeepsTheFileInUse) {
  UseData(kTwoBookmarks);
  const fs::path work = dir.path() / "Work.bkm";
  WriteFile(work, kTwoBookmarks);
  for (const char* item : {"mnuFileNew", "mnuFileOpen"}) {
    dialogs.messages.clear();
    const std::string caption = main.Caption;
    settings.failWrites = "the disk is full";
    ASSERT_TRUE(Run(item, work.string())) << item;
    settings.failWrites.reset();
    ASSERT_EQ(dialogs.messages.size(), 1u) << item;
    EXPECT_NE(dialogs.messages[0].text.find("the disk is full"), std::string::npos) << item;
    EXPECT_EQ(Setting("BookmarkFile"), "\\Bookmarks.bkm") << item;
    EXPECT_EQ(main.Caption, caption) << item;
    EXPECT_EQ(main.dataFile.Path(), Data()) << item;
  }
}

TEST_F(FileCommandsTest, OpenNamesTheChosenFileAndShowsItsCategories) {
  UseData("-Links-\r\n");
  const fs::path work = dir.path() / "Work.bkm";
  WriteFile(work, kTwoBookmarks);
  ASSERT_TRUE(Run("mnuFileOpen", work.string()));

  EXPECT_EQ(dialogs.picks[0].filter, "Bookmarks (*.bkm);;Backup Files (*.bak)");
  EXPECT_EQ(Setting("Directory"), Folder());
  EXPECT_EQ(Setting("BookmarkFile"), "/Work.bkm");
  EXPECT_EQ(main.Caption, "Linkshelf - /Work.bkm");
  EXPECT_EQ(Captions(), (std::vector<std::string>{"News", "Search"}));
  EXPECT_EQ(ReadFile(work), kTwoBookmarks) << "Open only reads";
}

// Each picker says what it is for, whatever ran before it.
TEST_F(FileCommandsTest, EveryPickerHasItsOwnTitle) {
  UseData(kTwoBookmarks);
  ASSERT_TRUE(Run("mnuFileOpen", std::nullopt));
  ASSERT_TRUE(Run("mnuFileMerge", std::nullopt));
  ASSERT_TRUE(Run("mnuFileOpen", std::nullopt));
  ASSERT_TRUE(Run("mnuImpNetBook", std::nullopt));
  ASSERT_TRUE(Run("mnuNetBookmark", std::nullopt));
  ASSERT_TRUE(Run("mnuFileOpen", std::nullopt));
  ASSERT_EQ(dialogs.picks.size(), 6u);
  EXPECT_EQ(dialogs.picks[0].title, "Open Bookmarks File");
  EXPECT_EQ(dialogs.picks[1].title, "Merge with...");
  EXPECT_EQ(dialogs.picks[2].title, "Open Bookmarks File");
  EXPECT_EQ(dialogs.picks[3].title, "Import Netscape Bookmarks");
  EXPECT_EQ(dialogs.picks[4].title, "Export Netscape Bookmarks");
  EXPECT_EQ(dialogs.picks[5].title, "Open Bookmarks File");
}

// Files that cannot be had: a message naming the file, and nothing else changes.
// Files that cannot be had: a message naming the file, and nothing else
// changes. A folder stands for a file that cannot be read, a plain file for
// a folder nothing can be made in (both hold for root as well).
TEST_F(FileCommandsTest, UnusableFilesAreReportedAndChangeNothing) {
  UseData(kTwoBookmarks);
  const fs::path plain = dir.path() / "plain";
  WriteFile(plain, "not a folder");
  const fs::path unreadable = dir.path() / "folder.bkm";
  fs::create_directory(unreadable);
  struct Case {
    const char* item;
    fs::path file;
  };
  const Case cases[] = {
      {"mnuFileNew", plain / "New.bkm"},
      {"mnuFileNew", dir.path() / "no-such-folder" / "New.bkm"},
      {"mnuFileOpen", dir.path() / "missing.bkm"},
      {"mnuFileOpen", unreadable},
      {"mnuFileMerge", dir.path() / "gone.bkm"},
      {"mnuFileMerge", unreadable},
      {"mnuImpNetBook", unreadable},
      {"mnuImpNetBook", dir.path() / "gone.html"},
      {"mnuNetBookmark", plain / "bookmarks.html"},
  };
  for (const Case& c : cases) {
    dialogs.messages.clear();
    ASSERT_TRUE(Run(c.item, c.file.string()));
    ASSERT_EQ(dialogs.messages.size(), 1u) << c.item << " " << c.file;
    EXPECT_NE(dialogs.messages[0].text.find(c.file.string()), std::string::npos) << dialogs.messages[0].text;
    EXPECT_EQ(dialogs.messages[0].icon, MsgIcon::Critical);
    EXPECT_EQ(ReadFile(Data()), kTwoBookmarks) << c.item;
    EXPECT_EQ(Setting("Directory"), dir.path().string()) << c.item;
    EXPECT_EQ(Setting("BookmarkFile"), "\\Bookmarks.bkm") << c.item;
    EXPECT_EQ(main.Caption, "Linkshelf - \\Bookmarks.bkm") << c.item;
    if (c.file != unreadable) {
      EXPECT_FALSE(fs::exists(c.file)) << c.item << " made " << c.file;
    }
  }
  EXPECT_EQ(Captions(), (std::vector<std::string>{"News", "Search"}));
}

TEST_F(FileCommandsTest, MergeAddsTheOtherFilesBookmarksInOneWrite) {
  UseData(kTwoBookmarks);
  const fs::path other = dir.path() / "Other.bkm";
  WriteFile(other,
            "Tools?>>\r\nLinks-\r\n"
            "Tools>>Hammer>http://hammer.example/>Heavy>2/2/99>1/1/99>>>>\r\n"
            "news>>Evening Paper>http://evening.example/>>>1/5/99>>>>\r\n"
            "Tools>>Bad>http://bad.example/>see Links- here>>1/1/99>>>>\r\n"
            "Tools>>>http://noname.example/>>>1/1/99>>>>\r\n");
  const auto before = fs::last_write_time(other);
  ASSERT_TRUE(Run("mnuFileMerge", other.string()));

  EXPECT_EQ(dialogs.picks[0].filter, "Bookmarks (*.bkm);;Backup Files (*.bak)");
  EXPECT_EQ(Setting("Directory"), dir.path().string()) << "the settings never point at the other file";
  EXPECT_EQ(Setting("BookmarkFile"), "\\Bookmarks.bkm");
  EXPECT_EQ(fs::last_write_time(other), before);
  const std::vector<Record> records = RecordsOf(ReadFile(Data()));
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[2], (Record{"Tools", "Hammer", "http://hammer.example/", "Heavy", "", "1/1/99"}))
      << "kept but for the visit date";
  EXPECT_EQ(records[3], (Record{"news", "Evening Paper", "http://evening.example/", "", "", "1/5/99"}));
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Tools", "News", "Search"}));
  ASSERT_EQ(dialogs.messages.size(), 1u) << "one summary, not a box per bookmark";
  EXPECT_NE(dialogs.messages[0].text.find("2 bookmarks were merged"), std::string::npos) << dialogs.messages[0].text;
  EXPECT_NE(dialogs.messages[0].details.find("Bad <http://bad.example/>: The text \"Links-\" cannot be stored"),
            std::string::npos)
      << dialogs.messages[0].details;
  EXPECT_NE(dialogs.messages[0].details.find(" <http://noname.example/>: it has no category, name or address"),
            std::string::npos)
      << "nothing is left out without a word";
}

// Importing an export again, from HTML or XBEL, leaves the file as the first
// import left it and counts what it skipped.
TEST_F(FileCommandsTest, ImportingTheSameFileAgainAddsNothing) {
  WriteFile(dir.path() / "c.html", Fixture("chrome-like.html"));
  WriteFile(dir.path() / "k.xbel", ReadFile(fs::path(LINKSHELF_FIXTURES) / "xbel" / "kde-bookmarks.xbel"));
  for (const auto& [item, source] :
       {std::pair<const char*, const char*>{"mnuImpNetBook", "c.html"}, {"mnuImpXbel", "k.xbel"}}) {
    SCOPED_TRACE(item);
    UseData(kTwoBookmarks);
    ASSERT_TRUE(Run(item, (dir.path() / source).string()));
    const std::string once = ReadFile(Data());
    ASSERT_NE(once, kTwoBookmarks);
    const std::size_t added = RecordsOf(once).size() - 2;
    dialogs.messages.clear();
    ASSERT_TRUE(Run(item, (dir.path() / source).string()));
    EXPECT_EQ(ReadFile(Data()), once);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.messages[0].text.find("0 bookmarks were imported"), std::string::npos)
        << dialogs.messages[0].text;
    EXPECT_NE(
        dialogs.messages[0].text.find(std::to_string(added) + " bookmarks were skipped, already in their categories"),
        std::string::npos)
        << dialogs.messages[0].text;
    dialogs.messages.clear();
  }
}

// Every bookmark is in its category already: the file is left as it was,
// and the summary says why nothing was added.
TEST_F(FileCommandsTest, MergeWithItselfChangesNothing) {
  UseData(kTwoBookmarks);
  const std::string before = ReadFile(Data());
  ASSERT_TRUE(Run("mnuFileMerge", Data().string()));
  EXPECT_EQ(ReadFile(Data()), before);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_NE(dialogs.messages[0].text.find("2 bookmarks were skipped, already in their categories"), std::string::npos)
      << dialogs.messages[0].text;
  EXPECT_NE(dialogs.messages[0].details.find(": Skipped, already in category "), std::string::npos);
}

// The other file is read in its own encoding and written in the data file's.
TEST_F(FileCommandsTest, MergeOfACodePageFileIntoAUtf8File) {
  UseData(kTwoBookmarks);
  WriteFile(dir.path() / "Old.bkm",
            "Caf\xE9?>>\r\nLinks-\r\nCaf\xE9>>Cr\xE8me \x80>http://c.example/>>>1/1/99>>>>\r\n");
  ASSERT_TRUE(Run("mnuFileMerge", (dir.path() / "Old.bkm").string()));
  const std::vector<Record> records = RecordsOf(ReadFile(Data()));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[2], (Record{"Caf\xC3\xA9", "Cr\xC3\xA8me \xE2\x82\xAC", "http://c.example/", "", "", "1/1/99"}));
  EXPECT_TRUE(charset::IsValidUtf8(ReadFile(Data())));
}

// A large file's later lines are read on a second thread: the records on
// both sides of where it takes over, and a byte that makes the whole file
// Windows-1252 (before the divider, in the earlier lines or near the end),
// come out as one reading of the file gives, as does UTF-8 on both sides.
TEST_F(FileCommandsTest, MergeOfALargeFileTakesEveryRecordInOrder) {
  std::string lines;
  for (int i = 0; lines.size() < (5u << 20) / 2; ++i)
    lines += "Cat" + std::to_string(i % 50) + ">>Name " + std::to_string(i) + ">http://site.example/page/" +
             std::to_string(i) + "?q=1>A description of some length>1/2/99>1/1/99>>>>\r\n";
  const std::string head = "Cat0?>>\r\nLinks-\r\n";
  const std::string cp1252 = "Cat1>>Caf\xE9>http://c.example/>>>1/1/99>>>>\r\n";
  const std::string utf8 = "Cat1>>Caf\xC3\xA9>http://u.example/>>>1/1/99>>>>\r\n";
  for (const std::string& other : {head + lines, head + lines + cp1252, head + utf8 + lines + utf8,
                                   head + cp1252 + lines + utf8, "Caf\xE9?>>\r\nLinks-\r\n" + utf8 + lines + utf8}) {
    UseData("-Links-\r\n");
    WriteFile(dir.path() / "Large.bkm", other);
    ASSERT_TRUE(Run("mnuFileMerge", (dir.path() / "Large.bkm").string()));
    const std::string text = charset::IsValidUtf8(other) ? other : charset::DecodeWindows1252ToUtf8(other);
    std::vector<Record> records = RecordsAfterDivider(text);
    for (Record& record : records) record.lastVisit.clear();
    std::string expected = "-Links-\r\n";
    AddBookmarksToText(expected, records, {BatchSource::Outside, FileEncoding::Utf8});
    EXPECT_EQ(ReadFile(Data()), expected) << other.size() << " bytes";
    dialogs.messages.clear();
  }
}

TEST_F(FileCommandsTest, MergeOfAFileWithoutBookmarksAddsNothing) {
  UseData(kTwoBookmarks);
  for (const std::string other : {"-Links-\r\n", "", "Lonely?>>\r\nLinks-\r\n",
                                  // before the divider: counted by GetNumLinks, never reached by GetLink
                                  "A>>Early>http://early.example/>>>1/1/99>>>>\r\nA?>>\r\nLinks-\r\n"}) {
    WriteFile(dir.path() / "Empty.bkm", other);
    dialogs.messages.clear();
    ASSERT_TRUE(Run("mnuFileMerge", (dir.path() / "Empty.bkm").string()));
    EXPECT_EQ(ReadFile(Data()), kTwoBookmarks);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.messages[0].text.find("0 bookmarks were merged"), std::string::npos);
  }
}

// Cancelled at any step, the data file and the column stay as they were.
TEST_F(FileCommandsTest, CancelLeavesTheDataFileAsItWas) {
  UseData(kTwoBookmarks);
  WriteFile(dir.path() / "Other.bkm", "T?>>\r\nLinks-\r\nT>>N>http://n.example/>>>1/1/99>>>>\r\n");
  WriteFile(dir.path() / "b.html", Fixture("chrome-like.html"));
  for (const char* item : {"mnuFileMerge", "mnuImpNetBook"}) {
    for (int step = 1; step <= 3; ++step) {  // after the read, the parse, the batch in memory
      progress.cancelAt = step;
      ASSERT_TRUE(Run(item, (dir.path() / (item == std::string("mnuFileMerge") ? "Other.bkm" : "b.html")).string()));
      EXPECT_EQ(ReadFile(Data()), kTwoBookmarks) << item << " cancelled at " << step;
      EXPECT_EQ(Captions(), (std::vector<std::string>{"News", "Search"}));
    }
  }
  EXPECT_TRUE(dialogs.messages.empty());
}

struct Sample {
  const char* file;
  const char* rootCategory;
};
void PrintTo(const Sample& s, std::ostream* os) { *os << s.file; }

class ImportSample : public FileCommandsTest, public ::testing::WithParamInterface<Sample> {};

// Every bookmark the sample holds is in the file with today's date, a ">"
// of a browser's text stored with its stand-in, but for those the format
// cannot hold and the Firefox queries; each of those, and each changed one,
// is in the summary's details with its reason.
TEST_P(ImportSample, ImportsEveryBookmarkAndReportsEachOneLeftOut) {
  const Sample sample = GetParam();
  UseData("-Links-\r\n");
  fs::create_directory(dir.path() / "Netscape");
  WriteFile(dir.path() / "Netscape" / sample.file, Fixture(sample.file));
  ASSERT_TRUE(Run("mnuImpNetBook", (dir.path() / "Netscape" / sample.file).string()));

  ASSERT_EQ(dialogs.picks.size(), 1u);
  EXPECT_EQ(dialogs.picks[0].initialDir, dir.path().string() + "/Netscape/");
  EXPECT_EQ(dialogs.picks[0].filter, kImportFilter);

  std::vector<Triple> added, left;
  std::size_t changed = 0;
  std::istringstream table(Fixture("expected.tsv"));
  for (std::string line; std::getline(table, line);) {
    std::vector<std::string> cells;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
      cells.push_back(line.substr(start, tab - start));
    cells.push_back(line.substr(start));
    if (cells[0] != "bookmark" || cells[1] != sample.file) continue;
    Triple t{cells[2].empty() ? sample.rootCategory : cells[2], cells[3], cells[4]};
    const bool query = t.address.starts_with("place:");
    const Triple stored =
        query ? t
              : Triple{StandIn(t.category, "\xE2\x80\xBA"), StandIn(t.name, "\xE2\x80\xBA"), StandIn(t.address, "%3E")};
    const bool refused = RecordRefusal({stored.category, stored.name, stored.address, {}, {}, clock.date}).has_value();
    if (!query && !refused && !(stored == t)) ++changed;
    (query || refused ? left : added).push_back(stored);
  }
  ASSERT_FALSE(added.empty());

  const std::vector<Record> records = RecordsOf(ReadFile(Data()));
  EXPECT_EQ(TriplesOf(records), added);
  for (const Record& r : records) EXPECT_EQ(r.addDate, clock.date);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  const Message& summary = dialogs.messages[0];
  EXPECT_NE(summary.text.find(std::to_string(added.size()) + " bookmark"), std::string::npos) << summary.text;
  for (const Triple& t : left)
    EXPECT_NE(summary.details.find(t.name + " <" + t.address + ">: "), std::string::npos) << t.name;
  const std::size_t lines = left.size() + changed;
  EXPECT_EQ(static_cast<std::size_t>(std::count(summary.details.begin(), summary.details.end(), '\n')),
            lines == 0 ? 0 : lines - 1);
}

INSTANTIATE_TEST_SUITE_P(Browsers, ImportSample,
                         ::testing::Values(Sample{"firefox-like.html", "Bookmarks Menu"},
                                           Sample{"firefox-current-like.html", "Bookmarks Menu"},
                                           Sample{"chrome-like.html", "Bookmarks"},
                                           Sample{"netscape4-like.html", "Bookmarks for Jane Roe"},
                                           Sample{"netscape4-cp1252.html", "Bookmarks for Jane Roe"},
                                           Sample{"odd.html", "Bookmarks"}),
                         [](const auto& info) {
                           std::string name = info.param.file;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// The import is one batch of what the reader found, dated today, by the
// rules for another program's text; its folders come first, in their own
// order, into a new file and into one that already has categories.
TEST_F(FileCommandsTest, ImportIsOneBatchInTheFoldersOrder) {
  for (const std::string& start : {std::string("-Links-\r\n"), kTwoBookmarks}) {
    UseData(start);
    WriteFile(dir.path() / "c.html", Fixture("chrome-like.html"));
    ASSERT_TRUE(Run("mnuImpNetBook", (dir.path() / "c.html").string()));
    std::string batch = start;
    std::vector<Record> records;
    std::vector<std::string> folders;
    for (const ImportedBookmark& b : ReadNetscapeBookmarks(Fixture("chrome-like.html")).bookmarks) {
      records.push_back(ToRecord({b.category, b.name, b.address, {}, {}, clock.date}));
      if (std::find(folders.begin(), folders.end(), b.category) == folders.end()) folders.emplace_back(b.category);
    }
    AddBookmarksToText(batch, records, {BatchSource::Outside, FileEncoding::Utf8});
    EXPECT_EQ(ReadFile(Data()), batch);
    std::vector<std::string> expected = folders;
    for (const std::string& old : CategoryNames(start)) expected.push_back(old);
    EXPECT_EQ(CategoryNames(ReadFile(Data())), expected);
    dialogs.messages.clear();
  }
}

// Addresses with a query string are most of a browser's bookmarks: they
// import, and only a "?" that would form the category marker is refused.
TEST_F(FileCommandsTest, QueryAddressesImportAndOnlyTheMarkerIsRefused) {
  UseData("-Links-\r\n");
  WriteFile(dir.path() / "q.html",
            "<DL><DT><H3>Find?</H3><DL><DT><A HREF=\"http://a.example/x\">In a folder ending in ?</A></DL>"
            "<DT><H3>Web</H3><DL><DT><A HREF=\"https://q.example/s?q=1&amp;r=2\">Query</A>"
            "<DT><A HREF=\"https://q.example/end?\">Ends in ?</A></DL></DL>");
  ASSERT_TRUE(Run("mnuImpNetBook", (dir.path() / "q.html").string()));
  const std::vector<Record> records = RecordsOf(ReadFile(Data()));
  EXPECT_EQ(TriplesOf(records), (std::vector<Triple>{{"Web", "Query", "https://q.example/s?q=1&r=2"}}));
  // "Find?" ">>" and "end?" ">" "" ">" would both write the marker.
  const std::string& details = dialogs.messages.at(0).details;
  EXPECT_NE(details.find("In a folder ending in ? <http://a.example/x>: Disallowed character"), std::string::npos);
  EXPECT_NE(details.find("Ends in ? <https://q.example/end?>: Disallowed character"), std::string::npos);
}

// Export, then import into an empty file: every category, name and address
// comes back, also texts that need escaping and a category with a comma.
TEST_F(FileCommandsTest, ExportThenImportGivesBackEveryBookmark) {
  const std::string data =
      "News, Sports?>>\r\nTom & Jerry?>>\r\nEmpty?>>\r\nLinks-\r\n"
      "News, Sports>>Scores < live & more?>http://scores.example/?a=1&b=\"2\">d>>1/1/99>>>>\r\n"
      "tom & jerry>>\"Quoted\" & <b &amp;>http://tj.example/>>>1/1/99>>>>\r\n"
      "News, Sports>>Caf\xC3\xA9 \xE2\x82\xAC>http://cafe.example/>>>1/1/99>>>>\r\n"
      "Elsewhere>>Orphan>http://orphan.example/>>>1/1/99>>>>\r\n";
  UseData(data);
  const fs::path html = dir.path() / "out.html";
  ASSERT_TRUE(Run("mnuNetBookmark", html.string()));
  EXPECT_EQ(dialogs.picks[0].filter, kExportFilter);
  EXPECT_EQ(dialogs.picks[0].initialDir, dir.path().string() + "/") << "no Netscape folder: the data folder";
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(ReadFile(Data()), data) << "the export only reads";

  UseData("-Links-\r\n");
  ASSERT_TRUE(Run("mnuImpNetBook", html.string()));
  EXPECT_EQ(Captions(), (std::vector<std::string>{"News, Sports", "Tom & Jerry"})) << "in the order exported";
  EXPECT_EQ(TriplesOf(RecordsOf(ReadFile(Data()))),
            (std::vector<Triple>{{"News, Sports", "Scores < live & more?", "http://scores.example/?a=1&b=%222%22"},
                                 {"News, Sports", "Caf\xC3\xA9 \xE2\x82\xAC", "http://cafe.example/"},
                                 {"Tom & Jerry", "\"Quoted\" & <b &amp;", "http://tj.example/"}}));
}

// The export holds the whole collection: it is never more open than the
// data file, also where it replaces an earlier export.
TEST_F(FileCommandsTest, TheExportIsAsPrivateAsTheDataFile) {
  const fs::path html = dir.path() / "out.html";
  for (const auto& [data, earlier, wanted] :
       {std::tuple{0600u, 0u, 0600u}, {0600u, 0644u, 0600u}, {0640u, 0u, 0640u}, {0644u, 0u, 0644u}}) {
    UseData(kTwoBookmarks);
    fs::permissions(Data(), static_cast<fs::perms>(data));
    fs::remove(html);
    if (earlier != 0) {
      WriteFile(html, "earlier export");
      fs::permissions(html, static_cast<fs::perms>(earlier));
    }
    const mode_t previous = ::umask(022);
    ASSERT_TRUE(Run("mnuNetBookmark", html.string()));
    ::umask(previous);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(static_cast<unsigned>(fs::status(html).permissions()), wanted) << std::oct << data << " " << earlier;
  }
}

// Without the bookmarks to export there is no export: the reason is told and
// no file is written (an empty one would replace an earlier export).
TEST_F(FileCommandsTest, ExportWithoutItsDataFileSaysWhyAndWritesNothing) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::string wanted;  // part of the one message
  };
  const Case cases[] = {
      {"the data file has gone", [&] { fs::remove(Data()); },
       "could not read the bookmark file " + Data().string() + ": it does not exist. Nothing was exported."},
      {"the data file is a folder",
       [&] {
         fs::remove(Data());
         fs::create_directory(Data());
       },
       "could not read the bookmark file " + Data().string()},
      {"no data directory", [&] { main.dataFile.SetPath(std::nullopt); }, "no data directory"},
  };
  for (const auto& c : cases) {
    UseData(kTwoBookmarks);
    c.arrange();
    dialogs.messages.clear();
    main.dataFile.NewAction();
    const fs::path html = dir.path() / "out.html";
    ASSERT_TRUE(Run("mnuNetBookmark", html.string())) << c.what;
    EXPECT_FALSE(fs::exists(html)) << c.what;
    ASSERT_EQ(dialogs.messages.size(), 1u) << c.what;
    EXPECT_NE(dialogs.messages[0].text.find(c.wanted), std::string::npos) << dialogs.messages[0].text;
    fs::remove_all(Data());
  }
}

// A data file in the old code page gets the new records in that code page;
// what it cannot hold is refused, and said so.
TEST_F(FileCommandsTest, ImportIntoACodePageFileWritesThatCodePage) {
  const std::string data = "Caf\xE9?>>\r\nLinks-\r\nCaf\xE9>>Cr\xE8me>http://creme.example/>>>1/1/99>>>>\r\n";
  UseData(data);
  WriteFile(
      dir.path() / "in.html",
      "<DL><DT><H3>Caf\xC3\xA9</H3><DL><DT><A HREF=\"http://a.example/\">Cr\xC3\xA8me \xE2\x80\x93 br\xC3\xBBl\xC3\xA9"
      "e</A><DT><A HREF=\"http://b.example/\">\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1</A></DL></DL>");
  ASSERT_TRUE(Run("mnuImpNetBook", (dir.path() / "in.html").string()));
  const std::string bytes = ReadFile(Data());
  EXPECT_EQ(bytes.substr(0, data.size()), data);
  EXPECT_NE(bytes.find("Caf\xE9>>Cr\xE8me \x96 br\xFBl\xE9"
                       "e>http://a.example/>"),
            std::string::npos);
  EXPECT_EQ(RecordsOf(bytes).size(), 2u);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_NE(dialogs.messages[0].details.find(kCodePageRefusal), std::string::npos);
}

TEST(SplitLocation, FolderEndsInASlashAndTheNameBeginsWithOne) {
  const struct {
    const char* path;
    const char* folder;
    const char* name;
    const char* joined;
  } cases[] = {{"/data/Work.bkm", "/data/", "/Work.bkm", "/data/Work.bkm"},
               {"/Work.bkm", "/", "/Work.bkm", "/Work.bkm"},
               {"/a/b/../c/W x.bkm", "/a/c/", "/W x.bkm", "/a/c/W x.bkm"}};
  for (const auto& c : cases) {
    const FileLocation location = SplitLocation(c.path);
    EXPECT_EQ(location.folder, c.folder) << c.path;
    EXPECT_EQ(location.name, c.name) << c.path;
    EXPECT_EQ(JoinDataPath(location.folder, location.name), c.joined) << c.path;
  }
}

TEST(Windows1252, EncodesWhatItCanDecodeAndNothingElse) {
  std::string every;
  for (int b = 0x20; b <= 0xFF; ++b) every.push_back(static_cast<char>(b));
  EXPECT_EQ(charset::EncodeUtf8ToWindows1252(charset::DecodeWindows1252ToUtf8(every)), every);
  for (const char* foreign : {"\xCE\x95", "\xE2\x82\xAD", "\xF0\x9F\x98\x80", "\xC3"})
    EXPECT_EQ(charset::EncodeUtf8ToWindows1252(std::string("a") + foreign), std::nullopt) << foreign;
}

}  // namespace
}  // namespace linkshelf
