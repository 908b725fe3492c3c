/*
 * Takes one snapshot of the processes in /proc, picks out those that belong to a root process, and
 * reads the memory of each. Membership comes from parent links first and from the process group
 * second. The memory is read after the snapshot, so a process that exits in between stays in the
 * result with -1, which the sum and the peaks pass over.
 */
#include "process_memory.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace kovel::bench {
namespace {

struct ProcessLink {
  pid_t pid = 0;
  std::string name;
  pid_t parent = 0;
  pid_t group = 0;
};

// The whole text has to be a number: "1234" gives 1234, while "self" or "12a" gives nothing, which
// keeps the other entries of /proc out.
std::optional<pid_t> number_named(const std::string& text) {
  pid_t value = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (failure != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// /proc/<pid>/stat: "pid (name) state ppid pgrp ..."; the name may hold
// spaces and parentheses, so it ends at the last ')'.
std::optional<ProcessLink> read_link(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(file, stat)) return std::nullopt;
  const std::size_t open = stat.find('(');
  const std::size_t close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
  // For "42 (a (b) c) S 1 42" the name is "a (b) c", and the parent 1 and group 42 are read from
  // what follows.
  ProcessLink link{pid, stat.substr(open + 1, close - open - 1)};
  std::istringstream rest(stat.substr(close + 1));
  char state = 0;
  if (!(rest >> state >> link.parent >> link.group)) return std::nullopt;
  return link;
}

std::vector<ProcessLink> all_processes() {
  std::vector<ProcessLink> links;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
    const auto pid = number_named(entry.path().filename().string());
    if (!pid) continue;
    if (auto link = read_link(*pid)) links.push_back(std::move(*link));
  }
  return links;
}

long pss_kib(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/smaps_rollup");
  for (std::string line; std::getline(file, line);) {
    std::istringstream fields(line);
    std::string key;
    long kib = 0;
    if (fields >> key >> kib && key == "Pss:") return kib;
  }
  return -1;
}

}  // namespace

std::vector<ProcessMemory> process_tree_memory(pid_t root) {
  const std::vector<ProcessLink> links = all_processes();
  // The pointers lead into links, which must stay unchanged while this map is in use.
  std::multimap<pid_t, const ProcessLink*> children;
  for (const auto& link : links) children.emplace(link.parent, &link);

  std::set<pid_t> members{root};
  std::vector<pid_t> pending{root};
  while (!pending.empty()) {
    const pid_t parent = pending.back();
    pending.pop_back();
    const auto [first, last] = children.equal_range(parent);
    for (auto child = first; child != last; ++child) {
      // Only a pid not seen before is queued, so the walk ends even if the links form a loop.
      if (members.insert(child->second->pid).second) pending.push_back(child->second->pid);
    }
  }
  for (const auto& link : links) {
    if (link.group == root) members.insert(link.pid);
  }

  std::vector<ProcessMemory> memory;
  for (const auto& link : links) {
    if (members.count(link.pid)) memory.push_back({link.pid, link.name, pss_kib(link.pid)});
  }
  return memory;
}

long total_pss_kib(const std::vector<ProcessMemory>& processes) {
  long total = 0;
  // An unreadable process adds nothing: 500, -1 and 300 give 800.
  for (const auto& process : processes) total += process.pss_kib > 0 ? process.pss_kib : 0;
  return total;
}

pid_t shell_pid() {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string pid, name, state;
    pid_t parent = 0;
    if (stat >> pid >> name >> state >> parent && parent == ::getpid() && name.find("kovel-shell") != std::string::npos)
      return static_cast<pid_t>(std::stol(pid));
  }
  return 0;
}

void PeakMemory::note(const std::vector<ProcessMemory>& processes) {
  for (const auto& process : processes) {
    if (process.name.find("kovel-shell") != std::string::npos) ui_kib = std::max(ui_kib, process.pss_kib);
    // Linux cuts the name in stat to 15 characters, hence the shortened spelling.
    if (process.name.find("WebKitWebProces") != std::string::npos) web_kib = std::max(web_kib, process.pss_kib);
  }
}

}  // namespace kovel::bench
