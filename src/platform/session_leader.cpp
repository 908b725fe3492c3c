#include "platform/session_leader.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <fstream>
#include <optional>
#include <string>

#include "platform/pidfd.h"

namespace kovel::platform {
namespace {

struct ProcessEntry {
  pid_t session;
  char state;
};

// The state and session fields of /proc/<pid>/stat; the name before them
// may hold any byte, so the fields are read after its last ")".
std::optional<ProcessEntry> read_entry(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  const std::size_t name_end = line.rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  char state = 0;
  long parent = 0, group = 0, session = 0;
  if (std::sscanf(line.c_str() + name_end + 1, " %c %ld %ld %ld", &state, &parent, &group, &session) != 4)
    return std::nullopt;
  return ProcessEntry{static_cast<pid_t>(session), state};
}

// Calls visit(pid) for every process of the session but its leader.
template <class Visit>
void for_each_member(pid_t session, Visit visit) {
  DIR* processes = opendir("/proc");
  if (!processes) return;
  while (const dirent* entry = readdir(processes)) {
    pid_t pid = 0;
    const char* name = entry->d_name;
    const char* end = name + std::char_traits<char>::length(name);
    if (std::from_chars(name, end, pid).ptr != end || pid == session) continue;
    const auto process = read_entry(pid);
    if (process && process->session == session) visit(pid, process->state);
  }
  closedir(processes);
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

bool SessionLeader::reap_within(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!reap_if_ended()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd ended{pidfd_.get(), POLLIN, 0};
    (void)poll(&ended, 1, static_cast<int>(left.count()));
  }
  return true;
}

void SessionLeader::signal_session(int signal) const {
  if (!reaped_) (void)send_signal_to(pidfd_.get(), signal);
  for_each_member(pid_, [&](pid_t pid, char) {
    UniqueFd member(open_pidfd(pid));
    if (!member) return;
    // The pid may have been given to another process between the two reads.
    const auto again = read_entry(pid);
    if (again && again->session == pid_) (void)send_signal_to(member.get(), signal);
  });
}

void SessionLeader::end_now() {
  signal_session(SIGKILL);
  (void)reap_within(std::chrono::seconds(2));
}

bool SessionLeader::session_has_members() const {
  if (!reaped_) {
    const auto leader = read_entry(pid_);
    if (leader && leader->state != 'Z') return true;
  }
  bool found = false;
  for_each_member(pid_, [&](pid_t, char state) { found = found || state != 'Z'; });
  return found;
}

}  // namespace kovel::platform
