#include "system_monitor/sysmon_state.h"

#include <memory>

#include "system_monitor/gpu_sampler.h"

namespace kovel::system_monitor {

void SysmonState::refresh_processors() {
  const platform::CpuCounters now = platform::read_cpu_counters(roots.proc);
  cpu_usage_all = platform::cpu_usage(cpu.all, now.all);
  cpu_usage.assign(now.processors.size(), 0.0f);
  for (std::size_t i = 0; i < now.processors.size(); ++i)
    if (i < cpu.processors.size()) cpu_usage[i] = platform::cpu_usage(cpu.processors[i], now.processors[i]);
  cpu = now;
}

SysmonState create_sysmon_state(MachineRoots roots, MonotonicClock clock) {
  SysmonState state;
  state.roots = std::move(roots);
  state.clock = std::move(clock);
  for (int pass = 0; pass < 2; ++pass) {
    state.refresh_processors();
    state.memory = platform::read_memory(state.roots.proc);
    state.processes.refresh(state.roots.proc, state.clock());
  }
  state.processors = platform::read_processor_facts(state.roots.proc, state.roots.sys, state.cpu.numbers);
  for (const platform::NetworkInterface& interface : platform::list_network_interfaces(state.roots.sys))
    state.networks.push_back({interface.name, interface.virtual_device, interface.counters, interface.counters});
  if (const auto mounts = platform::read_mount_table(state.roots.proc))
    state.disks = platform::list_disk_volumes(*mounts, {state.roots.sys, state.roots.dev});
  state.last_snapshot = state.clock();
  return state;
}

void manage_system_monitor_states(shell::StateRegistry& states) {
  states.manage(std::make_shared<shell::Guarded<SysmonState>>(create_sysmon_state()));
  states.manage(std::make_shared<shell::Guarded<GpuSampler>>());
}

}  // namespace kovel::system_monitor
