// Running outside programs: an argument vector passed one by one, never a
// shell command line. Builds on posix_spawn; the child's standard input is
// /dev/null, every descriptor of ours beyond 0-2 stays closed in it, and its
// environment is child_environment().
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace kovel::platform {

// Where the child's standard output goes; its standard error is discarded
// unless the output is inherited or both are captured.
enum class Output {
  inherit,
  discard,
  capture,       // standard output only
  capture_both,  // standard output and standard error, each on its own, read side by side
};

struct Finished {
  int exit_code;       // 128 + the signal's number when a signal ended it, as shells report it
  std::string output;  // the captured standard output, raw bytes
  std::string errors;  // the captured standard error with Output::capture_both, raw bytes
};

// Starts argv[0], found as find_program finds it, and waits for it to end.
// Fails with "program not found" when it is nowhere, else with the
// system's text for the start failure.
Result<Finished> run_and_wait(const std::vector<std::string>& argv, Output output);

// Starts argv[0] in a session of its own and lets it run on by itself; the
// program's ChildReaper reaps it when it ends, so it never lingers as a
// zombie. The same failure texts; without a running reaper it starts
// nothing and fails.
Result<void> start_detached(const std::vector<std::string>& argv, Output output);

struct CaptureLimits {
  std::chrono::milliseconds deadline{10'000};
  std::size_t max_output = std::size_t{8} * 1024 * 1024;  // bytes of standard output and standard error together
};

// Runs argv[0] in a process group of its own and waits for it, reading its
// standard output and standard error side by side. Past the deadline or the
// output cap the whole group is ended with SIGKILL and reaped, and the run
// fails with a text that names the program and the limit it passed; so it
// does when the child exits but something it started keeps its pipes open.
// The same start failure texts.
Result<Finished> run_bounded(const std::vector<std::string>& argv, const CaptureLimits& limits = {});

// run_bounded's standard output as text, ill-formed UTF-8 replaced by
// U+FFFD; standard error and the exit code are not looked at.
Result<std::string> run_hidden_capture(const std::vector<std::string>& argv, const CaptureLimits& limits = {});

// The full path of this program's own executable.
Result<std::string> own_executable_path();

}  // namespace kovel::platform
