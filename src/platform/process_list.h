// The processes of the machine from /proc/<pid>: the figures that change
// (stat, io) for every scan, the details that do not (command line,
// executable, user) on request. Another process's environment, working
// folder and root are never read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovel::platform {

// A process id with its start time: a pid alone may be reused.
struct ProcessIdentity {
  std::uint32_t pid = 0;
  std::uint64_t start_ticks = 0;  // clock ticks after boot

  friend bool operator==(const ProcessIdentity&, const ProcessIdentity&) = default;
};

struct ProcessStat {
  ProcessIdentity identity;
  std::string name;                   // the kernel's short name, whatever it holds: spaces, ")", invalid UTF-8
  char state = '?';                   // R, S, D, Z, T, t, X, I, ...
  std::optional<std::uint32_t> ppid;  // nothing for the roots (parent 0)
  bool kernel_thread = false;
  std::uint64_t cpu_ticks = 0;     // user and system time
  std::uint64_t virtual_size = 0;  // bytes
  std::uint64_t resident_pages = 0;
};

// One /proc/<pid>/stat line; nothing when it does not parse.
std::optional<ProcessStat> parse_process_stat(std::string_view line);

struct ProcessSample {
  ProcessStat stat;
  std::optional<std::uint64_t> read_bytes;  // from io, which only a process's own user may read
  std::optional<std::uint64_t> written_bytes;
};

// Every numeric folder of proc_root with a stat that parses, in folder order.
std::vector<ProcessSample> scan_processes(const std::filesystem::path& proc_root);

struct ProcessDetails {
  std::vector<std::string> arguments;  // cmdline split at its NULs; empty for a kernel thread
  std::optional<std::string> executable;
  std::optional<std::uint32_t> uid;  // the real user of status
};

ProcessDetails read_process_details(const std::filesystem::path& proc_root, std::uint32_t pid);

// The kernel's clock ticks per second and page size, as the stat figures use them.
std::uint64_t clock_ticks_per_second();
std::uint64_t page_size();

}  // namespace kovel::platform
