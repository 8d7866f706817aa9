// The built linkshelf program run as a script runs it: a table of command
// lines against standard output, standard error, exit status and the
// bookmark file afterwards, with a home and settings of the test's own.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fakes/FakePorts.h"
#include "fakes/ToolRunner.h"
#include "support/Files.h"

namespace linkshelf {
namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;
namespace fs = std::filesystem;

fs::path Fixture(const std::string& name) { return fs::path(LINKSHELF_FIXTURES) / name; }

// What one run left behind. The status stays -1 unless the program started and exited by itself,
// so a failed start or a death by signal matches no expected status.
struct Ran {
  int status = -1;
  std::string out, err;
};

// The program with exactly the environment given: no display, no settings
// but the test's.
Ran RunLinkshelf(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& dir) {
  // Files take the output rather than pipes: a listing here can exceed 800 kB, which would fill a
  // pipe and block the child while the parent sits in waitpid. O_TRUNC keeps an earlier run's text
  // out of this one's result.
  const fs::path outFile = dir / "stdout", errFile = dir / "stderr";
  const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_adddup2(&actions, err, 2);
  // Standard input gives end of file at once, so a program that tried to read it would not wait
  // for a terminal.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The child starts in the test's directory, so relative arguments such as missing.bkm or
  // out.xbel are looked up and written there.
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  std::vector<std::string> argv = {LINKSHELF_PROGRAM};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> a, e;
  // These pointers reach into argv's own strings, so they are gathered only once argv is complete;
  // a later insert could move the strings and leave them dangling. Both arrays must end in a null
  // pointer for posix_spawn.
  for (auto& s : argv) a.push_back(s.data());
  a.push_back(nullptr);
  std::vector<std::string> envCopy = env;
  for (auto& s : envCopy) e.push_back(s.data());
  e.push_back(nullptr);
  Ran ran;
  pid_t pid = 0;
  // posix_spawn takes the path as it is and does not search PATH, so the PATH in env affects only
  // what the program itself looks up.
  if (posix_spawn(&pid, a[0], &actions, nullptr, a.data(), e.data()) == 0) {
    int status = 0;
    if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) ran.status = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  ::close(out);
  ::close(err);
  ran.out = ReadFile(outFile);
  ran.err = ReadFile(errFile);
  return ran;
}

const std::string kData =
    "News?>>\r\nSearch?>>\r\nLinks-\r\n"
    "Search>>Finder>http://finder.example/>Web\tsearch>1/3/99>12/24/98>>>>\r\n"
    "News>>Daily \"Paper\">http://paper.example/?a=1&b=2>>>12/26/98>>>>\r\n";

// Never compared with the file itself: the table's loop puts kData in its place, so the whole file
// must then match byte for byte.
constexpr const char* kUnchanged = "(unchanged)";

// One row of the table. A row that leaves out the last field also asserts that the command did not
// change the bookmark file, so a row for a writing command must give it.
struct Case {
  const char* what;
  std::vector<std::string> args;  // "FILE" stands for the bookmark file's path
  int status;
  std::string out;
  std::string err;                // exact; "*text" for "contains text"
  std::string file = kUnchanged;  // the bookmark file afterwards; "*text" for "contains text"
};

// Each row starts from a fresh kData, so the rows do not build on one another. Status 0 means
// done, 1 that the command was understood but found nothing or could not be carried out, 2 that
// the command line itself is wrong: list of Sports gives 1, add without --category gives 2. An add
// of an address already in the category still counts as done, with 0 and a message.
const std::vector<Case> kCases = {
    {"list",
     {"--file", "FILE", "list"},
     0,
     "Search\tFinder\thttp://finder.example/\tWeb search\t1/3/99\t12/24/98\n"
     "News\tDaily \"Paper\"\thttp://paper.example/?a=1&b=2\t\t\t12/26/98\n",
     ""},
    {"list of a category, letter case aside",
     {"--file", "FILE", "list", "news"},
     0,
     "News\tDaily \"Paper\"\thttp://paper.example/?a=1&b=2\t\t\t12/26/98\n",
     ""},
    {"list of no such category", {"--file", "FILE", "list", "Sports"}, 1, "", "There is no category named Sports.\n"},
    {"list as JSON",
     {"--file", "FILE", "list", "--json", "Search"},
     0,
     "{\"category\":\"Search\",\"name\":\"Finder\",\"address\":\"http://finder.example/\",\"description\":"
     "\"Web\\u0009search\",\"lastVisit\":\"1/3/99\",\"added\":\"12/24/98\"}\n",
     ""},
    {"find", {"--file", "FILE", "find", "PAPER"}, 0, "News\tDaily \"Paper\"\thttp://paper.example/?a=1&b=2\t\n", ""},
    {"find of words",
     {"--file", "FILE", "find", "daily", "\"paper\""},
     0,
     "News\tDaily \"Paper\"\thttp://paper.example/?a=1&b=2\t\n",
     ""},
    {"find of nothing there", {"--file", "FILE", "find", "zebra"}, 1, "", ""},
    {"add",
     {"--file", "FILE", "add", "https://new.example/", "--name", "New", "--category", "news"},
     0,
     "",
     "",
     "*News>>Daily \"Paper\">http://paper.example/?a=1&b=2>>>12/26/98>>>>\r\nnews>>New>https://new.example/>>>"},
    {"add named by its address, to a new category",
     {"--file", "FILE", "add", "https://n/", "--category", "Tech"},
     0,
     "",
     "",
     "*Tech>>https://n/>https://n/>>>"},
    {"add of a name with >",
     {"--file", "FILE", "add", "https://x/", "--name", "Settings > Privacy", "--category", "N"},
     1,
     "",
     "Disallowed character: ?> in Bookmark\n"},
    {"add of an address with line breaks",
     {"--file", "FILE", "add", "https://x/\nhttps://y/", "--category", "N"},
     0,
     "",
     "",
     "*N>>https://x/ https://y/>https://x/ https://y/>>>"},
    {"add of the divider text",
     {"--file", "FILE", "add", "https://x/", "--description", "see -links-", "--category", "N"},
     1,
     "",
     "*cannot be stored in a bookmark"},
    {"add with a name that looks like an option",
     {"--file", "FILE", "add", "--category", "N", "--", "--help"},
     0,
     "",
     "",
     "*N>>--help>--help>>>"},
    {"add of an address the category holds: done once",
     {"--file", "FILE", "add", "HTTP://Paper.example/?a=1&b=2", "--category", "news"},
     0,
     "",
     "The bookmark was not added: Skipped, already in category news.\n"},
    {"add without a category", {"--file", "FILE", "add", "https://x/"}, 2, "", "*add needs --category"},
    {"a missing file", {"--file", "missing.bkm", "list"}, 1, "", "*missing.bkm: there is no such file.\n"},
    {"a missing file is not made by add",
     {"--file", "missing.bkm", "add", "https://x/", "--category", "N"},
     1,
     "",
     "*there is no such file"},
    {"a FIFO", {"--file", "fifo.bkm", "list"}, 1, "", "*FIFO"},
    {"export to a file of no known kind", {"--file", "FILE", "export", "out.txt"}, 2, "", "*.html, .htm or .xbel"},
    {"an unknown option", {"--frob"}, 2, "", "linkshelf: unknown option --frob\nTry 'linkshelf --help'.\n"},
    {"an option without its value", {"list", "--file"}, 2, "", "*--file needs a value"},
    {"--json with add", {"--file", "FILE", "--json", "open", "x"}, 2, "", "*--json goes with list and find"},
    {"open of nothing there",
     {"--file", "FILE", "open", "Nothing"},
     1,
     "",
     "No bookmark is named or addressed Nothing.\n"},
    {"--version", {"--version"}, 0, "linkshelf 1.0.0\n", ""},
};

// gtest builds a new fixture object for each test, so the directory is made anew each time, while
// several runs within one test share it and can build on one another's files.
class CommandLine : public ::testing::Test {
 protected:
  fakes::TempDir dir;
  fs::path Data() const { return dir.path() / "Bookmarks.bkm"; }
  // Home and settings both lie inside the test's directory, and the fixed locale keeps the
  // expected texts independent of the machine's. The path is a parameter so that a test can put a
  // program of its own before the system's.
  std::vector<std::string> Env(const std::string& path = "/usr/bin:/bin") const {
    return {"HOME=" + dir.path().string(), "XDG_CONFIG_HOME=" + (dir.path() / "config").string(), "PATH=" + path,
            "LC_ALL=C"};
  }
  // The arguments are taken by value because they are changed here. Only an argument that is FILE
  // as a whole is replaced; a longer one that contains the word stays as it is.
  Ran Run(std::vector<std::string> args, const std::string& path = "/usr/bin:/bin") {
    for (std::string& a : args)
      if (a == "FILE") a = Data().string();
    return RunLinkshelf(args, Env(path), dir.path());
  }
};

// A leading star is cut off and the rest may stand anywhere in the actual text. An empty
// expectation takes the exact branch, so "" demands that the stream stayed silent.
void ExpectText(const std::string& actual, const std::string& expected, const char* what, const char* stream) {
  if (!expected.empty() && expected[0] == '*') {
    EXPECT_NE(actual.find(expected.substr(1)), std::string::npos) << what << " " << stream << ":\n" << actual;
  } else {
    EXPECT_EQ(actual, expected) << what << " " << stream;
  }
}

TEST_F(CommandLine, EachFormGivesItsOutputStatusAndFile) {
  // Nothing ever writes to this FIFO, so a plain open for reading would block, and RunLinkshelf
  // waits without a time limit. The row passes only if the program finds out what the path is
  // before it reads from it.
  ASSERT_EQ(::mkfifo((dir.path() / "fifo.bkm").c_str(), 0600), 0);
  for (const Case& c : kCases) {
    WriteFile(Data(), kData);
    const Ran ran = Run(c.args);
    EXPECT_EQ(ran.status, c.status) << c.what << "\n" << ran.err;
    ExpectText(ran.out, c.out, c.what, "stdout");
    ExpectText(ran.err, c.err, c.what, "stderr");
    ExpectText(ReadFile(Data()), c.file == kUnchanged ? kData : c.file, c.what, "file");
    // Checked after every row, so neither reading nor adding may create the file that the two rows
    // name.
    EXPECT_FALSE(fs::exists(dir.path() / "missing.bkm")) << c.what;
    EXPECT_FALSE(fs::exists(dir.path() / "config")) << c.what << ": --file never touches the settings";
  }
}

TEST_F(CommandLine, WithoutFileTheSettingsNameTheFileAndAreLeftAsTheyWere) {
  // No settings have been written at this point, so this is the answer to a first run without
  // --file.
  EXPECT_EQ(Run({"list"}).err,
            "No bookmark file has been chosen yet: start Linkshelf once to choose one, or give --file FILE.\n");
  const fs::path conf = dir.path() / "config" / "Quillmoor" / "Linkshelf.conf";
  // The settings keep the folder and the file name under separate keys, the name with a leading
  // backslash. The add below must join them into the path of Data(), or its record would not be
  // found there.
  const std::string settings = "[Settings]\nDirectory=" + dir.path().string() + "\nBookmarkFile=\\Bookmarks.bkm\n";
  WriteFile(conf, settings);
  WriteFile(Data(), kData);
  const Ran added = Run({"add", "https://a/", "--category", "Search", "--name", "A"});
  EXPECT_EQ(added.status, 0) << added.err;
  EXPECT_NE(ReadFile(Data()).find("Search>>A>https://a/>>>"), std::string::npos);
  // The lower-case name must find the category Search. The expected text stops just before the
  // date added, which the test does not set.
  const Ran listed = Run({"list", "search"});
  EXPECT_NE(listed.out.find("Search\tA\thttps://a/\t\t\t"), std::string::npos) << listed.out;

  // --file works on the other file, and the settings still name the first.
  const fs::path other = dir.path() / "Other.bkm";
  WriteFile(other, "-Links-\r\n");
  EXPECT_EQ(Run({"--file", other.string(), "add", "https://b/", "--category", "X"}).status, 0);
  EXPECT_EQ(ReadFile(conf), settings);
  // Category X went to the other file alone, so status 1 shows that a list without --file still
  // reads the file the settings name.
  EXPECT_EQ(Run({"list", "x"}).status, 1);
  EXPECT_NE(ReadFile(other).find("X>>https://b/"), std::string::npos);
}

// JSON takes every character as it is but the quote, the backslash and the
// control characters, wherever in a field they stand.
TEST_F(CommandLine, JsonEscapesWhatJsonNeedsEscapedAndNothingElse) {
  // Here the name is the raw bytes put into the bookmark file, and the last field is what must
  // stand between the JSON quotes. This type hides the outer Case within the test.
  struct Case {
    const char* what;
    std::string name;
    std::string listed;
  };
  // The control characters are written as two literals because "\x01b" would be read as a single
  // escape with b as a further hex digit. In the last two rows, twenty plain characters put the
  // quote at index 20 of the name, and fifteen put the backslash at index 15, the last of the
  // first sixteen bytes.
  const std::vector<Case> cases = {
      {"plain text", "Plain name", "Plain name"},
      {"quotes and backslashes", "say \"hi\" \\ bye", "say \\\"hi\\\" \\\\ bye"},
      {"control characters and DEL",
       "a\x01"
       "b\x1F\x7F",
       "a\\u0001b\\u001f\\u007f"},
      {"UTF-8 as it is", "caf\xC3\xA9 \xE2\x80\x94 na\xC3\xAFve", "caf\xC3\xA9 \xE2\x80\x94 na\xC3\xAFve"},
      {"an escape past the first sixteen bytes", "0123456789abcdefghij\"k", "0123456789abcdefghij\\\"k"},
      {"an escape at the sixteenth byte", "0123456789abcde\\", "0123456789abcde\\\\"},
  };
  for (const Case& c : cases) {
    WriteFile(Data(), "W?>>\r\nLinks-\r\nW>>" + c.name + ">http://w/>>>1/1/99>>>>\r\n");
    const Ran ran = Run({"--file", "FILE", "list", "--json"});
    EXPECT_EQ(ran.status, 0) << c.what;
    // The whole line is compared, so the order of the fields and the empty strings for missing
    // ones are fixed as well.
    EXPECT_EQ(ran.out, "{\"category\":\"W\",\"name\":\"" + c.listed +
                           "\",\"address\":\"http://w/\",\"description\":\"\",\"lastVisit\":\"\",\"added\":\"1/1/"
                           "99\"}\n")
        << c.what;
  }
}

// A listing longer than the pieces the file is read in: what goes out
// before the file's character set is known is never written twice or lost.
TEST_F(CommandLine, ListsALargeFileInItsCharacterSet) {
  struct Case {
    const char* what;
    std::string early;  // a name among the first records
    std::string last;   // the name of the last one
    std::string earlyListed, lastListed;
  };
  // One byte that is not valid UTF-8 makes the whole file Windows-1252, even when it comes last.
  // In the second row the early bytes C3 A9 are then two characters, listed as C3 83 C2 A9, while
  // the final E9 becomes C3 A9. In the third row nothing breaks UTF-8, so the same early bytes
  // come out unchanged. ASCII reads the same either way, as the first row shows.
  const std::vector<Case> cases = {
      {"ASCII, then a Windows-1252 byte at the end", "plain", "caf\xE9", "plain", "caf\xC3\xA9"},
      {"UTF-8, then a Windows-1252 byte at the end", "caf\xC3\xA9", "caf\xE9", "caf\xC3\x83\xC2\xA9", "caf\xC3\xA9"},
      {"UTF-8 throughout", "caf\xC3\xA9", "na\xC3\xAFve", "caf\xC3\xA9", "na\xC3\xAFve"},
  };
  // At up to 49 bytes a record this makes a file of roughly 950 kB, and the byte that settles the
  // character set stands in its very last record.
  constexpr int kRecords = 20000;
  for (const Case& c : cases) {
    std::string data = "Web?>>\r\nLinks-\r\n", listed;
    for (int i = 0; i < kRecords; ++i) {
      const std::string n = std::to_string(i);
      // Record 10 lies close to the start and record 19999 is the end, so the two special names
      // are nearly the whole file apart.
      const bool early = i == 10, last = i == kRecords - 1;
      const std::string name = early ? c.early : last ? c.last : "n" + n;
      data += "Web>>" + name + ">http://e.example/" + n + ">>>1/1/99>>>>\r\n";
      listed += "Web\t" +
                (early  ? c.earlyListed
                 : last ? c.lastListed
                        : name) +
                "\thttp://e.example/" + n + "\t\t\t1/1/99\n";
    }
    WriteFile(Data(), data);
    const Ran ran = Run({"--file", "FILE", "list"});
    EXPECT_EQ(ran.status, 0) << c.what << "\n" << ran.err;
    EXPECT_EQ(ran.err, "") << c.what;
    // Checked apart from the content, so output written twice or lost shows as two numbers. The
    // comparison below uses EXPECT_TRUE because EXPECT_EQ would print both texts in full when they
    // differ.
    EXPECT_EQ(ran.out.size(), listed.size()) << c.what;
    EXPECT_TRUE(ran.out == listed) << c.what;
  }
}

// Import and export by extension go through File > Import and Export, and
// say what File > Import says.
TEST_F(CommandLine, ImportsAndExportsByExtension) {
  // The steps build on one file: both imports add to it, and the exports that follow are checked
  // for a bookmark the first import brought in.
  WriteFile(Data(), kData);
  const Ran imported = Run({"--file", "FILE", "import", Fixture("xbel/kde-bookmarks.xbel").string()});
  EXPECT_EQ(imported.status, 0);
  // The first 30 characters are exactly this text, so the count is compared from its first digit;
  // a search would also accept 13 bookmarks.
  EXPECT_EQ(imported.err.substr(0, 30), "3 bookmarks were imported from") << imported.err;
  // An entry without an address is reported, but it does not turn the import into a failure: the
  // status above is still 0.
  EXPECT_NE(imported.err.find("Lost address <>: no address\n"), std::string::npos) << imported.err;
  EXPECT_NE(ReadFile(Data()).find("Development>>Qt Documentation>https://doc.qt.io/>"), std::string::npos);

  const Ran html = Run({"--file", "FILE", "import", Fixture("netscape/firefox-like.html").string()});
  // Two of them hold ">" in their names, stored with "›" as text from another program is.
  EXPECT_EQ(html.status, 0) << html.err;
  // The two streams are joined, so the message may come on either of them.
  EXPECT_NE((html.out + html.err).find("43 bookmarks were imported from"), std::string::npos) << html.out << html.err;

  // The upper-case ending must be recognised like the lower-case one, and the file must keep the
  // name as it was given.
  for (const char* name : {"out.xbel", "out.HTML"}) {
    const Ran exported = Run({"--file", "FILE", "export", name});
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.out + exported.err, "");
  }
  EXPECT_NE(ReadFile(dir.path() / "out.xbel").find("<title>Qt Documentation</title>"), std::string::npos);
  EXPECT_NE(ReadFile(dir.path() / "out.HTML").find(">Qt Documentation</A>"), std::string::npos);

