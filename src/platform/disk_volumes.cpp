#include "platform/disk_volumes.h"

#include <sys/statvfs.h>

#include <cctype>
#include <system_error>

#include "platform/sys_files.h"

namespace kovel::platform {
namespace {

namespace fs = std::filesystem;

constexpr unsigned loop_major = 7;

fs::path resolved(const fs::path& path) {
  std::error_code failed;
  fs::path canonical = fs::canonical(path, failed);
  return failed ? fs::path() : canonical;
}

// The device file of a source such as "/dev/sda1" or "/dev/mapper/root",
// symbolic links followed, inside the dev root.
fs::path device_file(const std::string& source, const DeviceRoots& roots) {
  return resolved(roots.dev / fs::path(source).lexically_relative("/dev"));
}

// A file system on a device keeps its device number in the mount table;
// one with an anonymous number (btrfs gives 0:N) is found through its source.
std::string device_number(const MountEntry& mount, const fs::path& device, const DeviceRoots& roots) {
  if (mount.major != 0) return std::to_string(mount.major) + ":" + std::to_string(mount.minor);
  if (device.empty()) return {};
  return read_first_line(roots.sys / "class" / "block" / device.filename() / "dev").value_or("");
}

// by-label names escape bytes as "\xNN" (a space is "\x20").
std::string unescape_label(const std::string& name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x' &&
        std::isxdigit(static_cast<unsigned char>(name[i + 2])) &&
        std::isxdigit(static_cast<unsigned char>(name[i + 3]))) {
      out.push_back(static_cast<char>(std::stoi(name.substr(i + 2, 2), nullptr, 16)));
      i += 3;
      continue;
    }
    out.push_back(name[i]);
  }
  return out;
}

std::string label_of(const fs::path& device, const DeviceRoots& roots) {
  std::error_code failed;
  for (const fs::directory_entry& entry : fs::directory_iterator(roots.dev / "disk" / "by-label", failed)) {
    if (resolved(entry.path()) == device) return unescape_label(entry.path().filename().string());
  }
  return {};
}

DiskKind kind_of(const fs::path& disk) {
  const std::optional<std::uint64_t> rotational = read_decimal_file(disk / "queue" / "rotational");
  if (rotational == 1u) return DiskKind::hdd;
  if (rotational == 0u) return DiskKind::ssd;
  return DiskKind::unknown;
}

}  // namespace

std::vector<DiskVolume> list_disk_volumes(const std::vector<MountEntry>& mounts, const DeviceRoots& roots) {
  std::vector<DiskVolume> volumes;
  for (const MountEntry& mount : mounts) {
    if (mount.fs_type == "squashfs" || !mount.source.starts_with("/dev/") || mount.major == loop_major) continue;
    const fs::path device = device_file(mount.source, roots);
    const std::string number = device_number(mount, device, roots);
    if (number.empty()) continue;
    const fs::path block = resolved(roots.sys / "dev" / "block" / number);
    if (block.empty() || block.filename().string().starts_with("loop")) continue;
    // A partition's queue and removable flag belong to its disk, one folder up.
    const fs::path disk = fs::exists(block / "partition") ? block.parent_path() : block;

    const std::optional<SpaceFigures> space = read_space(mount.mount_point);
    if (!space || space->total == 0) continue;
    volumes.push_back({device.empty() ? std::string() : label_of(device, roots), mount.mount_point, mount.fs_type,
                       kind_of(disk), space->total, space->free, read_decimal_file(disk / "removable") == 1u});
  }
  return volumes;
}

std::optional<SpaceFigures> read_space(const std::string& mount_point) {
  struct statvfs figures {};
  if (statvfs(mount_point.c_str(), &figures) != 0) return std::nullopt;
  const auto bytes = [&](std::uint64_t blocks) {
    const std::uint64_t unit = figures.f_frsize;
    return unit != 0 && blocks > UINT64_MAX / unit ? UINT64_MAX : blocks * unit;
  };
  return SpaceFigures{bytes(figures.f_blocks), bytes(figures.f_bfree)};
}

}  // namespace kovel::platform
