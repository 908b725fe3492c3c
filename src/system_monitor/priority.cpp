#include "system_monitor/priority.h"

#include "platform/process_control.h"
#include "platform/process_list.h"

namespace kovel::system_monitor {

int nice_for_level(std::string_view level) {
  if (level == "low" || level == "efficiency") return 19;
  if (level == "below") return 10;
  if (level == "above") return -5;
  if (level == "high") return -10;
  return 0;
}

bool priority_refused(std::uint32_t id, std::uint32_t self, const std::filesystem::path& proc_root) {
  return id < 5 || id == self || platform::read_thread_group(proc_root, id) == self;
}

Result<void> set_priority(std::uint32_t pid, std::string_view level) {
  if (!platform::set_process_nice(pid, nice_for_level(level))) return error(std::string(more_rights_needed));
  return {};
}

}  // namespace kovel::system_monitor
