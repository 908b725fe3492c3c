// The processors as the kernel counts them: time counters from /proc/stat,
// clocks from cpufreq (or /proc/cpuinfo), the brand and the physical cores
// from the topology files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovel::platform {

// One processor's cumulative time in clock ticks.
struct CpuTimes {
  std::uint64_t idle = 0;   // idle and waiting for I/O
  std::uint64_t total = 0;  // every kind of time the kernel counts, guests excluded (they count as user time)
};

struct CpuCounters {
  CpuTimes all;                      // the "cpu" line
  std::vector<CpuTimes> processors;  // "cpu0", "cpu1", ... in their order
  std::vector<unsigned> numbers;     // the N of each "cpuN" line, for its clock and topology
  std::uint64_t boot_time = 0;       // "btime", Unix seconds
};

CpuCounters parse_proc_stat(std::string_view text);
// <proc_root>/stat; empty counters when it cannot be read.
CpuCounters read_cpu_counters(const std::filesystem::path& proc_root);

// Busy percent between two readings of the same processor; 0 when no tick
// passed or the counters went back (a processor taken offline and back).
float cpu_usage(const CpuTimes& before, const CpuTimes& after);

struct ProcessorFacts {
  std::string brand;                    // "model name" of the first processor
  std::vector<std::uint64_t> mhz;       // per processor of the numbers asked; 0 when unknown
  std::optional<std::size_t> physical;  // distinct (package, core) pairs; nothing when no topology is readable
};

// The clock of processor N from <sys_root>/devices/system/cpu/cpuN/cpufreq,
// else the "cpu MHz" of its /proc/cpuinfo entry.
ProcessorFacts read_processor_facts(const std::filesystem::path& proc_root, const std::filesystem::path& sys_root,
                                    const std::vector<unsigned>& numbers);

}  // namespace kovel::platform
