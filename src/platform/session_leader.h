// The first process of a session we started, held by a pidfd so that no
// signal of ours can reach a process that merely got its pid later. Its
// members are the processes of its session that have its pseudo terminal
// as their controlling terminal: a session id alone may be reused once the
// leader has gone.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/unique_fd.h"

namespace kovel::platform {

class SessionLeader {
 public:
  // terminal: the device number of the pseudo terminal the leader controls.
  SessionLeader(pid_t pid, UniqueFd pidfd, std::uint64_t terminal)
      : pid_(pid), pidfd_(std::move(pidfd)), terminal_(terminal) {}
  SessionLeader(SessionLeader&&) = default;
  SessionLeader& operator=(SessionLeader&&) = default;

  pid_t pid() const { return pid_; }
  // Readable once the leader has ended; -1 once it is reaped.
  int pidfd() const { return reaped_ ? -1 : pidfd_.get(); }
  bool reaped() const { return reaped_; }

  // Collects the leader when it has ended; true once it is reaped.
  bool reap_if_ended();
  // Waits at most `limit` for it to end, and collects it.
  bool reap_within(std::chrono::milliseconds limit);

  // Sends the signal to the leader through its pidfd and to every member,
  // each through a pidfd of its own. Members are looked for before the
  // leader is signalled, since the kernel takes the terminal from them when
  // the leader ends, and those found are held, so that a later signal still
  // reaches them.
  void signal_session(int signal);
  // SIGKILL to the whole session, and the leader collected.
  void end_now();
  // Whether the leader or a member, other than a zombie, is still there.
  bool session_has_members();

 private:
  struct Member {
    std::uint64_t start_ticks;
    UniqueFd pidfd;
  };

  // Holds the members not held yet; those past the limit are handed back.
  std::vector<UniqueFd> find_members();

  pid_t pid_;
  UniqueFd pidfd_;
  std::uint64_t terminal_;
  std::unordered_map<pid_t, Member> members_;  // by pid, while they have not ended
  bool reaped_ = false;
};

}  // namespace kovel::platform
