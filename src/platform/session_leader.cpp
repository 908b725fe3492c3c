#include "platform/session_leader.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <climits>
#include <memory>
#include <optional>
#include <thread>

#include "platform/pidfd.h"
#include "platform/process_list.h"
#include "platform/sys_files.h"

namespace kovel::platform {
namespace {

// Members past this are signalled at once and let go, so that a session of
// many processes cannot take all of the program's descriptors.
constexpr std::size_t held_members_limit = 256;
constexpr auto ending_limit = std::chrono::seconds(2);
// Between two sweeps of SIGKILL: long enough for the killed to end.
constexpr auto sweep_pause = std::chrono::milliseconds(10);

bool has_ended(int pidfd) {
  pollfd ended{pidfd, POLLIN, 0};
  return poll(&ended, 1, 0) > 0;
}

}  // namespace

bool SessionLeader::reap_if_ended() {
  if (reaped_) return true;
  siginfo_t info{};
  if (waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pidfd_.get()), &info, WEXITED | WNOHANG) == 0) {
    if (info.si_pid != 0) reaped_ = true;
  } else if (errno == ECHILD) {
    reaped_ = true;  // someone else collected it: nothing to wait for
  }
  return reaped_;
}

bool SessionLeader::reap_if_alone() {
  if (reaped_ || !has_ended(pidfd_.get()) || session_has_members()) return reaped_;
  return reap_if_ended();
}

bool SessionLeader::reap_within(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!reap_if_ended()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd ended{pidfd_.get(), POLLIN, 0};
    (void)poll(&ended, 1, static_cast<int>(left.count()));
  }
  return true;
}

std::size_t SessionLeader::find_members(int signal) {
  std::size_t unheld = 0;
  // Once the leader is collected, its session's id may be another's.
  if (reaped_) return unheld;
  const auto is_member = [this](const ProcessStat& stat) {
    return stat.session == static_cast<std::uint32_t>(pid_) && stat.state != 'Z' && stat.state != 'X';
  };
  const std::unique_ptr<DIR, int (*)(DIR*)> processes(opendir("/proc"), closedir);
  if (!processes) return unheld;
  while (const dirent* entry = readdir(processes.get())) {
    const std::optional<std::uint64_t> number = parse_decimal(entry->d_name);
    if (!number || *number > INT_MAX || static_cast<pid_t>(*number) == pid_) continue;
    const auto pid = static_cast<pid_t>(*number);
    const std::optional<ProcessStat> seen = read_process_stat("/proc", static_cast<std::uint32_t>(pid));
    if (!seen || !is_member(*seen)) continue;
    const auto held = members_.find(pid);
    if (held != members_.end() && held->second.start_ticks == seen->identity.start_ticks) continue;
    UniqueFd member(open_pidfd(pid));
    if (!member) continue;
    // The pid may have been given to another process before the pidfd was opened.
    const std::optional<ProcessStat> again = read_process_stat("/proc", static_cast<std::uint32_t>(pid));
    if (!again || !is_member(*again) || again->identity != seen->identity) continue;
    if (held != members_.end() || members_.size() < held_members_limit) {
      members_.insert_or_assign(pid, Member{seen->identity.start_ticks, std::move(member)});
    } else {
      (void)send_signal_to(member.get(), signal);
      ++unheld;
    }
  }
  return unheld;
}

void SessionLeader::signal_session(int signal) {
  (void)find_members(signal);
  if (!reaped_) (void)send_signal_to(pidfd_.get(), signal);
  for (const auto& [pid, member] : members_) (void)send_signal_to(member.pidfd.get(), signal);
}

void SessionLeader::end_now() {
  const auto deadline = std::chrono::steady_clock::now() + ending_limit;
  signal_session(SIGKILL);
  // A member may start another while a sweep runs: the next one finds it.
  while (session_has_members() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(sweep_pause);
    signal_session(SIGKILL);
  }
  (void)reap_within(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
}

bool SessionLeader::session_has_members() {
  if (!reaped_ && !has_ended(pidfd_.get())) return true;
  std::erase_if(members_, [](const auto& held) { return has_ended(held.second.pidfd.get()); });
  const bool unheld = find_members(0) > 0;
  return unheld || !members_.empty();
}

}  // namespace kovel::platform
