/*
 * Tests how a mount table becomes the list of volumes offered to the user. ParseMountPoints works
 * on plain text, so its cases are fixed tables with exact results. LinuxVolumes lists the mounts
 * of the running machine, so its test checks properties that hold whatever is mounted.
 */
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/linux/LinuxVolumes.h"

namespace linkshelf {
namespace {

// One table in the format of /proc/mounts, with device, mount point, type and options on a line,
// and the list it must give.
struct MountCase {
  // Also becomes part of the test name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  std::string table;
  std::vector<std::string> expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const MountCase& c, std::ostream* os) { *os << c.name; }

class ParseMountPointsTest : public testing::TestWithParam<MountCase> {};

// Compares whole vectors, so the order counts as well as the content.
TEST_P(ParseMountPointsTest, KeepsUserVolumesRootFirst) {
  EXPECT_EQ(ParseMountPoints(GetParam().table), GetParam().expected);
}

// Type alone does not decide: tmpfs is kept on /tmp but dropped on /run, while
// /run/media/ann/STICK stays. Escapes need three octal digits: \040 is 4 * 8 = 32, a space, and
// \134 is 64 + 24 + 4 = 92, a backslash, but \04e is left as written. Repeated mount points appear
// once, and lines that are broken or have a relative path are skipped. The root comes first even
// if the table lists it last or not at all.
INSTANTIATE_TEST_SUITE_P(Tables, ParseMountPointsTest,
                         testing::Values(MountCase{"Desktop",
                                                   "sysfs /sys sysfs rw 0 0\n"
                                                   "proc /proc proc rw 0 0\n"
                                                   "udev /dev devtmpfs rw 0 0\n"
                                                   "devpts /dev/pts devpts rw 0 0\n"
                                                   "tmpfs /run tmpfs rw 0 0\n"
                                                   "/dev/nvme0n1p2 / ext4 rw 0 0\n"
                                                   "tmpfs /dev/shm tmpfs rw 0 0\n"
                                                   "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
                                                   "/dev/nvme0n1p1 /boot/efi vfat rw 0 0\n"
                                                   "/dev/nvme0n1p3 /home ext4 rw 0 0\n"
                                                   "tmpfs /run/user/1000 tmpfs rw 0 0\n"
                                                   "/dev/sdb1 /run/media/ann/STICK vfat rw 0 0\n"
                                                   "tmpfs /tmp tmpfs rw 0 0\n",
                                                   {"/", "/boot/efi", "/home", "/run/media/ann/STICK", "/tmp"}},
                                         MountCase{"Container",
                                                   "overlay / overlay rw,lowerdir=/a:/b 0 0\n"
                                                   "proc /proc proc rw 0 0\n"
                                                   "/dev/vda /etc/hosts ext4 rw 0 0\n"
                                                   "overlay /var/lib/docker/overlay2/x/merged overlay rw 0 0\n"
                                                   "/dev/loop3 /snap/core/123 squashfs ro 0 0\n",
                                                   {"/", "/etc/hosts"}},
                                         MountCase{
                                             "EscapedSpacesAndBackslashes",
                                             "/dev/sdc1 /media/My\\040Disk ext4 rw 0 0\n"
                                             "/dev/sdc2 /media/tab\\011and\\134slash vfat rw 0 0\n"
                                             "/dev/sdc3 /media/not\\04escape vfat rw 0 0\n",
                                             {"/", "/media/My Disk", "/media/tab\tand\\slash", "/media/not\\04escape"}},
                                         MountCase{"DuplicatesAndBrokenLines",
                                                   "/dev/sda1 /data ext4 rw 0 0\n"
                                                   "/dev/sda1 /data ext4 rw 0 0\n"
                                                   "garbage\n"
                                                   "\n"
                                                   "/dev/sda2 relative ext4 rw 0 0\n"
                                                   "/dev/vda / ext4 rw 0 0\n",
                                                   {"/", "/data"}},
                                         MountCase{"EmptyTableStillHasRoot", "", {"/"}}),
                         [](const testing::TestParamInfo<MountCase>& info) { return info.param.name; });

TEST(LinuxVolumesTest, ListsRootFirstAndOnlyDirectories) {
  LinuxVolumes volumes;
  const std::vector<std::string> points = volumes.MountedVolumes();
  // Must stop the test here, since front() on an empty vector is undefined.
  ASSERT_FALSE(points.empty());
  EXPECT_EQ(points.front(), "/");
  for (const std::string& point : points) {
    // With 0 as the start position, rfind tests for a prefix: "/proc/x" gives 0, while
    // "/data/proc" gives npos and passes.
    EXPECT_NE(point.rfind("/proc", 0), 0u) << point;
    EXPECT_NE(point.rfind("/sys", 0), 0u) << point;
  }
}

}  // namespace
}  // namespace linkshelf
