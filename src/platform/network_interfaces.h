// The machine's network interfaces from /sys/class/net: which are up with
// a hardware address, whether the kernel made them (virtual devices), and
// their byte counters.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kovel::platform {

struct ByteCounters {
  std::uint64_t received = 0;
  std::uint64_t sent = 0;
};

struct NetworkInterface {
  std::string name;
  bool virtual_device = false;  // it sits under devices/virtual/net: a bridge, a tunnel, a veth, ...
  ByteCounters counters;
};

// Interfaces whose operstate is "up" and whose address is not all zeros,
// in name order.
std::vector<NetworkInterface> list_network_interfaces(const std::filesystem::path& sys_root);

// The interface's counters now; nothing once it is gone or unreadable.
std::optional<ByteCounters> read_byte_counters(const std::filesystem::path& sys_root, const std::string& name);

}  // namespace kovel::platform
