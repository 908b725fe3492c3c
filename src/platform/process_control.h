// Acting on other processes: ending one by its identity and setting the
// nice value of all its threads.
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/process_list.h"
#include "util/result.h"

namespace kovel::platform {

// SIGKILL to the process only while it is still the one identified: a
// pidfd is opened first and the start time checked after, so a pid reused
// in between is never signalled. True when the signal was delivered.
bool end_process(const ProcessIdentity& identity, const std::filesystem::path& proc_root = "/proc");

// Gives every thread of the process the nice value (-20 to 19). Fails with
// the system's text when a thread refuses or the process is gone.
Result<void> set_process_nice(std::uint32_t pid, int nice, const std::filesystem::path& proc_root = "/proc");

}  // namespace kovel::platform
