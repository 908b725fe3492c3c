#include "platform/network_interfaces.h"

#include <algorithm>
#include <system_error>

#include "platform/sys_files.h"

namespace kovel::platform {
namespace {

namespace fs = std::filesystem;

bool has_hardware_address(const fs::path& interface) {
  const std::optional<std::string> address = read_first_line(interface / "address");
  if (!address || address->empty()) return false;
  return std::any_of(address->begin(), address->end(), [](char c) { return c != '0' && c != ':'; });
}

bool is_virtual_device(const fs::path& interface) {
  std::error_code failed;
  const fs::path device = fs::canonical(interface, failed);
  if (failed) return false;
  const fs::path parent = device.parent_path();
  return parent.filename() == "net" && parent.parent_path().filename() == "virtual" &&
         parent.parent_path().parent_path().filename() == "devices";
}

}  // namespace

std::vector<NetworkInterface> list_network_interfaces(const fs::path& sys_root) {
  std::vector<NetworkInterface> interfaces;
  std::error_code failed;
  for (const fs::directory_entry& entry : fs::directory_iterator(sys_root / "class" / "net", failed)) {
    const fs::path& path = entry.path();
    if (read_first_line(path / "operstate").value_or("") != "up" || !has_hardware_address(path)) continue;
    const std::string name = path.filename().string();
    const std::optional<ByteCounters> counters = read_byte_counters(sys_root, name);
    if (!counters) continue;
    interfaces.push_back({name, is_virtual_device(path), *counters});
  }
  std::sort(interfaces.begin(), interfaces.end(),
            [](const NetworkInterface& a, const NetworkInterface& b) { return a.name < b.name; });
  return interfaces;
}

std::optional<ByteCounters> read_byte_counters(const fs::path& sys_root, const std::string& name) {
  const fs::path statistics = sys_root / "class" / "net" / name / "statistics";
  const std::optional<std::uint64_t> received = read_decimal_file(statistics / "rx_bytes");
  const std::optional<std::uint64_t> sent = read_decimal_file(statistics / "tx_bytes");
  if (!received || !sent) return std::nullopt;
  return ByteCounters{*received, *sent};
}

}  // namespace kovel::platform
