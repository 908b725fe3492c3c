// A child forked from the test that takes the name it is given (as a
// program may, with prctl) and waits; told to, it runs sleep in its place.
// Killed and reaped when the owner goes, unless the test saw it end.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>

namespace kovel::system_monitor::testing {

class ForkedChild {
 public:
  // Returns once the child has its name; nullptr keeps the test's name.
  explicit ForkedChild(const char* name) {
    int go[2], started[2];
    if (pipe2(go, O_CLOEXEC) != 0 || pipe2(started, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    pid_ = fork();
    if (pid_ == 0) {
      if (name) (void)prctl(PR_SET_NAME, name);
      (void)!write(started[1], "x", 1);
      char byte;
      if (read(go[0], &byte, 1) == 1) execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(go[0]);
    close(started[1]);
    go_ = go[1];
    started_ = started[0];
    char byte;
    (void)!read(started_, &byte, 1);
  }
  ForkedChild(const ForkedChild&) = delete;
  ForkedChild& operator=(const ForkedChild&) = delete;
  ~ForkedChild() {
    close(go_);
    close(started_);
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  pid_t pid() const { return pid_; }

  // Has it run sleep 30 and returns once the exec has closed its end of the pipe.
  void run_sleep() {
    (void)!write(go_, "x", 1);
    char byte;
    ssize_t count = 0;
    do {
      count = read(started_, &byte, 1);
    } while (count < 0 && errno == EINTR);
  }

  // The wait status once it ended, within a few seconds.
  std::optional<int> ended() {
    for (int i = 0; i < 500; ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return status;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
  }

 private:
  pid_t pid_ = -1;
  int go_ = -1;
  int started_ = -1;
};

}  // namespace kovel::system_monitor::testing
