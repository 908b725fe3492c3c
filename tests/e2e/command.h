// Runs a helper program of the test desktop (openssl, wmctrl, xprop, xdotool,
// import) from its argv, with no shell in between, and hands back what it
// printed. Builds on posix_spawnp and poll.
#pragma once

#include <string>
#include <vector>

#include "util/result.h"

namespace kovel::e2e {

// The program's standard output; an error, carrying its standard error, when
// it cannot start or ends with anything but exit code 0.
Result<std::string> run_command(const std::vector<std::string>& argv);

}  // namespace kovel::e2e
