// sysmon_processes' rows: one JSON object per process of the table.
#pragma once

#include <nlohmann/json.hpp>

#include "system_monitor/process_table.h"

namespace kovel::system_monitor {

// cpu_divisor: the number of logical processors, so that "cpu" is percent
// of the whole machine; 1 when there are none.
nlohmann::json process_rows(const ProcessTable& table, float cpu_divisor, std::uint64_t now_unix);

// The status word of a process state letter.
const char* status_word(char state);

}  // namespace kovel::system_monitor
