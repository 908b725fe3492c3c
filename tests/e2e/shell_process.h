// Drives one run of the shell binary for an end-to-end test: starts it with
// its argv and environment, keeps every line it writes on standard error
// (echoed to the test's own standard error, prefixed, for the test log),
// waits for lines, and stops it. Builds on posix_spawn and a reader thread.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/environment.h"
#include "util/result.h"

namespace kovel::e2e {

using testing::EnvironmentChanges;

class ShellProcess {
 public:
  // `arguments` are argv[1...], passed one by one.
  static Result<std::unique_ptr<ShellProcess>> start(const std::string& binary,
                                                     const std::vector<std::string>& arguments,
                                                     const EnvironmentChanges& environment);
  // Stops the process when it still runs.
  ~ShellProcess();
  ShellProcess(const ShellProcess&) = delete;
  ShellProcess& operator=(const ShellProcess&) = delete;

  // The first line, among those written so far and those still to come, that
  // `pattern` matches whole; its capture groups, [0] being the line. Nullopt
  // when the time runs out or the process closes its standard error first.
  std::optional<std::vector<std::string>> wait_for_line(const std::regex& pattern, std::chrono::milliseconds timeout);
  std::vector<std::string> lines() const;
  pid_t pid() const { return pid_; }
  // The peak resident memory of the process itself so far, in KiB; -1 when unreadable.
  long peak_resident_kib() const;

  // The waitpid status once the process has ended within `timeout`; what it
  // left running in its process group is killed then.
  std::optional<int> wait_for_exit(std::chrono::milliseconds timeout);
  // SIGTERM, then SIGKILL for its whole process group after `grace`; the
  // waitpid status.
  int stop(std::chrono::milliseconds grace = std::chrono::seconds(5));

 private:
  ShellProcess(pid_t pid, int error_reader);
  void read_errors();

  const pid_t pid_;
  std::optional<int> status_;
  const int error_reader_;
  mutable std::mutex mutex_;
  std::condition_variable line_arrived_;
  std::vector<std::string> lines_;
  bool errors_closed_ = false;
  std::thread reader_;  // last: it starts once everything above exists
};

}  // namespace kovel::e2e
