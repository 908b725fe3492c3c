// sysmon_priority's levels as nice values, set on every thread of the
// process: Linux keeps a nice value per thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "util/result.h"

namespace kovel::system_monitor {

// "low" and "efficiency" 19, "below" 10, "above" -5, "high" -10, anything
// else 0; compared exactly.
int nice_for_level(std::string_view level);

// Ids below 5 and this program: its pid, and the id of any of its threads,
// since a thread's id reaches the nice value of its whole process.
bool priority_refused(std::uint32_t id, std::uint32_t self, const std::filesystem::path& proc_root = "/proc");

inline constexpr std::string_view more_rights_needed = "could not change the priority (more rights needed)";

// The nice value of the level on every thread of pid; more_rights_needed
// when the system refuses or the process is not there.
Result<void> set_priority(std::uint32_t pid, std::string_view level);

}  // namespace kovel::system_monitor
