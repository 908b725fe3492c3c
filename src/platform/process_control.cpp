#include "platform/process_control.h"

#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <climits>
#include <memory>

#include "platform/pidfd.h"
#include "platform/sys_files.h"
#include "platform/unique_fd.h"
#include "util/os_error.h"

namespace kovel::platform {

bool end_process(const ProcessIdentity& identity, const std::filesystem::path& proc_root) {
  if (identity.pid == 0 || identity.pid > INT_MAX) return false;
  const UniqueFd process(open_pidfd(static_cast<pid_t>(identity.pid)));
  if (!process) return false;
  // The pidfd holds this very process now; its stat says whether that is the one we mean.
  const std::optional<ProcessStat> stat = read_process_stat(proc_root, identity.pid);
  if (!stat || stat->identity != identity || stat->kernel_thread) return false;
  return send_signal_to(process.get(), SIGKILL) == 0;
}

Result<void> set_process_nice(std::uint32_t pid, int nice, const std::filesystem::path& proc_root) {
  const std::filesystem::path tasks = proc_root / std::to_string(pid) / "task";
  const std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(tasks.c_str()), closedir);
  if (!folder) return os_failure(errno == ENOENT ? ESRCH : errno);
  bool any = false;
  while (const dirent* entry = readdir(folder.get())) {
    const std::optional<std::uint64_t> thread = parse_decimal(entry->d_name);
    if (!thread || *thread == 0 || *thread > INT_MAX) continue;
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(*thread), nice) == 0) {
      any = true;
    } else if (errno != ESRCH) {  // a thread that ended meanwhile has nothing left to change
      return os_failure(errno);
    }
  }
  if (!any) return os_failure(ESRCH);
  return {};
}

}  // namespace kovel::platform
