#include "platform/pseudo_file_systems.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <array>

#include "platform/mount_table.h"

namespace kovel::platform {
namespace {

constexpr unsigned long configfs_magic = 0x62656570;  // not in the kernel's public headers

constexpr std::array<unsigned long, 12> pseudo_types = {
    PROC_SUPER_MAGIC, SYSFS_MAGIC,  DEBUGFS_MAGIC,  TRACEFS_MAGIC,  CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC,
    SECURITYFS_MAGIC, BPF_FS_MAGIC, PSTOREFS_MAGIC, EFIVARFS_MAGIC, SELINUX_MAGIC,      configfs_magic,
};

}  // namespace

PseudoFileSystems::PseudoFileSystems(const std::filesystem::path& proc_root) {
  if (const auto table = read_mount_table(proc_root))
    for (const MountEntry& mount : *table)
      if (mount.fs_type == "devtmpfs") devtmpfs_devices_.push_back(makedev(mount.major, mount.minor));
}

bool PseudoFileSystems::holds(int descriptor) const {
  struct statfs kind {};
  struct stat seen {};
  if (::fstatfs(descriptor, &kind) != 0 || ::fstat(descriptor, &seen) != 0) return true;
  return std::find(pseudo_types.begin(), pseudo_types.end(), static_cast<unsigned long>(kind.f_type)) !=
             pseudo_types.end() ||
         std::find(devtmpfs_devices_.begin(), devtmpfs_devices_.end(), seen.st_dev) != devtmpfs_devices_.end();
}

}  // namespace kovel::platform
