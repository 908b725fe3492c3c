// How much memory a program takes with all the processes it started: the
// proportional set size (PSS) of each, from /proc/<pid>/smaps_rollup, so
// that pages shared between them count once in the sum.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kovel::bench {

struct ProcessMemory {
  pid_t pid = 0;
  std::string name;   // as /proc/<pid>/stat gives it
  long pss_kib = -1;  // -1: unreadable
};

// `root`, its descendants and whatever else is left in its process group
// (a process that lost its parent keeps its group).
std::vector<ProcessMemory> process_tree_memory(pid_t root);

long total_pss_kib(const std::vector<ProcessMemory>& processes);

// The shell this program started, found among its children; 0 for none.
pid_t shell_pid();

// The highest PSS seen of the shell's own process and of its web process.
struct PeakMemory {
  long ui_kib = 0;
  long web_kib = 0;
  void note(const std::vector<ProcessMemory>& processes);
};

}  // namespace kovel::bench
