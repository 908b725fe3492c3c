#include "system_monitor/snapshot.h"

#include <sys/utsname.h>

#include <algorithm>
#include <chrono>
#include <limits>

#include "platform/sys_files.h"
#include "platform/temperature_sensors.h"
#include "system_monitor/json_number.h"
#include "system_monitor/sysmon_state.h"
#include "util/unicode_case.h"
#include "util/utf8.h"

namespace kovel::system_monitor {
namespace {

using nlohmann::json;

std::uint64_t per_second(std::uint64_t before, std::uint64_t after, double elapsed) {
  const double rate = static_cast<double>(after > before ? after - before : 0) / elapsed;
  if (!(rate > 0)) return 0;
  if (rate >= static_cast<double>(std::numeric_limits<std::uint64_t>::max()))
    return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(rate);
}

bool is_virtual(const NetworkEntry& network) {
  return network.virtual_device || network.name.starts_with("vEthernet") ||
         lower_case(network.name).find("loopback") != std::string::npos;
}

json processor_object(const SysmonState& state) {
  json cores = json::array();
  const std::vector<std::uint64_t>& mhz = state.processors.mhz;
  for (std::size_t i = 0; i < state.cpu_usage.size(); ++i)
    cores.push_back({{"mhz", i < mhz.size() ? mhz[i] : 0}, {"usage", finite_or_null(state.cpu_usage[i])}});
  std::uint64_t clock = mhz.empty() ? 0 : mhz.front();
  if (clock == 0 && !mhz.empty()) {
    std::uint64_t sum = 0;
    for (const std::uint64_t value : mhz) sum += value;
    clock = sum / mhz.size();
  }
  return {{"brand", utf8::replace_invalid(state.processors.brand)},
          {"cores", std::move(cores)},
          {"logical", state.cpu_usage.size()},
          {"mhz", clock},
          {"physical", state.processors.physical ? json(*state.processors.physical) : json(nullptr)},
          {"usage", finite_or_null(state.cpu_usage_all)}};
}

json memory_object(const platform::MemoryFigures& memory) {
  const std::uint64_t available = std::min(memory.available, memory.total);
  return {{"available", available},
          {"swap_total", memory.swap_total},
          {"swap_used", memory.swap_total > memory.swap_free ? memory.swap_total - memory.swap_free : 0},
          {"total", memory.total},
          {"used", memory.total - available}};
}

json disk_objects(const std::vector<platform::DiskVolume>& disks) {
  json objects = json::array();
  for (const platform::DiskVolume& disk : disks) {
    const char* kind = disk.kind == platform::DiskKind::hdd   ? "HDD"
                       : disk.kind == platform::DiskKind::ssd ? "SSD"
                                                              : "Unknown(-1)";
    objects.push_back({{"free", disk.free},
                       {"fs", utf8::replace_invalid(disk.fs_type)},
                       {"kind", kind},
                       {"mount", utf8::replace_invalid(disk.mount_point)},
                       {"name", utf8::replace_invalid(disk.label)},
                       {"removable", disk.removable},
                       {"total", disk.total}});
  }
  return objects;
}

json temperature_objects(const std::filesystem::path& sys_root) {
  json objects = json::array();
  for (const platform::TemperatureReading& reading : platform::read_temperatures(sys_root))
    objects.push_back({{"c", finite_or_null(reading.celsius)},
                       {"critical", reading.critical ? finite_or_null(*reading.critical) : json(nullptr)},
                       {"label", utf8::replace_invalid(reading.label)}});
  return objects;
}

json text_or_null(const std::optional<std::string>& text) {
  return text ? json(utf8::replace_invalid(*text)) : json(nullptr);
}

json system_object(const MachineRoots& roots) {
  const std::map<std::string, std::string> release = platform::read_os_release(roots.etc);
  const auto release_value = [&](const char* key) -> std::optional<std::string> {
    const auto found = release.find(key);
    return found == release.end() ? std::nullopt : std::optional<std::string>(found->second);
  };
  struct utsname names {};
  const std::optional<std::string> arch =
      uname(&names) == 0 ? platform::architecture_word(names.machine) : std::nullopt;
  const std::uint64_t uptime = platform::read_uptime(roots.proc).value_or(0);
  const std::uint64_t now = unix_seconds();
  const std::uint64_t boot = now > uptime ? now - uptime : 0;
  return {{"arch", text_or_null(arch)},
          {"boot", boot},
          {"host", text_or_null(platform::read_first_line(roots.proc / "sys" / "kernel" / "hostname"))},
          {"kernel", text_or_null(platform::read_first_line(roots.proc / "sys" / "kernel" / "osrelease"))},
          {"long", text_or_null(release_value("PRETTY_NAME"))},
          {"name", "Linux"},
          {"uptime", uptime},
          {"version", utf8::replace_invalid(release_value("VERSION_ID").value_or(""))}};
}

}  // namespace

json network_list(const std::vector<NetworkEntry>& networks, double elapsed) {
  json objects = json::array();
  for (const NetworkEntry& network : networks)
    objects.push_back({{"name", utf8::replace_invalid(network.name)},
                       {"rx_per_s", per_second(network.previous.received, network.current.received, elapsed)},
                       {"rx_total", network.current.received},
                       {"tx_per_s", per_second(network.previous.sent, network.current.sent, elapsed)},
                       {"tx_total", network.current.sent},
                       {"virtual", is_virtual(network)}});
  return objects;
}

json system_snapshot(SysmonState& state) {
  state.refresh_processors();
  state.memory = platform::read_memory(state.roots.proc);

  const auto now = state.clock();
  const double elapsed = std::max(std::chrono::duration<double>(now - state.last_snapshot).count(), 0.001);
  state.last_snapshot = now;
  for (NetworkEntry& network : state.networks) {
    if (const auto counters = platform::read_byte_counters(state.roots.sys, network.name)) {
      network.previous = network.current;
      network.current = *counters;
    }
  }
  for (platform::DiskVolume& disk : state.disks) {
    if (disk.total == 0) continue;
    if (const auto space = platform::read_space(disk.mount_point)) disk.free = space->free;
  }

  const std::optional<std::array<double, 3>> load = platform::read_load_average(state.roots.proc);
  json load_array = json::array();
  for (const double value : load.value_or(std::array<double, 3>{0, 0, 0})) load_array.push_back(finite_or_null(value));
  return {{"cpu", processor_object(state)},
          {"disks", disk_objects(state.disks)},
          {"load", std::move(load_array)},
          {"memory", memory_object(state.memory)},
          {"networks", network_list(state.networks, elapsed)},
          {"os", system_object(state.roots)},
          {"processes", state.processes.entries().size()},
          {"temps", temperature_objects(state.roots.sys)}};
}

}  // namespace kovel::system_monitor
