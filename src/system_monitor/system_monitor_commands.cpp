#include "system_monitor/system_monitor_commands.h"

#include <unistd.h>

#include "config/start_address.h"
#include "platform/process_control.h"
#include "shell/family_preamble.h"
#include "system_monitor/autostart_entries.h"
#include "system_monitor/client_windows.h"
#include "system_monitor/gpu_sampler.h"
#include "system_monitor/kill_plan.h"
#include "system_monitor/priority.h"
#include "system_monitor/process_rows.h"
#include "system_monitor/run_command.h"
#include "system_monitor/snapshot.h"
#include "system_monitor/sysmon_state.h"
#include "system_monitor/systemd_services.h"

namespace kovel::system_monitor {
namespace {

using nlohmann::json;

using shell::Caller;

// Ending processes, changing their priority and starting programs act for
// the user: only the application's own page may ask.
constexpr shell::Family family{config::Panel::system_monitor, "{}: not the application's own page", busy};

Result<json> snapshot(shell::CommandContext& context) {
  const auto state = context.state<SysmonState>("state");
  return family.run(context, Caller::any_page, *state, [](SysmonState& figures) { return system_snapshot(figures); });
}

Result<json> processes(shell::CommandContext& context) {
  const auto state = context.state<SysmonState>("state");
  return family.run(context, Caller::any_page, *state, [](SysmonState& figures) -> Result<json> {
    figures.processes.refresh(figures.roots.proc, figures.clock());
    const float divisor = figures.cpu_usage.empty() ? 1.0f : static_cast<float>(figures.cpu_usage.size());
    return json{{"processes", process_rows(figures.processes, divisor, unix_seconds())}, {"self", getpid()}};
  });
}

Result<json> kill(shell::CommandContext& context) {
  const auto state = context.state<SysmonState>("state");
  const std::uint32_t pid = context.args().u32("pid");
  const bool tree = context.args().boolean_or("tree", false);
  return family.run(context, Caller::own_page, *state, [&](SysmonState& figures) -> Result<json> {
    figures.processes.refresh(figures.roots.proc, figures.clock());
    std::vector<ProcessLink> links;
    links.reserve(figures.processes.entries().size());
    for (const ProcessEntry& entry : figures.processes.entries())
      links.push_back({entry.stat.identity.pid, entry.stat.ppid});
    const Result<std::vector<std::uint32_t>> plan = plan_kill(links, pid, tree, static_cast<std::uint32_t>(getpid()));
    if (!plan) return error(plan.error());
    std::size_t ended = 0;
    // Children first, so none is left to be taken in by another parent.
    for (auto id = plan->rbegin(); id != plan->rend(); ++id) {
      const ProcessEntry* entry = figures.processes.find(*id);
      if (entry && platform::end_process(entry->stat.identity, figures.roots.proc)) ++ended;
    }
    return json{{"asked", plan->size()}, {"ended", ended}};
  });
}

Result<json> priority(shell::CommandContext& context) {
  const std::uint32_t pid = context.args().u32("pid");
  const std::string level = context.args().text("level");
  if (auto admitted = family.admit(context, Caller::own_page); !admitted) return error(admitted.error());
  if (priority_refused(pid, static_cast<std::uint32_t>(getpid()))) return error("not allowed");
  if (auto set = set_priority(pid, level); !set) return error(set.error());
  return json(nullptr);
}

Result<json> services(shell::CommandContext& context) {
  if (auto admitted = family.admit(context, Caller::any_page); !admitted) return error(admitted.error());
  return json{{"services", read_services().value_or(json::array())}};
}

Result<json> startup(shell::CommandContext& context) {
  if (auto admitted = family.admit(context, Caller::any_page); !admitted) return error(admitted.error());
  return json{{"startup", autostart_entries(autostart_folders())}};
}

Result<json> app_windows(shell::CommandContext& context) {
  if (auto admitted = family.admit(context, Caller::any_page); !admitted) return error(admitted.error());
  return json{{"pids", window_owner_pids()}};
}

Result<json> gpus(shell::CommandContext& context) {
  context.state<SysmonState>("state");
  const auto sampler = context.state<GpuSampler>("state");
  if (auto admitted = family.admit(context, Caller::any_page); !admitted) return error(admitted.error());
  // A sampler that broke its lock has no figures to give: an empty list, not the busy word.
  auto locked = sampler->lock(family.busy);
  if (!locked) return json{{"gpus", json::array()}};
  (*locked)->start();
  return (*locked)->latest();
}

Result<json> run(shell::CommandContext& context) {
  const std::string command = context.args().text("cmd");
  if (auto admitted = family.admit(context, Caller::own_page); !admitted) return error(admitted.error());
  if (auto started = run_command(command); !started) return error(started.error());
  return json(nullptr);
}

// Every command that reads /proc, asks the bus or the display, or starts a
// program runs on the blocking pool; sysmon_gpus only copies a sample.
constexpr shell::CommandSpec commands[] = {
    {"sysmon_snapshot", shell::Runner::blocking, snapshot},
    {"sysmon_processes", shell::Runner::blocking, processes},
    {"sysmon_kill", shell::Runner::blocking, kill},
    {"sysmon_priority", shell::Runner::blocking, priority},
    {"sysmon_services", shell::Runner::blocking, services},
    {"sysmon_startup", shell::Runner::blocking, startup},
    {"sysmon_app_windows", shell::Runner::blocking, app_windows},
    {"sysmon_gpus", shell::Runner::main_thread, gpus},
    {"sysmon_run", shell::Runner::blocking, run},
};

}  // namespace

std::span<const shell::CommandSpec> system_monitor_commands() { return commands; }

}  // namespace kovel::system_monitor
