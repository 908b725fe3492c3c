// The first process of a session we started, held by a pidfd so that no
// signal of ours can reach a process that merely got its pid later. Its
// members are the other processes of its session. The session's id is the
// leader's pid, which is given to no other process while the leader is not
// collected; so the leader is collected only once no member is left, and
// until then every process of that session is ours. A program that leaves
// the session (setsid) leaves it for good: it is no member.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <unordered_map>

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

  // Collects the leader when it has ended and no member is left; true once
  // it is reaped.
  bool reap_if_alone();
  // Waits at most `limit` for it to end, and collects it, members or not.
  bool reap_within(std::chrono::milliseconds limit);

  // Sends the signal to the leader through its pidfd and to every member,
  // each through a pidfd of its own. Those found are held, so that a later
  // signal still reaches them should the leader be collected before them.
  void signal_session(int signal);
  // SIGKILL to the whole session, again while members are left (those
  // started while a sweep ran), for about 2 s at most; then the leader is
  // collected.
  void end_now();
  // Whether the leader or a member, other than a zombie, is still there.
  bool session_has_members();

 private:
  struct Member {
    std::uint64_t start_ticks;
    UniqueFd pidfd;
  };

  bool reap_if_ended();
  // Holds the members not held yet; those past the limit get the signal at
  // once (0 sends none) and are let go. Answers how many those were.
  std::size_t find_members(int signal);

  pid_t pid_;
  UniqueFd pidfd_;
  std::unordered_map<pid_t, Member> members_;  // by pid, while they have not ended
  bool reaped_ = false;
};

}  // namespace kovel::platform
