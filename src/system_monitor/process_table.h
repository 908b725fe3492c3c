// The process table the system monitor keeps between calls: each refresh
// brings new processes in, drops ended ones and works out processor use and
// disk transfer since the previous refresh. A process's command line,
// executable and user are read when it is first seen, and again after it
// executes a program, the same one included.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/process_list.h"

namespace kovel::system_monitor {

struct ProcessEntry {
  platform::ProcessStat stat;
  platform::ProcessDetails details;
  float cpu = 0;  // percent of one processor since the previous refresh
  std::uint64_t read_total = 0, written_total = 0;
  std::uint64_t read_since = 0, written_since = 0;  // bytes since the previous refresh
};

class ProcessTable {
 public:
  void refresh(const std::filesystem::path& proc_root, std::chrono::steady_clock::time_point now);

  const std::vector<ProcessEntry>& entries() const { return entries_; }
  const ProcessEntry* find(std::uint32_t pid) const;
  // Boot time in Unix seconds and seconds since boot, as of the last refresh.
  std::uint64_t boot_time() const { return boot_time_; }
  std::uint64_t uptime() const { return uptime_; }

 private:
  std::vector<ProcessEntry> entries_;
  std::optional<std::chrono::steady_clock::time_point> refreshed_;
  std::uint64_t boot_time_ = 0;
  std::uint64_t uptime_ = 0;
};

}  // namespace kovel::system_monitor