  // A folder of shortcut files, out and back in.
  WriteFile(Data(), kData);
  // The trailing slash asks for a folder, which does not exist yet. Each category becomes a folder
  // in it and each bookmark a file, as in Search/Finder.url. The import below names the same
  // folder without the slash.
  const Ran toFolder = Run({"--file", "FILE", "export", "favorites/"});
  EXPECT_EQ(toFolder.status, 0) << toFolder.err;
  EXPECT_TRUE(fs::exists(dir.path() / "favorites" / "Search" / "Finder.url")) << toFolder.out << toFolder.err;
  // Emptied first, so the Finder record found afterwards can only have come from the folder.
  WriteFile(Data(), "-Links-\r\n");
  const Ran fromFolder = Run({"--file", "FILE", "import", "favorites"});
  EXPECT_EQ(fromFolder.status, 0) << fromFolder.err;
  EXPECT_NE(ReadFile(Data()).find("Search>>Finder>http://finder.example/>"), std::string::npos) << ReadFile(Data());

  const Ran broken = Run({"--file", "FILE", "import", "nothing.xbel"});
  EXPECT_EQ(broken.status, 1);
  EXPECT_NE(broken.err.find("there is no such file. Nothing was imported."), std::string::npos) << broken.err;
}

// Go!: the address goes to xdg-open as one argument, and the visit is
// recorded.
TEST_F(CommandLine, OpenHandsTheAddressToXdgOpenAndRecordsTheVisit) {
  const fs::path bin = dir.path() / "bin";
  fs::create_directories(bin);
  // printf repeats its format for each argument, so one address is logged as "1|address|" and an
  // address split in two would start with 2. The script appends, so the second open adds to the
  // first one's line.
  WriteFile(bin / "xdg-open", "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" >> \"$HOME/opened\"\n");
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  // The test's folder comes first, so a real xdg-open on the machine is not reached.
  const std::string path = bin.string() + ":/usr/bin:/bin";
  WriteFile(Data(), kData);
  const Ran byName = Run({"--file", "FILE", "open", "daily \"paper\""}, path);
  EXPECT_EQ(byName.status, 0) << byName.err;
  EXPECT_EQ(byName.out + byName.err, "");
  EXPECT_EQ(ReadFile(dir.path() / "opened"), "1|http://paper.example/?a=1&b=2|");
  EXPECT_NE(ReadFile(Data()).find("News>>Daily \"Paper\">http://paper.example/?a=1&b=2>>"), std::string::npos);
  // The record started with an empty last visit, which put >>> right before 12/26/98. A recorded
  // visit parts them, so the test needs no knowledge of today's date. The check before it makes
  // sure the record is still there, since a lost record would pass this one too.
  EXPECT_EQ(ReadFile(Data()).find("News>>Daily \"Paper\">http://paper.example/?a=1&b=2>>>12/26/98"), std::string::npos)
      << "the visit is recorded";

  const Ran byAddress = Run({"--file", "FILE", "open", "http://finder.example/"}, path);
  EXPECT_EQ(byAddress.status, 0) << byAddress.err;
  EXPECT_EQ(ReadFile(dir.path() / "opened"), "1|http://paper.example/?a=1&b=2|1|http://finder.example/|");

  // Now the opener itself fails. Its status 3 must not be passed on: the program answers with its
  // own status 1 and a message that names the address.
  WriteFile(bin / "xdg-open", "#!/bin/sh\nexit 3\n");
  const Ran failed = Run({"--file", "FILE", "open", "Finder"}, path);
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find("could not open http://finder.example/: xdg-open found no program"), std::string::npos)
      << failed.err;
}

