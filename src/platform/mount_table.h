// The mounted file systems as the kernel lists them in mountinfo. Read only:
// nothing here stats a mount point, which could hang on a stale network
// file system.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace kovel::platform {

struct MountEntry {
  unsigned major = 0;  // the device of the mounted file system
  unsigned minor = 0;
  std::string root;         // the folder of the file system mounted here
  std::string mount_point;  // unescaped
  std::string fs_type;      // "ext4", "fuse.sshfs", ...
  std::string source;       // "/dev/sda1", "tmpfs", ...; unescaped
};

// Lines that do not parse are left out; fields keep their bytes after the
// kernel's octal escapes ("\040" for a space) are undone.
std::vector<MountEntry> parse_mountinfo(std::string_view text);

// <proc_root>/self/mountinfo, parsed; the system's text when it cannot be read.
Result<std::vector<MountEntry>> read_mount_table(const std::filesystem::path& proc_root = "/proc");

// Whether something is mounted strictly below `folder`, an absolute path
// with every link resolved, as the table names mount points.
bool has_mount_below(const std::vector<MountEntry>& table, std::string_view folder);

}  // namespace kovel::platform
