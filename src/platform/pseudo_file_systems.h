// The kernel's interfaces that look like files: proc, sysfs, devtmpfs,
// debugfs, cgroup and their kin. Reading one can have no end (a process's
// pagemap) and opening one can act (a new pseudo terminal), so a walk over
// the user's files neither enters nor reads them.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <vector>

namespace kovel::platform {

class PseudoFileSystems {
 public:
  // devtmpfs tells statfs it is tmpfs: its mounts are known by their device
  // in the mount table, read once here.
  explicit PseudoFileSystems(const std::filesystem::path& proc_root = "/proc");

  // Whether the open file or folder lies on one; a descriptor that cannot
  // be examined counts as one.
  bool holds(int descriptor) const;

 private:
  std::vector<dev_t> devtmpfs_devices_;
};

}  // namespace kovel::platform
