// A shell script run as a child of the test: killed and reaped when the
// owner goes, unless the test saw it end.
#pragma once

#include <unistd.h>

#include <chrono>
#include <thread>

#include "system_monitor/owned_child.h"

namespace kovel::system_monitor::testing {

class ScriptChild : public OwnedChild {
 public:
  // Gives the script a moment to start what it starts.
  explicit ScriptChild(const char* script) : OwnedChild(start(script)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }

 private:
  static pid_t start(const char* script) {
    const pid_t pid = fork();
    if (pid == 0) {
      execl("/bin/sh", "sh", "-c", script, static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid;
  }
};

}  // namespace kovel::system_monitor::testing
