// sysmon_snapshot's answer: processors, memory, disks, networks with their
// rates since the previous snapshot, temperatures, load and the system.
#pragma once

#include <nlohmann/json.hpp>
#include <vector>

#include "system_monitor/sysmon_state.h"

namespace kovel::system_monitor {

// Refreshes the state's figures (not its process table) and describes them.
nlohmann::json system_snapshot(SysmonState& state);

// The interface objects, rates over elapsed seconds.
nlohmann::json network_list(const std::vector<NetworkEntry>& networks, double elapsed);

}  // namespace kovel::system_monitor
