// A child forked from the test that takes the name it is given (as a
// program may, with prctl) and waits; told to, it runs sleep in its place.
// Killed and reaped when the owner goes, unless the test saw it end.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "system_monitor/owned_child.h"

namespace kovel::system_monitor::testing {

class ForkedChild : public OwnedChild {
 public:
  // Returns once the child has its name; nullptr keeps the test's name.
  explicit ForkedChild(const char* name) : ForkedChild(name, Pipes::open()) {}
  ~ForkedChild() {
    close(go_);
    close(started_);
  }

  // Has it run sleep 30 and returns once the exec has closed its end of the pipe.
  void run_sleep() {
    (void)!write(go_, "x", 1);
    char byte;
    ssize_t count = 0;
    do {
      count = read(started_, &byte, 1);
    } while (count < 0 && errno == EINTR);
  }

 private:
  struct Pipes {
    int go[2];
    int started[2];
    static Pipes open() {
      Pipes pipes{};
      if (pipe2(pipes.go, O_CLOEXEC) != 0 || pipe2(pipes.started, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe2 failed");
      return pipes;
    }
  };

  ForkedChild(const char* name, const Pipes& pipes)
      : OwnedChild(start(name, pipes)), go_(pipes.go[1]), started_(pipes.started[0]) {
    close(pipes.go[0]);
    close(pipes.started[1]);
    char byte;
    (void)!read(started_, &byte, 1);
  }

  static pid_t start(const char* name, const Pipes& pipes) {
    const pid_t pid = fork();
    if (pid == 0) {
      if (name) (void)prctl(PR_SET_NAME, name);
      (void)!write(pipes.started[1], "x", 1);
      char byte;
      if (read(pipes.go[0], &byte, 1) == 1) execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid;
  }

  int go_;
  int started_;
};

}  // namespace kovel::system_monitor::testing
