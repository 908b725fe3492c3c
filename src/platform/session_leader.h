// The first process of a session we started, held by a pidfd so that no
// signal of ours can reach a process that merely got its pid later.
#pragma once

#include <sys/types.h>

#include <chrono>

#include "platform/unique_fd.h"

namespace kovel::platform {

class SessionLeader {
 public:
  SessionLeader(pid_t pid, UniqueFd pidfd) : pid_(pid), pidfd_(std::move(pidfd)) {}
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

  // Sends the signal to the leader through its pidfd and to every other
  // process of its session, each through a pidfd of its own opened after
  // its session was read, and read again after opening.
  void signal_session(int signal) const;
  // SIGKILL to the whole session, and the leader collected.
  void end_now();
  // Whether any process of the session other than a zombie is still there.
  bool session_has_members() const;

 private:
  pid_t pid_;
  UniqueFd pidfd_;
  bool reaped_ = false;
};

}  // namespace kovel::platform
