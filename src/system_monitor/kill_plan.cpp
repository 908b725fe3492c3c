/*
 * Refuses a forbidden target first, then grows the plan from the target, rescanning the table for
 * the children of each pid already in it.
 */
#include "system_monitor/kill_plan.h"

#include <algorithm>
#include <unordered_set>

namespace kovel::system_monitor {

Result<std::vector<std::uint32_t>> plan_kill(std::span<const ProcessLink> table, std::uint32_t target, bool tree,
                                             std::uint32_t self) {
  const auto own =
      std::find_if(table.begin(), table.end(), [self](const ProcessLink& link) { return link.pid == self; });
  const bool is_parent = own != table.end() && own->ppid && *own->ppid == target;
  if (target < 5 || target == self || is_parent) return error(std::string(cannot_be_ended));

  std::vector<std::uint32_t> plan{target};
  if (!tree) return plan;
  // Listing self beforehand keeps it, and so its children, out of the plan; the set also ends
  // loops in the parent links.
  std::unordered_set<std::uint32_t> listed{target, self};
  for (std::size_t at = 0; at < plan.size(); ++at) {
    const std::uint32_t parent = plan[at];
    for (const ProcessLink& link : table) {
      if (link.ppid == parent && listed.insert(link.pid).second) plan.push_back(link.pid);
    }
  }
  return plan;
}

}  // namespace kovel::system_monitor
