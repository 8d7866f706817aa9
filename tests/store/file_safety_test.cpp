#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "fakes/DataFileFixture.h"
#include "store/CommandLine.h"
#include "store/DataFile.h"
#include "store/FileIO.h"
#include "support/Files.h"

namespace linkshelf {
namespace {

using testing_support::Entries;
using testing_support::ReadFile;

namespace fs = std::filesystem;
using fakes::DataFileFixture;
using fakes::TempDir;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A UNIX socket bound at `path`; the descriptor stays open for the test.
int BindSocket(const fs::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return -1;
  return fd;
}

// Reads on a thread so that a read blocked in open(2) fails the test instead
// of hanging it: after the wait a writer is opened, which lets open return.
ReadResult ReadWithoutHanging(const fs::path& path, bool& blocked) {
  auto pending = std::async(std::launch::async, [&] { return ReadWholeFile(path); });
  blocked = pending.wait_for(std::chrono::seconds(5)) == std::future_status::timeout;
  if (blocked) {
    const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
  }
  return pending.get();
}

TEST(ReadWholeFile, RefusesWhatIsNotARegularFileWithoutBlocking) {
  TempDir dir;
  const fs::path fifo = dir.path() / "fifo.bkm";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path zero = dir.path() / "zero.bkm";
  fs::create_symlink("/dev/zero", zero);
  const fs::path socket = dir.path() / "s.bkm";
  const int socketFd = BindSocket(socket);
  ASSERT_GE(socketFd, 0);
  const fs::path folder = dir.path() / "folder.bkm";
  fs::create_directory(folder);

  struct Case {
    fs::path path;
    const char* reason;
  };
  const Case cases[] = {
      {fifo, "FIFO"},
      {zero, "character device"},
      {socket, "socket"},
      {folder, "directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    bool blocked = false;
    const auto read = ReadWithoutHanging(c.path, blocked);
    EXPECT_FALSE(blocked) << "the read waited for a writer";
    EXPECT_EQ(read.status, ReadStatus::Failed);
    EXPECT_TRUE(Contains(read.error, c.reason)) << read.error;
    EXPECT_TRUE(read.bytes.empty());
  }
  ::close(socketFd);
}

TEST(ReadWholeFile, RefusesAFileBeyondTheLimitAndReadsOneAtIt) {
  TempDir dir;
  const fs::path big = dir.path() / "big.bkm";
  for (const std::uintmax_t size : {kMaxReadBytes + 1, kMaxReadBytes}) {
    SCOPED_TRACE(size);
    { std::ofstream(big, std::ios::binary | std::ios::trunc); }
    fs::resize_file(big, size);  // sparse: costs no disk
    const auto read = ReadWholeFile(big);
    if (size > kMaxReadBytes) {
      EXPECT_EQ(read.status, ReadStatus::Failed);
      EXPECT_TRUE(Contains(read.error, kMaxReadText)) << read.error;
      EXPECT_TRUE(read.bytes.empty());
    } else {
      EXPECT_EQ(read.status, ReadStatus::Ok) << read.error;
      EXPECT_EQ(read.bytes.size(), size);
    }
  }
}

// The read into a buffer it does not clear gives the same bytes and the
// same refusals as the read into a string.
TEST(ReadWholeFile, IntoFileBytesReadsAndRefusesAsIntoAString) {
  TempDir dir;
  const fs::path file = dir.path() / "a.bkm";
  testing_support::WriteFile(file, std::string(70000, 'x') + "Links-\r\n");
  const fs::path fifo = dir.path() / "fifo.bkm";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const ReadLimitForTests limit(65536);
  const fs::path small = dir.path() / "small.bkm";
  testing_support::WriteFile(small, "News?>>\r\nLinks-\r\n");
  for (const fs::path& path : {file, fifo, small, dir.path() / "missing.bkm", dir.path()}) {
    SCOPED_TRACE(path.string());
    const ReadResult expected = ReadWholeFile(path);
    FileBytes bytes;
    const ReadResult read = ReadWholeFile(path, bytes);
    EXPECT_EQ(read.status, expected.status);
    EXPECT_EQ(read.error, expected.error);
    EXPECT_EQ(bytes.View(), expected.bytes);
  }
}

// Whatever stands at the data file's place that is not a regular file is
// reported by name and never replaced.
TEST(DataFileWrite, NeverWritesOverWhatIsNotARegularFile) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    fs::file_type type;
  };
  const Case cases[] = {
      {"FIFO", [](const fs::path& p) { ::mkfifo(p.c_str(), 0600); }, fs::file_type::fifo},
      {"link to /dev/null", [](const fs::path& p) { fs::create_symlink("/dev/null", p); }, fs::file_type::character},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DataFileFixture f;
    c.make(f.path());
    EXPECT_FALSE(f.file.Rewrite("-Links-\r\n"));
    ASSERT_EQ(f.dialogs.messages.size(), 1u);
    EXPECT_TRUE(Contains(f.dialogs.messages[0].text, f.path().string())) << f.dialogs.messages[0].text;
    EXPECT_TRUE(Contains(f.dialogs.messages[0].text, "not a regular file")) << f.dialogs.messages[0].text;
    EXPECT_EQ(fs::status(f.path()).type(), c.type);
    // The lock stays beside the link: its target is nothing to write.
    EXPECT_EQ(Entries(f.dir.path()), (std::set<std::string>{".Bookmarks.bkm.lock", "Bookmarks.bkm"}));
  }
}

TEST(TemporaryFiles, RecognisableNameOfTheTargetOnly) {
  struct Case {
    const char* name;
    bool temporary;
  };
  const Case cases[] = {
      {".Bookmarks.bkm.tmp-0123456789", true},
      {".Bookmarks.bkm.tmp-abcdefghij", true},
      {".Bookmarks.bkm.tmp-abcdefghi", false},    // too short
      {".Bookmarks.bkm.tmp-abcdefghijk", false},  // too long
      {".Bookmarks.bkm.tmp-ABCDEFGHIJ", false},   // not what a write names it
      {".Bookmarks.bkm.tmp-abcde/ghij", false},
      {"Bookmarks.bkm.tmp-abcdefghij", false},
      {".Other.bkm.tmp-abcdefghij", false},
      {".Bookmarks.bkm.old-abcdefghij", false},
      {"Bookmarks.bkm", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsTemporaryName(c.name, "Bookmarks.bkm"), c.temporary) << c.name;
}

// Writes cut short by a kill must not pile up: the next write removes the
// leftovers of its own target and nothing else.
TEST(TemporaryFiles, LeftoversOfTheTargetGoBeforeTheNextWrite) {
  DataFileFixture f;
  f.Write("-Links-\r\n");
  const fs::path& dir = f.dir.path();
  for (const char* stale : {".Bookmarks.bkm.tmp-0123456789", ".Bookmarks.bkm.tmp-zzzzzzzzzz"})
    std::ofstream(dir / stale) << "half a write";
  const std::set<std::string> others = {".Other.bkm.tmp-0123456789", ".Bookmarks.bkm.tmp-short", "notes.txt"};
  for (const auto& other : others) std::ofstream(dir / other) << "not ours";
  fs::create_directory(dir / ".Bookmarks.bkm.tmp-aaaaaaaaaa");  // a folder is never removed
  fs::create_symlink("notes.txt", dir / ".Bookmarks.bkm.tmp-bbbbbbbbbb");

  EXPECT_TRUE(f.file.Rewrite("News?>>\r\nLinks-\r\n"));
  std::set<std::string> expected = others;
  expected.insert(
      {"Bookmarks.bkm", ".Bookmarks.bkm.lock", ".Bookmarks.bkm.tmp-aaaaaaaaaa", ".Bookmarks.bkm.tmp-bbbbbbbbbb"});
  EXPECT_EQ(Entries(dir), expected);
  EXPECT_EQ(f.Content(), "News?>>\r\nLinks-\r\n");
}

// Every descriptor of this process that is a temporary of the write in
// `dir`, named or not yet named, and the permission bits it has right now.
void RecordTemporaryModes(const fs::path& dir, std::set<unsigned>& modes) {
  std::error_code ec;
  for (const auto& fd : fs::directory_iterator("/proc/self/fd", ec)) {
    const auto link = fs::read_symlink(fd.path(), ec);
    if (ec || link.parent_path() != dir || link.filename() == "Bookmarks.bkm") continue;
    struct stat info {};
    if (::stat(fd.path().c_str(), &info) == 0 && S_ISREG(info.st_mode)) modes.insert(info.st_mode & 07777);
  }
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    struct stat info {};
    if (IsTemporaryName(entry.path().filename().string(), "Bookmarks.bkm") && ::lstat(entry.path().c_str(), &info) == 0)
      modes.insert(info.st_mode & 07777);
  }
}

// A private bookmark file stays private while it is rewritten: the
// temporary never has a permission bit the target lacks.
TEST(TemporaryFiles, NeverMoreOpenThanTheTarget) {
  DataFileFixture f;
  const fs::path dir = fs::canonical(f.dir.path());
  f.Write("-Links-\r\n");
  for (const auto& [target, kind] : {std::pair{0600u, TemporaryKind::Unnamed},
                                     {0640u, TemporaryKind::Unnamed},
                                     {0600u, TemporaryKind::Named},
                                     {0640u, TemporaryKind::Named}}) {
    SCOPED_TRACE(std::to_string(target) + (kind == TemporaryKind::Named ? " named" : " unnamed"));
    fs::permissions(f.path(), static_cast<fs::perms>(target));
    const std::string big(48u << 20, 'x');
    std::set<unsigned> modes;
    std::atomic<bool> done = false;
    std::thread watcher([&] {
      while (!done) RecordTemporaryModes(dir, modes);
    });
    EXPECT_TRUE(WriteFileAtomically(f.path(), big, kind));
    done = true;
    watcher.join();
    if (modes.empty()) GTEST_SKIP() << "the write was too quick to be watched";
    for (const unsigned mode : modes) EXPECT_EQ(mode & ~target, 0u) << std::oct << mode;
    EXPECT_EQ(static_cast<unsigned>(fs::status(f.path()).permissions()), target);
  }
}

TEST(TemporaryFiles, ANewFileGetsTheModeTheUmaskAllows) {
  struct Case {
    mode_t umask;
    unsigned mode;
  };
  const Case cases[] = {{022, 0644}, {077, 0600}, {027, 0640}};
  for (const auto& c : cases)
    for (const auto kind : {TemporaryKind::Unnamed, TemporaryKind::Named}) {
      TempDir dir;
      const mode_t previous = ::umask(c.umask);
      const auto written = WriteFileAtomically(dir.path() / "new.bkm", "-Links-\r\n", kind);
      ::umask(previous);
      ASSERT_TRUE(written) << written.error;
      EXPECT_EQ(static_cast<unsigned>(fs::status(dir.path() / "new.bkm").permissions()), c.mode) << std::oct << c.umask;
    }
}

// What is made from the data file (an export, a printed listing) is never
// more open than the data file, whatever the umask or an earlier file of
// that name allow.
TEST(TemporaryFiles, TheModeCeilingHoldsForNewAndReplacedFiles) {
  struct Case {
    const char* what;
    mode_t umask;
    std::optional<unsigned> existing;  // the mode of a file already there
    unsigned ceiling;
    unsigned mode;
  };
  const Case cases[] = {
      {"new, private data file", 022, std::nullopt, 0600, 0600},
      {"new, the umask is stricter", 077, std::nullopt, 0644, 0600},
      {"new, group-readable data file", 022, std::nullopt, 0640, 0640},
      {"replaces a readable file", 022, 0644, 0600, 0600},
      {"a stricter file stays strict", 022, 0600, 0644, 0600},
  };
  for (const auto& c : cases) {
    for (const bool pending : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (pending ? ", written by path" : ""));
      TempDir dir;
      const fs::path target = dir.path() / "export.html";
      if (c.existing) {
        std::ofstream(target) << "old";
        fs::permissions(target, static_cast<fs::perms>(*c.existing));
      }
      const mode_t previous = ::umask(c.umask);
      FileResult written;
      if (pending) {
        PendingReplacement replacement(target, c.ceiling);
        ASSERT_TRUE(replacement.Status()) << replacement.Status().error;
        std::ofstream(replacement.Path(), std::ios::binary | std::ios::trunc) << "new";
        written = replacement.Commit();
      } else {
        written = WriteFileAtomically(target, "new", TemporaryKind::Unnamed, c.ceiling);
      }
      ::umask(previous);
      ASSERT_TRUE(written) << written.error;
      EXPECT_EQ(ReadFile(target), "new");
      EXPECT_EQ(static_cast<unsigned>(fs::status(target).permissions()), c.mode) << std::oct << c.mode;
    }
  }
}

