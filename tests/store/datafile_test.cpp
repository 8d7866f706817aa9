#include "store/DataFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "fakes/DataFileFixture.h"
#include "store/FileIO.h"
#include "store/FileLock.h"
#include "support/Files.h"

namespace linkshelf {
namespace {

using testing_support::Entries;
using testing_support::ReadFile;

namespace fs = std::filesystem;
using fakes::DataFileFixture;

// The data file path as text, "-" when there is none.
std::string PathText(const std::optional<fs::path>& path) { return path ? path->string() : "-"; }

void EraseSetting(DataFileFixture& f, const std::string& name) {
  f.settings.keys[{HKEY_LOCAL_MACHINE, "Software\\Quillmoor\\Linkshelf\\Settings"}].erase(name);
}

TEST(JoinDataPath, ExactlyOneSeparatorInEveryStyle) {
  struct Case {
    std::string directory;
    std::string file;
    std::string joined;
  };
  const Case cases[] = {
      // The directory dialog: no trailing separator, the default "\" name.
      {"/home/jane/Marks", "\\Bookmarks.bkm", "/home/jane/Marks/Bookmarks.bkm"},
      // The command line: trailing separator, bare name.
      {"/home/jane/Marks/", "Bookmarks.bkm", "/home/jane/Marks/Bookmarks.bkm"},
      {"/home/jane/Marks\\", "Bookmarks.bkm", "/home/jane/Marks/Bookmarks.bkm"},
      // New and Open: separators on both sides.
      {"/home/jane/Marks/", "\\Bookmarks.bkm", "/home/jane/Marks/Bookmarks.bkm"},
      {"/home/jane/Marks\\", "\\Bookmarks.bkm", "/home/jane/Marks/Bookmarks.bkm"},
      {"/home/jane/Marks/", "/Bookmarks.bkm", "/home/jane/Marks/Bookmarks.bkm"},
      // A directory chosen after a bare name was stored: neither side.
      {"/home/jane/Marks", "Bookmarks.bkm", "/home/jane/Marks/Bookmarks.bkm"},
      {"/home/jane/Marks", "/Bookmarks.bkm", "/home/jane/Marks/Bookmarks.bkm"},
      // Doubled separators where the two meet.
      {"/home/jane/Marks//", "\\\\Bookmarks.bkm", "/home/jane/Marks/Bookmarks.bkm"},
      {"/home/jane/Marks\\/", "/\\Bookmarks.bkm", "/home/jane/Marks/Bookmarks.bkm"},
      // The root in its forms.
      {"/", "\\Bookmarks.bkm", "/Bookmarks.bkm"},
      {"/", "Bookmarks.bkm", "/Bookmarks.bkm"},
      {"\\", "Bookmarks.bkm", "/Bookmarks.bkm"},
      {"//", "\\Bookmarks.bkm", "/Bookmarks.bkm"},
      // An empty directory keeps the file name as it is, "\" meaning the root.
      {"", "\\Bookmarks.bkm", "/Bookmarks.bkm"},
      {"", "Bookmarks.bkm", "Bookmarks.bkm"},
      // Elsewhere a "\" is part of a Linux file name; blanks and other bytes stay.
      {"/home/jane/My Marks", "\\we\\ird.bkm", "/home/jane/My Marks/we\\ird.bkm"},
      {"/home/ja\\ne/", "Work\\links.bkm", "/home/ja\\ne/Work\\links.bkm"},
      {"\\home\\jane\\", "links.bkm", "\\home\\jane/links.bkm"},
      {"/home/j\xC3\xA4ne", "\\K\xC3\xA4se.bkm", "/home/j\xC3\xA4ne/K\xC3\xA4se.bkm"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(JoinDataPath(c.directory, c.file), c.joined) << '"' << c.directory << "\" + \"" << c.file << '"';
}

TEST(DataFilePath, TheSettingsJoinedNameTheFileForTheNextStart) {
  DataFileFixture f;
  EXPECT_EQ(PathText(DataPathFromSettings(f.registry)), f.path().string());

  f.settings.Set("Settings", "Directory", f.dir.path().string() + "\\");
  f.settings.Set("Settings", "BookmarkFile", "Other.bkm");
  EXPECT_EQ(PathText(DataPathFromSettings(f.registry)), (f.dir.path() / "Other.bkm").string());

  EraseSetting(f, "BookmarkFile");
  EXPECT_EQ(PathText(DataPathFromSettings(f.registry)), (f.dir.path() / "Bookmarks.bkm").string())
      << "the default name";
}

// Another copy of the program recording its file in the shared settings
// does not move this one's: every read and write stays on the file it was
// given.
TEST(DataFilePath, TheFileInUseIsTheOneGivenNotTheSettingsOfTheMoment) {
  DataFileFixture f;
  f.Write("-Links-\r\n");
  fs::create_directory(f.dir.path() / "other");
  const fs::path other = f.dir.path() / "other" / "Other.bkm";
  std::ofstream(other, std::ios::binary) << "-Links-\r\n";
  f.settings.Set("Settings", "Directory", (f.dir.path() / "other").string());
  f.settings.Set("Settings", "BookmarkFile", "/Other.bkm");

  EXPECT_EQ(PathText(f.file.Path()), f.path().string());
  EXPECT_TRUE(f.file.Rewrite("News?>>\r\nLinks-\r\n"));
  EXPECT_EQ(f.Content(), "News?>>\r\nLinks-\r\n");
  EXPECT_EQ(ReadFile(other), "-Links-\r\n");

  f.file.SetPath(other);
  EXPECT_EQ(f.file.Joined(), "-Links-");
}

// With no directory chosen there is no data file: nothing is read, written
// or created anywhere, not even a relative "Empty" folder.
TEST(DataFilePath, NoDirectoryChosenMeansNoFile) {
  fakes::TempDir cwd;
  const fs::path previous = fs::current_path();
  fs::current_path(cwd.path());
  for (const bool stored : {true, false}) {
    DataFileFixture f;
    if (stored)
      f.settings.Set("Settings", "Directory", "Empty");
    else
      EraseSetting(f, "Directory");
    EXPECT_EQ(PathText(DataPathFromSettings(f.registry)), "-");
    f.file.SetPath(DataPathFromSettings(f.registry));
    EXPECT_EQ(PathText(f.file.Path()), "-");
    EXPECT_EQ(f.file.Read().status, ReadStatus::Missing);
    EXPECT_TRUE(f.file.Joined().empty());
    EXPECT_FALSE(f.file.Rewrite("-Links-\r\n"));
    ASSERT_EQ(f.dialogs.messages.size(), 1u);
    EXPECT_NE(f.dialogs.messages[0].text.find("no data directory yet"), std::string::npos);
    // The way out is named: the directory can be chosen without a restart.
    EXPECT_NE(f.dialogs.messages[0].text.find("Preferences, Change Directory"), std::string::npos);
    EXPECT_TRUE(Entries(f.dir.path()).empty());
  }
  EXPECT_TRUE(Entries(cwd.path()).empty());
  fs::current_path(previous);
}

TEST(DataFileRead, TextAndJoinedText) {
  DataFileFixture f;
  const std::string text = "News?>>\r\nSearch?>>\r\nLinks-\r\nNews>>Daily Paper>A2>>>12/26/98>>>>\r\n\r\n";
  f.Write(text);
  EXPECT_EQ(f.file.Read().bytes, text);
  EXPECT_EQ(f.file.Joined(), "News?>>Search?>>Links-News>>Daily Paper>A2>>>12/26/98>>>>");

  fs::remove(f.path());
  EXPECT_EQ(f.file.Read().status, ReadStatus::Missing);
  EXPECT_TRUE(f.file.Joined().empty());
}

// A file that exists but cannot be read must not pass for a missing one:
// callers create missing files afresh.
TEST(DataFileRead, UnreadableIsNotMissing) {
  DataFileFixture f;
  fs::create_directory(f.path());
  EXPECT_EQ(f.file.Read().status, ReadStatus::Failed);
  fs::remove(f.path());

  fs::create_symlink("Bookmarks.bkm", f.path());  // a link to itself
  const auto read = f.file.Read();
  EXPECT_EQ(read.status, ReadStatus::Failed);
  EXPECT_FALSE(read.error.empty());
  EXPECT_TRUE(f.file.Joined().empty());
}

// The pieces of a file as ReadLinesInParallel hands them over, by number.
class CollectedPieces final : public LinePieces {
 public:
  void Begin(std::size_t count) override {
    const std::lock_guard lock(mutex_);
    pieces.assign(count, std::nullopt);
    ++begun;
  }
  void Piece(std::size_t index, std::string_view lines) override {
    const std::lock_guard lock(mutex_);
    ASSERT_LT(index, pieces.size());
    EXPECT_FALSE(pieces[index]) << "piece " << index << " came twice";
    EXPECT_FALSE(lines.empty()) << "piece " << index;
    pieces[index] = std::string(lines);
  }
  std::string Joined() const {
    std::string all;
    for (const auto& piece : pieces) all += piece.value_or("");
    return all;
  }
  std::vector<std::optional<std::string>> pieces;
  int begun = 0;

 private:
  std::mutex mutex_;
};

// Every piece ends where a line does (after a CR, and after the LF that
// follows one), never between a CR and its LF nor inside a line, whatever
// the piece size; together they are the file.
TEST(ReadLinesInParallel, ThePiecesAreTheFileCutOnlyWhereLinesEnd) {
  const std::string texts[] = {
      "",
      "no line end at all",
      "a\r\nb\r\nc",
      "\r\r\n\r\n\r",
      "one\rlone\nLF\r\nend\r\n",
      "short\r\n" + std::string(50, 'x') + "\r\n" + "y\r",
      std::string(30, '\r') + "\n" + std::string(20, '\n'),
  };
  for (const std::string& text : texts) {
    DataFileFixture f;
    f.Write(text);
    for (std::size_t piece : {0, 1, 2, 3, 4, 5, 7, 11, 16, 64}) {
      CollectedPieces collected;
      const ReadResult read = ReadLinesInParallel(f.path(), collected, piece);
      ASSERT_EQ(read.status, ReadStatus::Ok) << read.error;
      EXPECT_TRUE(read.bytes.empty());
      EXPECT_EQ(collected.begun, 1);
      EXPECT_EQ(collected.Joined(), text) << "pieces of " << piece;
      std::size_t at = 0;
      for (const auto& lines : collected.pieces) {
        if (!lines) continue;
        at += lines->size();
        if (at == text.size()) break;
        EXPECT_TRUE(text[at - 1] == '\r' || (text[at - 1] == '\n' && at >= 2 && text[at - 2] == '\r'))
            << "cut inside a line at " << at << ", pieces of " << piece;
        EXPECT_FALSE(text[at - 1] == '\r' && text[at] == '\n')
            << "cut between a CR and its LF at " << at << ", pieces of " << piece;
      }
    }
  }
}

TEST(ReadLinesInParallel, RefusesWhatReadWholeFileRefuses) {
  DataFileFixture f;
  const auto same = [&](const std::string& what) {
    CollectedPieces collected;
    const ReadResult pieces = ReadLinesInParallel(f.path(), collected);
    const ReadResult whole = ReadWholeFile(f.path());
    EXPECT_EQ(pieces.status, whole.status) << what;
    EXPECT_EQ(pieces.error, whole.error) << what;
    EXPECT_NE(pieces.status, ReadStatus::Ok) << what;
  };
  same("missing");
  fs::create_directory(f.path());
  same("a folder");
  fs::remove(f.path());
  f.Write(std::string(5000, 'x') + "\r\n");
  const ReadLimitForTests limit(4096);
  same("over the limit");
}

// A byte that is not UTF-8 in a late piece begins the reader again with
// the whole text, decoded from Windows-1252, in one piece.
TEST(ReadTextInParallel, AFileThatIsNotUtf8ComesAgainDecodedInOnePiece) {
  DataFileFixture f;
  std::string text;
  for (int i = 0; i < 200; ++i) text += "line " + std::to_string(i) + " caf\xC3\xA9\r\n";
  f.Write(text);
  // A reader that checks each piece as the reader of the file would.
  struct Checking final : TextInParallel {
    void Begin(std::size_t count) override { pieces.Begin(count); }
    bool Piece(std::size_t index, std::string_view lines) override {
      pieces.Piece(index, lines);
      return IsValidUtf8(lines);
    }
    CollectedPieces pieces;
  };
  Checking checking;
  CollectedPieces& utf8 = checking.pieces;
  EXPECT_EQ(f.file.ReadInParallel(checking).status, ReadStatus::Ok);
  EXPECT_EQ(utf8.begun, 1);
  EXPECT_EQ(utf8.Joined(), text);
  EXPECT_EQ(f.file.Encoding(), FileEncoding::Utf8);

  const std::string windows1252 = text + "Caf\xE9\r\n";
  f.Write(windows1252);
  const LinePieceSizeForTests small(64);
  Checking again;
  CollectedPieces& decoded = again.pieces;
  EXPECT_EQ(f.file.ReadInParallel(again).status, ReadStatus::Ok);
  EXPECT_EQ(decoded.begun, 2);
  ASSERT_EQ(decoded.pieces.size(), 1u);
  EXPECT_EQ(decoded.pieces[0], f.file.Read().bytes);
  EXPECT_EQ(f.file.Encoding(), FileEncoding::Windows1252);
}

TEST(DataFileWrite, RewriteReplacesTheWholeFileAndKeepsItsMode) {
  DataFileFixture f;
  f.Write("old content that is longer than the new one\r\n");
  fs::permissions(f.path(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  EXPECT_TRUE(f.file.Rewrite("-Links-\r\n"));
  EXPECT_EQ(f.Content(), "-Links-\r\n");
  EXPECT_EQ(fs::status(f.path()).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Entries(f.dir.path()), (std::set<std::string>{".Bookmarks.bkm.lock", "Bookmarks.bkm"}))
      << "no temporary file left, and the lock file stays";
  EXPECT_TRUE(f.dialogs.messages.empty());
}

TEST(DataFileWrite, FailuresAreReportedAndTheOldContentStays) {
  const std::string old = "News?>>\r\nLinks-\r\n";
  struct Case {
    const char* what;
    std::function<void(DataFileFixture&)> prepare;
    std::function<void(DataFileFixture&)> check;  // the file is as it was
  };
  const Case cases[] = {
      {"missing folder", [](DataFileFixture& f) { f.file.SetPath(f.dir.path() / "gone" / "Bookmarks.bkm"); },
       [](DataFileFixture& f) { EXPECT_FALSE(fs::exists(f.dir.path() / "gone")); }},
      {"read-only file",
       [&](DataFileFixture& f) {
         f.Write(old);
         fs::permissions(f.path(), fs::perms::owner_read | fs::perms::group_read);
       },
       [&](DataFileFixture& f) { EXPECT_EQ(f.Content(), old); }},
      {"target is a directory", [](DataFileFixture& f) { fs::create_directory(f.path()); },
       [](DataFileFixture& f) {
         EXPECT_TRUE(fs::is_directory(f.path()));
         EXPECT_TRUE(fs::is_empty(f.path()));
       }},
      {"symbolic link loop", [](DataFileFixture& f) { fs::create_symlink("Bookmarks.bkm", f.path()); },
       [](DataFileFixture& f) { EXPECT_TRUE(fs::is_symlink(f.path())); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DataFileFixture f;
    c.prepare(f);
    const auto path = f.file.Path();
    ASSERT_TRUE(path);
    auto before = Entries(f.dir.path());
    EXPECT_FALSE(f.file.Rewrite("x\r\n"));
    // The lock file is made beside a file that is there, and stays.
    if (fs::exists(path->parent_path())) before.insert(".Bookmarks.bkm.lock");
    ASSERT_EQ(f.dialogs.messages.size(), 1u);
    const auto& message = f.dialogs.messages.front();
    EXPECT_EQ(message.title, "Error");
    EXPECT_EQ(message.icon, MsgIcon::Critical);
    EXPECT_NE(message.text.find(path->string()), std::string::npos) << message.text;
    c.check(f);
    EXPECT_EQ(Entries(f.dir.path()), before) << "no temporary file left";
  }
}

// A data file kept elsewhere through a symbolic link stays a link; the file
// it points at gets the content.
TEST(DataFileWrite, SymbolicLinksStay) {
  struct Case {
    const char* what;
    bool relative;
    bool targetExists;
  };
  const Case cases[] = {
      {"absolute link", false, true},
      {"relative link", true, true},
      {"link to a file not yet there", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DataFileFixture f;
    fs::create_directory(f.dir.path() / "real");
    const fs::path target = f.dir.path() / "real" / "marks.bkm";
    if (c.targetExists) {
      std::ofstream(target, std::ios::binary) << "-Links-\r\n";
    }
    fs::create_symlink(c.relative ? fs::path("real/marks.bkm") : target, f.path());

    EXPECT_TRUE(f.file.Rewrite("x\r\n"));
    EXPECT_TRUE(fs::is_symlink(f.path()));
    EXPECT_EQ(ReadFile(target), "x\r\n");
    // The one lock is beside the file the link names, whichever path leads there.
    EXPECT_EQ(Entries(f.dir.path() / "real"), (std::set<std::string>{".marks.bkm.lock", "marks.bkm"}));
    EXPECT_TRUE(f.dialogs.messages.empty());
  }
}

}  // namespace
}  // namespace linkshelf

namespace linkshelf {
namespace {

// Every write the program makes is announced once its lock is let go, so a
// listener may read the file again, or write it, without waiting for
// itself; a write that failed is not announced, nor a change that asked for
// none.
TEST(DataFileUpdate, WritesAreAnnouncedAfterTheLockIsLetGo) {
  DataFileFixture f;
  f.Write("-Links-\r\n");
  std::vector<std::string> heard;
  f.file.written = [&](const fs::path& path) {
    heard.push_back(ReadFile(path));
    const FileLock again(path);  // would wait for ever while the write held it
    EXPECT_TRUE(again.Held());
  };
  EXPECT_TRUE(f.file.Rewrite("A?>>\r\nLinks-\r\n"));
  EXPECT_EQ(f.file.Update([](ReadResult& read) {
    read.bytes.insert(0, "B?>>\r\n");
    return true;
  }),
            UpdateStatus::Written);
  EXPECT_EQ(f.file.Update([](ReadResult&) { return false; }), UpdateStatus::Unchanged);
  // A Windows-1252 file cannot take the new text: the write fails.
  f.Write("Caf\xE9?>>\r\nLinks-\r\n");
  EXPECT_EQ(f.file.Update([](ReadResult& read) {
    read.bytes.insert(0, "\xC4\x85?>>\r\n");
    return true;
  }),
            UpdateStatus::WriteFailed);
  EXPECT_EQ(heard, (std::vector<std::string>{"A?>>\r\nLinks-\r\n", "B?>>\r\nA?>>\r\nLinks-\r\n"}));
}

// One process that takes the lock inside its own locked step goes on: the
// kernel's lock would make its second descriptor wait for the first.
TEST(DataFileUpdate, TheLockNestsWithinOneProcess) {
  DataFileFixture f;
  const FileLock outer(f.path());
  ASSERT_TRUE(outer.Held());
  {
    const FileLock inner(f.dir.path() / "." / "Bookmarks.bkm");
    EXPECT_TRUE(inner.Held());
  }
  EXPECT_TRUE(f.file.Rewrite("-Links-\r\n"));
  EXPECT_EQ(LockFileOf(f.path()), f.dir.path() / ".Bookmarks.bkm.lock");
}

}  // namespace
}  // namespace linkshelf
