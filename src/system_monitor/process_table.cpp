#include "system_monitor/process_table.h"

#include <algorithm>
#include <unordered_map>

#include "platform/cpu_figures.h"
#include "platform/machine_facts.h"

namespace kovel::system_monitor {
namespace {

std::uint64_t growth(std::uint64_t before, std::uint64_t after) { return after > before ? after - before : 0; }

// An exec keeps the pid and the start time, and may keep the name and the
// executable file too (a program that runs itself again), but places the
// stack anew at random. Where the kernel hides the stack's place, the
// command line is read again instead: of those processes neither io nor exe
// can be read, so no more of their files are read than of the user's own.
bool runs_the_same_program(const ProcessEntry& before, const platform::ProcessStat& now,
                           const std::filesystem::path& proc_root) {
  if (now.name != before.stat.name) return false;
  if (now.kernel_thread) return true;  // it never runs a program
  if (platform::read_program_file(proc_root, now.identity.pid) != before.details.program) return false;
  if (now.stack_start != 0) return now.stack_start == before.stat.stack_start;
  return platform::read_arguments(proc_root, now.identity.pid) == before.details.arguments;
}

}  // namespace

void ProcessTable::refresh(const std::filesystem::path& proc_root, std::chrono::steady_clock::time_point now) {
  const double elapsed = refreshed_ ? std::chrono::duration<double>(now - *refreshed_).count() : 0;
  const double ticks_per_second = static_cast<double>(platform::clock_ticks_per_second());
  std::unordered_map<std::uint32_t, ProcessEntry*> previous;
  previous.reserve(entries_.size());
  for (ProcessEntry& entry : entries_) previous.emplace(entry.stat.identity.pid, &entry);

  std::vector<ProcessEntry> entries;
  for (platform::ProcessSample& sample : platform::scan_processes(proc_root)) {
    const auto found = previous.find(sample.stat.identity.pid);
    ProcessEntry* before =
        found != previous.end() && found->second->stat.identity == sample.stat.identity ? found->second : nullptr;
    ProcessEntry entry;
    entry.read_total = sample.read_bytes.value_or(0);
    entry.written_total = sample.written_bytes.value_or(0);
    if (before) {
      entry.details = runs_the_same_program(*before, sample.stat, proc_root)
                          ? std::move(before->details)
                          : platform::read_process_details(proc_root, sample.stat.identity.pid);
      if (elapsed > 0)
        entry.cpu =
            static_cast<float>(100.0 * static_cast<double>(growth(before->stat.cpu_ticks, sample.stat.cpu_ticks)) /
                               ticks_per_second / elapsed);
      entry.read_since = growth(before->read_total, entry.read_total);
      entry.written_since = growth(before->written_total, entry.written_total);
    } else {
      entry.details = platform::read_process_details(proc_root, sample.stat.identity.pid);
    }
    entry.stat = std::move(sample.stat);
    entries.push_back(std::move(entry));
  }
  entries_ = std::move(entries);
  refreshed_ = now;
  if (boot_time_ == 0) boot_time_ = platform::read_cpu_counters(proc_root).boot_time;
  uptime_ = platform::read_uptime(proc_root).value_or(0);
}

const ProcessEntry* ProcessTable::find(std::uint32_t pid) const {
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [pid](const ProcessEntry& entry) { return entry.stat.identity.pid == pid; });
  return found == entries_.end() ? nullptr : &*found;
}

}  // namespace kovel::system_monitor