// A writer that works by path replaces the target only when it commits: a
// failed or abandoned one leaves the old file and nothing beside it, and
// what a killed one left goes with the next write of that target.
TEST(TemporaryFiles, AReplacementByPathIsAtomic) {
  TempDir dir;
  const fs::path target = dir.path() / "list.pdf";
  std::ofstream(target) << "old listing";
  {
    PendingReplacement abandoned(target);
    ASSERT_TRUE(abandoned.Status());
    EXPECT_EQ(abandoned.Path().parent_path(), target.parent_path());
    EXPECT_TRUE(IsTemporaryName(abandoned.Path().filename().string(), "list.pdf"));
    std::ofstream(abandoned.Path()) << "half";
  }
  EXPECT_EQ(Entries(dir.path()), std::set<std::string>{"list.pdf"});
  EXPECT_EQ(ReadFile(target), "old listing");

  std::ofstream(dir.path() / ".list.pdf.tmp-0123456789") << "left by a kill";
  PendingReplacement next(target);
  ASSERT_TRUE(next.Status());
  EXPECT_FALSE(fs::exists(dir.path() / ".list.pdf.tmp-0123456789"));
  // Put another file in its place: the commit refuses it.
  fs::remove(next.Path());
  std::ofstream(next.Path()) << "someone else's";
  EXPECT_FALSE(next.Commit());
  EXPECT_EQ(ReadFile(target), "old listing");
  EXPECT_EQ(Entries(dir.path()), std::set<std::string>{"list.pdf"});

  PendingReplacement gone(dir.path() / "no-such-folder" / "x.pdf");
  EXPECT_FALSE(gone.Status());
  EXPECT_NE(gone.Status().error.find("does not exist"), std::string::npos) << gone.Status().error;
}

