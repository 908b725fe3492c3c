// The NVIDIA cards as nvidia-smi reports them: its query of the GPUs and
// its per-process utilisation (pmon).
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace kovel::system_monitor {

// The two runs' argument vectors.
std::vector<std::string> nvidia_query_argv();
std::vector<std::string> nvidia_pmon_argv();

// One GPU object per query line of at least 8 fields, in nvidia-smi's order.
std::vector<nlohmann::json> parse_nvidia_query(std::string_view output);

// Keeps, per process id, the highest SM figure of the pmon lines in procs
// (process id in decimal to percent).
void merge_nvidia_pmon(std::string_view output, nlohmann::json& procs);

}  // namespace kovel::system_monitor
