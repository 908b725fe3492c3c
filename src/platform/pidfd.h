// Process file descriptors through their system calls: the C library's
// header of this release declares them without C linkage.
#pragma once

#include <signal.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace kovel::platform {

// A descriptor of the process pid, closed on exec; -1 with errno set.
inline int open_pidfd(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

// 0, or -1 with errno set.
inline int send_signal_to(int pidfd, int signal) {
  return static_cast<int>(syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0));
}

}  // namespace kovel::platform
