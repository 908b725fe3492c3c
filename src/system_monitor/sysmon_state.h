// The system monitor's managed state: the machine's figures kept between
// calls, so that rates cover the time since the previous call.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/cpu_figures.h"
#include "platform/disk_volumes.h"
#include "platform/machine_facts.h"
#include "platform/network_interfaces.h"
#include "shell/state_registry.h"
#include "system_monitor/process_table.h"

namespace kovel::system_monitor {

// Where the kernel's and the system's figures are read; fixture trees in tests.
struct MachineRoots {
  std::filesystem::path proc = "/proc";
  std::filesystem::path sys = "/sys";
  std::filesystem::path etc = "/etc";
  std::filesystem::path dev = "/dev";
};

using MonotonicClock = std::function<std::chrono::steady_clock::time_point()>;

// Whole seconds since 1970; 0 for a clock set before it.
inline std::uint64_t unix_seconds() {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0;
}

struct NetworkEntry {
  std::string name;
  bool virtual_device = false;
  platform::ByteCounters current;
  platform::ByteCounters previous;
};

struct SysmonState {
  MachineRoots roots;
  MonotonicClock clock;
  platform::CpuCounters cpu;     // as of the last processor refresh
  std::vector<float> cpu_usage;  // per processor, over the last refresh's interval
  float cpu_usage_all = 0;
  platform::ProcessorFacts processors;  // clocks as read at creation
  platform::MemoryFigures memory;
  std::vector<NetworkEntry> networks;       // made once, at creation
  std::vector<platform::DiskVolume> disks;  // made once, at creation
  ProcessTable processes;
  std::chrono::steady_clock::time_point last_snapshot;

  void refresh_processors();
};

// Everything read twice in a row (so that the first rates have a base),
// the interface and disk lists made, the creation instant noted.
SysmonState create_sysmon_state(MachineRoots roots = {}, MonotonicClock clock = std::chrono::steady_clock::now);

// The word the family answers when an earlier holder broke the state's lock.
inline constexpr std::string_view busy = "busy";

// Registers the system monitor's states (the machine figures and the GPU
// sampler) with the shell; the system-monitor edition only.
void manage_system_monitor_states(shell::StateRegistry& states);

}  // namespace kovel::system_monitor