// Under a file size limit the write fails with a reason instead of the
// signal ending the program; the old content stays.
TEST(DataFileWrite, AFileSizeLimitIsAWriteErrorNotTheEnd) {
  TempDir dir;
  const fs::path target = dir.path() / "Bookmarks.bkm";
  std::ofstream(target, std::ios::binary) << "-Links-\r\n";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ReportFileSizeLimitAsAnError();
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const FileResult written = WriteFileAtomically(target, std::string(64 * 1024, 'x'));
    ::_exit(written ? 1 : written.error.find(std::strerror(EFBIG)) != std::string::npos ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the write succeeded; 2: the reason does not say why";
  EXPECT_EQ(ReadFile(target), "-Links-\r\n");
  EXPECT_EQ(Entries(dir.path()), std::set<std::string>{"Bookmarks.bkm"});
}

// On Linux a backslash is part of a file name: a file named on the command
// line is found again through the settings it becomes.
TEST(CommandLinePaths, BackslashIsAnOrdinaryCharacter) {
  TempDir dir;
  fs::create_directory(dir.path() / "we");
  const fs::path file = dir.path() / "we\\ird.bkm";
  std::ofstream(file, std::ios::binary) << "Odd?>>\r\nLinks-\r\n";
  std::ofstream(dir.path() / "we" / "ird.bkm", std::ios::binary) << "wrong file";

  const auto request = ParseCommandLine({file.string()});
  ASSERT_TRUE(request.bookmarkFile);
  EXPECT_EQ(request.bookmarkFile->second, "we\\ird.bkm");
  const auto joined = JoinDataPath(request.bookmarkFile->first, request.bookmarkFile->second);
  EXPECT_EQ(joined, fs::canonical(file).string());
  EXPECT_EQ(ReadWholeFile(joined).bytes, "Odd?>>\r\nLinks-\r\n");
}

TEST(CommandLinePaths, WhatIsNotARegularFileIsRefusedByName) {
  TempDir dir;
  const fs::path fifo = dir.path() / "pipe.bkm";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto request = ParseCommandLine({fifo.string()});
  EXPECT_FALSE(request.bookmarkFile);
  ASSERT_TRUE(request.refused);
  EXPECT_TRUE(Contains(*request.refused, fs::canonical(fifo).string())) << *request.refused;
}

}  // namespace
}  // namespace linkshelf
