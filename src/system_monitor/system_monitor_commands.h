// The system monitor: the machine's figures, its processes, services,
// start-up entries, windows and GPUs, and acting on processes. Only the
// system-monitor edition serves it.
#pragma once

#include <span>

#include "shell/command.h"

namespace kovel::system_monitor {

// The nine sysmon_ commands; all but sysmon_gpus run on the blocking pool.
std::span<const shell::CommandSpec> system_monitor_commands();

}  // namespace kovel::system_monitor
