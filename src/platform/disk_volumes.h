// The mounted block devices as disks: label, file system, kind, sizes and
// whether the drive is removable. Found through the mount table and the
// block devices' sysfs entries.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/mount_table.h"

namespace kovel::platform {

enum class DiskKind { hdd, ssd, unknown };

struct DiskVolume {
  std::string label;  // "" when the device has none
  std::string mount_point;
  std::string fs_type;
  DiskKind kind = DiskKind::unknown;
  std::uint64_t total = 0;  // bytes
  std::uint64_t free = 0;   // bytes free, including those kept for the superuser
  bool removable = false;
};

struct DeviceRoots {
  std::filesystem::path sys = "/sys";
  std::filesystem::path dev = "/dev";
};

// One entry per mount of a block device, in the mount table's order. Loop
// devices, squashfs images and mounts without a readable non-zero size are
// left out; only these are ever asked for their size.
std::vector<DiskVolume> list_disk_volumes(const std::vector<MountEntry>& mounts, const DeviceRoots& roots = {});

struct SpaceFigures {
  std::uint64_t total = 0;
  std::uint64_t free = 0;
};

// statvfs of the mount point; nothing when it fails.
std::optional<SpaceFigures> read_space(const std::string& mount_point);

}  // namespace kovel::platform
