// Reaps the children that run on by themselves, so none lingers as a zombie.
// One thread owned by the program waits on all of their pidfds at once; it is
// joined when the program ends. Builds on pidfd_open and poll.
#pragma once

#include <sys/types.h>

#include <mutex>
#include <thread>
#include <vector>

#include "platform/unique_fd.h"

namespace kovel::platform {

class ChildReaper {
 public:
  // The program's one reaper, started on first use.
  static ChildReaper& instance();

  ChildReaper();
  ~ChildReaper();
  ChildReaper(const ChildReaper&) = delete;
  ChildReaper& operator=(const ChildReaper&) = delete;

  // Takes pid, a child of ours, and reaps it once it has ended.
  void adopt(pid_t pid);
  // How many adopted children have not been reaped yet.
  std::size_t waiting() const;

 private:
  struct Child {
    pid_t pid;
    UniqueFd pidfd;  // -1 where the kernel gave none: then polled now and then
  };

  void run();
  // Reaps every child that has ended; true while some child has no pidfd.
  bool reap_ended();

  mutable std::mutex mutex_;
  std::vector<Child> children_;
  bool stopping_ = false;
  UniqueFd wake_;  // an eventfd: new children, or the end
  std::thread thread_;
};

}  // namespace kovel::platform
