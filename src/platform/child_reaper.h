// Reaps the children that run on by themselves, so none lingers as a zombie.
// The application owns one, started with it and joined before it ends; while
// it lives, start_detached hands it every such child. Its thread waits on
// all of their pidfds at once. Builds on pidfd_open and poll.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/unique_fd.h"
#include "util/result.h"

namespace kovel::platform {

class ChildReaper {
 public:
  // How the thread waits, as poll does; tests put in one that fails.
  using Waiter = int (*)(pollfd* watched, nfds_t count, int timeout_ms);

  // Starts the thread; from then on, until it ends, this is the program's
  // reaper. One started while it lives stands in for it meanwhile.
  explicit ChildReaper(Waiter wait = ::poll);
  // Joins the thread. Children still running carry on in their own sessions.
  ~ChildReaper();
  ChildReaper(const ChildReaper&) = delete;
  ChildReaper& operator=(const ChildReaper&) = delete;

  // Runs start, which starts a child of ours and answers its pid, and hands
  // the child to the program's reaper, which cannot end meanwhile. Fails
  // without running start when no reaper lives.
  static Result<void> start_child(const std::function<Result<pid_t>()>& start);

  // How many adopted children have not been reaped yet.
  std::size_t waiting() const;

 private:
  struct Child {
    pid_t pid;
    UniqueFd pidfd;  // -1 where the kernel gave none: then polled now and then
  };

  void adopt(pid_t pid);
  void run();
  // Reaps every child that has ended; true while some child has no pidfd.
  bool reap_ended();

  const Waiter wait_;
  mutable std::mutex mutex_;
  std::vector<Child> children_;
  bool stopping_ = false;
  UniqueFd wake_;  // an eventfd: new children, or the end
  std::thread thread_;
  ChildReaper* stood_in_for_ = nullptr;  // the program's reaper before this one
};

}  // namespace kovel::platform
