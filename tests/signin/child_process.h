// Outside programs for the sign-in tests: one run to its end with both
// output streams captured, or a process that runs beside the test (a bus, a
// keyring, a second lock holder) and is stopped when its owner goes. Builds
// on posix_spawnp and poll.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/environment.h"
#include "util/result.h"

namespace kovel::signin_test {

using testing::EnvironmentChanges;

struct Finished {
  int exit_code;  // 128 + the signal's number when a signal ended it
  std::string out;
  std::string err;
};

// Fails when the program cannot start or is still running after `timeout`
// (it is killed then).
Result<Finished> run_to_end(const std::vector<std::string>& argv, const EnvironmentChanges& environment,
                            std::chrono::milliseconds timeout = std::chrono::seconds(30));

class BackgroundProcess {
 public:
  // Its standard input gets `input` and then its end; its standard output
  // is read with read_line; its standard error goes to the test's.
  static Result<std::unique_ptr<BackgroundProcess>> start(const std::vector<std::string>& argv,
                                                          const EnvironmentChanges& environment,
                                                          const std::string& input = {});
  // SIGTERM, then SIGKILL when it has not ended within 5 s.
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  // The next line it writes, without its line feed; nothing when it closes
  // its output first or `timeout` passes.
  std::optional<std::string> read_line(std::chrono::milliseconds timeout);

 private:
  BackgroundProcess(pid_t pid, int output);

  const pid_t pid_;
  const int output_;
  std::string pending_;
};

}  // namespace kovel::signin_test
