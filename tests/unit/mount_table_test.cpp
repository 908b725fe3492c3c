/*
 * Feeds hand-written mountinfo text to the parser, asks has_mount_below about parsed tables, then
 * reads the running process's own table. The last test needs a system that offers such a table;
 * the others depend only on their text. C++ doubles each backslash here, so \\040 in the source
 * reaches the parser as the octal escape \040, a space.
 */
#include <gtest/gtest.h>

#include "platform/mount_table.h"

namespace kovel::platform {
namespace {

TEST(MountTable, ReadsTheFieldsAroundTheOptionalOnesAndUndoesTheEscapes) {
  const std::string text =
      "22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
      "97 22 0:48 / /media/me/My\\040Disk rw,nosuid shared:50 master:3 - vfat /dev/sdb1 rw,uid=1000\n"
      "98 22 0:49 /sub /mnt/back\\134slash rw - fuse.sshfs me@host:/x\\011y rw\n"
      "99 22 0:50 / /mnt/cut rw shared:1\n"
      "not a line\n"
      "100 22 x:1 / /mnt/bad rw - ext4 /dev/sdc rw\n"
      "101 22 0:51 / /mnt/trailing\\04 rw - tmpfs tmpfs rw";
  const std::vector<MountEntry> entries = parse_mountinfo(text);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].mount_point, "/");
  EXPECT_EQ(entries[0].fs_type, "ext4");
  EXPECT_EQ(entries[0].source, "/dev/sda2");
  EXPECT_EQ(entries[0].major, 8u);
  EXPECT_EQ(entries[0].minor, 2u);
  EXPECT_EQ(entries[1].mount_point, "/media/me/My Disk");
  EXPECT_EQ(entries[1].fs_type, "vfat");
  EXPECT_EQ(entries[2].root, "/sub");
  EXPECT_EQ(entries[2].mount_point, "/mnt/back\\slash");
  EXPECT_EQ(entries[2].source, "me@host:/x\ty");
  EXPECT_EQ(entries[3].mount_point, "/mnt/trailing\\04") << "an escape cut short stays as written";
}

TEST(MountTable, TellsAMountStrictlyBelowAFolder) {
  const std::vector<MountEntry> table = parse_mountinfo(
      "22 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
      "97 22 0:48 / /home/me/photos/usb rw - vfat /dev/sdb1 rw\n"
      "98 22 0:49 / /home/me/My\\040Disk/inner rw - tmpfs tmpfs rw\n");
  struct Case {
    std::string_view folder;
    bool below;
  };
  // Whole path components count: /home/me/pho and /home/me/photos/us are string prefixes of the
  // mount point but not folders above it.
  const Case cases[] = {
      {"/home/me", true},
      {"/home/me/photos", true},
      {"/home/me/photos/", true},
      {"/home/me/photos/usb", false},  // the mount point itself is what was asked for
      {"/home/me/photos/usb/x", false},
      {"/home/me/pho", false},
      {"/home/me/photos/us", false},
      {"/home/me/My Disk", true},
      {"/", true},
  };
  for (const Case& c : cases) EXPECT_EQ(has_mount_below(table, c.folder), c.below) << c.folder;
  EXPECT_FALSE(has_mount_below(parse_mountinfo("22 1 8:2 / / rw - ext4 /dev/sda2 rw"), "/"));
}

TEST(MountTable, ReadsThisProcesssTableAndFailsCleanlyWithoutOne) {
  const auto table = read_mount_table();
  ASSERT_TRUE(table) << table.error();
  EXPECT_FALSE(table->empty());
  EXPECT_FALSE(read_mount_table("/nonexistent-proc"));
}

}  // namespace
}  // namespace kovel::platform