TEST_F(CommandLine, HelpCompletionAndManualPageComeFromOneText) {
  const Ran help = Run({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* form : {"list [CATEGORY]", "find TEXT...", "add URL [--name NAME]", "import FILE", "export FILE",
                           "open NAME-OR-URL", "--file FILE", "--json", "Exit status"})
    EXPECT_NE(help.out.find(form), std::string::npos) << form;

  const Ran completion = Run({"--completion", "bash"});
  EXPECT_EQ(completion.status, 0);
  const fs::path script = dir.path() / "completion.bash";
  WriteFile(script, completion.out);
  // With -n bash only parses the script, so a syntax error shows without any of it being run.
  const fakes::ToolOutput syntax = fakes::RunTool({"bash", "-n", script.string()});
  EXPECT_EQ(syntax.exitCode, 0) << syntax.output;
  // The completion offers the commands, and the file's categories after list.
  WriteFile(dir.path() / "config" / "Quillmoor" / "Linkshelf.conf",
            "[Settings]\nDirectory=" + dir.path().string() + "\nBookmarkFile=\\Bookmarks.bkm\n");
  WriteFile(Data(), kData);
  // RunTool is given no environment, unlike Run, so the variables are set in the test's own
  // process for the shells started below.
  fakes::ScopedEnv home("HOME", dir.path().string());
  fakes::ScopedEnv config("XDG_CONFIG_HOME", (dir.path() / "config").string());
  fakes::ScopedEnv path("PATH", fs::path(LINKSHELF_PROGRAM).parent_path().string() + ":/usr/bin:/bin");
  // Does what bash does on Tab: the words go into COMP_WORDS, COMP_CWORD points at the last one,
  // and the replies are printed one to a line. For "linkshelf list Se" that is index 2, and the
  // answer is Search. The second "bash" becomes $0, which makes the script's path $1.
  auto complete = [&](const std::string& words) {
    return fakes::RunTool(
               {"bash", "-c",
                "source \"$1\"; COMP_WORDS=(" + words +
                    "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _linkshelf; printf '%s\\n' \"${COMPREPLY[@]}\"",
                "bash", script.string()})
        .output;
  };
  EXPECT_EQ(complete("linkshelf ex"), "export\n");
  // The value of --file must not be taken for the command, or nothing would be offered for the l.
  EXPECT_EQ(complete("linkshelf --file x.bkm l"), "list\n");
  EXPECT_EQ(complete("linkshelf list Se"), "Search\n");
  EXPECT_EQ(complete("linkshelf add http://a/ --category N"), "News\n");

  const std::string man = ReadFile(LINKSHELF_MANPAGE);
  // Searching backwards from position 0 can match only at the very start, so this asks whether the
  // page begins with its title line.
  EXPECT_EQ(man.rfind(".TH LINKSHELF 1", 0), 0u);
  // The page's source writes these hyphens as \-, so the forms are looked for in that spelling.
  for (const char* form : {"list [CATEGORY]", "open NAME\\-OR\\-URL", "\\-\\-file FILE"})
    EXPECT_NE(man.find(form), std::string::npos) << form;
}

// The window's forms go to linkshelf-window beside the program, with the
// same arguments; the command forms never do.
TEST_F(CommandLine, HandsTheWindowsFormsToTheWindowProgram) {
  const fs::path bin = dir.path() / "bin";
  fs::create_directories(bin);
  // The program is copied alone into a new folder, so the test decides which helper programs stand
  // beside it.
  fs::copy_file(LINKSHELF_PROGRAM, bin / "linkshelf");
  const fs::path started = dir.path() / "started";
  // The script logs its own path before its arguments, so the test sees which program was started
  // as well as what it was given.
  WriteFile(bin / "linkshelf-window", "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" >> \"$HOME/started\"\n");
  fs::permissions(bin / "linkshelf-window", fs::perms::owner_all);
  struct Form {
    std::vector<std::string> args;
    std::string started;  // what the window program was given after its own name
  };
  // The name with a space must arrive as one argument, logged as "my file.bkm|" and not as
  // "my|file.bkm|". The last row shows that an upper-case extension is taken as well.
  const std::vector<Form> forms = {
      {{}, ""},
      {{"TB"}, "TB|"},
      {{"my file.bkm"}, "my file.bkm|"},
      {{"Bookmarks.BKM", "TB"}, "Bookmarks.BKM|TB|"},
  };
  for (const Form& form : forms) {
    // The script appends, so the line of the form before would otherwise still be there.
    fs::remove(started);
    std::vector<std::string> argv = {(bin / "linkshelf").string()};
    argv.insert(argv.end(), form.args.begin(), form.args.end());
    // The lambda limits the changed HOME to this one run; the script needs it to know where to
    // write its log.
    const fakes::ToolOutput out = [&] {
      fakes::ScopedEnv home("HOME", dir.path().string());
      return fakes::RunTool(argv);
    }();
    EXPECT_EQ(out.exitCode, 0) << out.output;
    EXPECT_EQ(ReadFile(started), (bin / "linkshelf-window").string() + "|" + form.started);
  }
  fs::remove(started);
  EXPECT_EQ(fakes::RunTool({(bin / "linkshelf").string(), "--version"}).exitCode, 0);
  EXPECT_FALSE(fs::exists(started));

  // Without its helper the program must fail with status 1 and name the full path it tried.
  fs::remove(bin / "linkshelf-window");
  const fakes::ToolOutput missing = fakes::RunTool({(bin / "linkshelf").string(), "TB"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.output.find("could not start its window program " + (bin / "linkshelf-window").string()),
            std::string::npos)
      << missing.output;
  // Import and export are the exchange program's, looked for in the same place.
  WriteFile(Data(), kData);
  const fakes::ToolOutput exchange =
      fakes::RunTool({(bin / "linkshelf").string(), "--file", Data().string(), "export", "out.xbel"});
  EXPECT_EQ(exchange.exitCode, 1);
  EXPECT_NE(
      exchange.output.find("could not start its import and export program " + (bin / "linkshelf-exchange").string()),
      std::string::npos)
      << exchange.output;
}

// The command line starts without the toolkit: no Qt library is linked,
// nor the XML and collation libraries only import and export need.
TEST_F(CommandLine, LinksNoQtLibrary) {
  const fakes::ToolOutput libraries = fakes::RunTool({"ldd", LINKSHELF_PROGRAM});
  // A fatal check, because the output of a failed ldd would hold none of the names below and the
  // loop would pass without having looked at anything.
  ASSERT_EQ(libraries.exitCode, 0) << libraries.output;
  for (const char* library : {"libQt", "libX11", "libxml2", "libicu"})
    EXPECT_EQ(libraries.output.find(library), std::string::npos) << library << "\n" << libraries.output;
}

}  // namespace
}  // namespace linkshelf
