// `sh -c 'read line; exec /bin/sh -c "read line" second' first`, a child of
// the test: told to, it runs the same program again, under the same name,
// with another command line. Killed and reaped when the owner goes.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "platform/process_list.h"
#include "system_monitor/owned_child.h"

namespace kovel::system_monitor::testing {

class ReExecutingShell : public OwnedChild {
 public:
  static constexpr const char* script = "read line; exec /bin/sh -c 'read line' second";

  ReExecutingShell() : ReExecutingShell(input_pipe()) {}
  ~ReExecutingShell() { close(input_); }

  // Whether /proc comes to show a command line that ends in `last`.
  bool shows(std::string_view last) const {
    for (int i = 0; i < 500; ++i) {
      const auto arguments = platform::read_arguments("/proc", static_cast<std::uint32_t>(pid()));
      if (!arguments.empty() && arguments.back() == last) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  void execute_again() const { (void)!write(input_, "\n", 1); }

 private:
  struct Pipe {
    int read_end, write_end;
  };
  static Pipe input_pipe() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
    return {ends[0], ends[1]};
  }
  explicit ReExecutingShell(Pipe input) : OwnedChild(start(input)), input_(input.write_end) { close(input.read_end); }
  static pid_t start(Pipe input) {
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(input.read_end, 0);
      execl("/bin/sh", "sh", "-c", script, "first", static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid;
  }

  int input_;
};

}  // namespace kovel::system_monitor::testing
