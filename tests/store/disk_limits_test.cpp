/*
 * Provokes writes that the disk refuses, because it is full or read-only, and checks that the
 * system's reason is reported and the old content survives. SmallDisk mounts a tiny tmpfs and
 * remembers whether that worked, DiskFixture points the data file at it, and a test first writes
 * successfully, then forces the refusal and looks at message, content and folder listing. The
 * full-disk tests skip without a mount; the read-only test can also run on folder permissions
 * alone.
 */
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>

#include "fakes/DataFileFixture.h"
#include "store/DataFile.h"
#include "store/FileIO.h"
#include "support/Files.h"

namespace linkshelf {
namespace {

using testing_support::Entries;

namespace fs = std::filesystem;
using fakes::DataFileFixture;

// A 64 KiB tmpfs holding the data file; only root may mount one.
class SmallDisk {
 public:
  // A failed mount is kept in why_ and not reported here. Callers must ask mounted() before
  // writing, or the files land on the ordinary disk underneath, which has no 64 KiB limit.
  explicit SmallDisk(const fs::path& at) : at_(at) {
    fs::create_directories(at_);
    if (::geteuid() != 0) {
      why_ = "mounting a small tmpfs needs root";
    } else if (::mount("tmpfs", at_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0700") != 0) {
      why_ = std::string("mounting a small tmpfs failed: ") + std::strerror(errno);
    } else {
      mounted_ = true;
    }
  }
  ~SmallDisk() {
    // MNT_DETACH takes the mount out of the tree even while a file on it is still open; a plain
    // unmount would fail as busy.
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  // A copy would unmount the same path a second time.
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }
  // A remount replaces the mount flags, so nosuid and nodev are given again. On failure errno is
  // left for the caller to print.
  bool MakeReadOnly() const {
    return ::mount("tmpfs", at_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, "size=64k") == 0;
  }

 private:
  fs::path at_;
  bool mounted_ = false;
  std::string why_;
};

struct DiskFixture : DataFileFixture {
  fs::path disk = dir.path() / "disk";
  // Members are built in order, so disk must stay declared above. This one is destroyed before the
  // base, so the mount goes before the base's members do.
  SmallDisk small{disk};
  DiskFixture() {
    settings.Set("Settings", "Directory", disk.string());
    file.SetPath(DataPath());
  }
  fs::path DataPath() const { return disk / "Bookmarks.bkm"; }
  std::string DataContent() const {
    std::ifstream in(DataPath(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

// An atomic write needs room for the old file and the new at once: both a
// content that can never fit and one that would fit only after the old is
// gone are refused, with the message, and the old content stays.
TEST(FullDisk, TheMessageIsShownAndTheFileIsUnchanged) {
  struct Case {
    const char* what;
    std::size_t oldSize;
    std::size_t newSize;
  };
  // On 64 KiB, 200 KiB can never fit. 36 KiB fits alone, but old and new together need 72 KiB.
  const Case cases[] = {
      {"more than the disk holds", 9, 200 * 1024},
      {"room for the new only without the old", 36 * 1024, 36 * 1024},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DiskFixture f;
    if (!f.small.mounted()) GTEST_SKIP() << f.small.why();
    // The closing line is 9 bytes long, so oldSize must be at least 9 or the unsigned subtraction
    // wraps round.
    const std::string old = std::string(c.oldSize - 9, 'o') + "-Links-\r\n";
    ASSERT_TRUE(f.file.Rewrite(old));
    ASSERT_TRUE(f.dialogs.messages.empty());

    EXPECT_FALSE(f.file.Rewrite(std::string(c.newSize, 'n')));
    ASSERT_EQ(f.dialogs.messages.size(), 1u);
    const std::string& text = f.dialogs.messages[0].text;
    EXPECT_NE(text.find(f.DataPath().string()), std::string::npos) << text;
    EXPECT_NE(text.find(std::strerror(ENOSPC)), std::string::npos) << text;
    EXPECT_EQ(f.DataContent(), old);
    EXPECT_EQ(Entries(f.disk), (std::set<std::string>{".Bookmarks.bkm.lock", "Bookmarks.bkm"}))
        << "no temporary file left";
  }
}

// Both kinds of temporary meet a full disk the same way.
TEST(FullDisk, EitherKindOfTemporaryReportsTheReasonAndLeavesNothing) {
  for (const auto kind : {TemporaryKind::Unnamed, TemporaryKind::Named}) {
    DiskFixture f;
    if (!f.small.mounted()) GTEST_SKIP() << f.small.why();
    ASSERT_TRUE(WriteFileAtomically(f.DataPath(), "-Links-\r\n", kind));
    const auto full = WriteFileAtomically(f.DataPath(), std::string(200 * 1024, 'n'), kind);
    EXPECT_FALSE(full);
    EXPECT_FALSE(full.replaced);
    EXPECT_EQ(full.error, std::strerror(ENOSPC));
    EXPECT_EQ(f.DataContent(), "-Links-\r\n");
    // No lock file is expected, unlike after Rewrite: this test calls WriteFileAtomically
    // directly.
    EXPECT_EQ(Entries(f.disk), std::set<std::string>{"Bookmarks.bkm"});
  }
}

// Root passes over permission bits, so root makes the disk itself
// read-only; anyone else takes the write permission off the folder.
TEST(ReadOnlyDisk, TheMessageIsShownAndTheFileIsUnchanged) {
  DataFileFixture f;
  const std::string old = "News?>>\r\nLinks-\r\n";
  std::string expectedReason;
  // Declared after f so that it unmounts before f is destroyed.
  std::unique_ptr<SmallDisk> small;
  fs::path folder = f.dir.path();
  if (::geteuid() == 0) {
    folder = f.dir.path() / "disk";
    small = std::make_unique<SmallDisk>(folder);
    if (!small->mounted()) GTEST_SKIP() << small->why();
    f.file.SetPath(folder / "Bookmarks.bkm");
    ASSERT_TRUE(f.file.Rewrite(old));
    if (!small->MakeReadOnly()) GTEST_SKIP() << "remounting read-only failed: " << std::strerror(errno);
    expectedReason = std::strerror(EROFS);
  } else {
    ASSERT_TRUE(f.file.Rewrite(old));
    // Without the write bit no entry can be created or renamed here; read and exec still let the
    // checks below list the folder and open the file.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    expectedReason = std::strerror(EACCES);
  }
  const fs::path path = folder / "Bookmarks.bkm";

  EXPECT_FALSE(f.file.Rewrite("-Links-\r\n"));
  ASSERT_EQ(f.dialogs.messages.size(), 1u);
  const std::string& text = f.dialogs.messages[0].text;
  EXPECT_NE(text.find(path.string()), std::string::npos) << text;
  EXPECT_NE(text.find(expectedReason), std::string::npos) << text;
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), old);
  EXPECT_EQ(Entries(folder), (std::set<std::string>{".Bookmarks.bkm.lock", "Bookmarks.bkm"}));
  // The entries cannot be deleted until the folder is writable again.
  if (!small) fs::permissions(folder, fs::perms::owner_all);
}

}  // namespace
}  // namespace linkshelf
