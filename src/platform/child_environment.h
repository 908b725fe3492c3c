// The environment of every program this one starts: the one the user started
// it with. A variable this program sets for itself (the web engine's
// switches) goes through set_own_variable, which keeps the value it had, so
// that a shell, an opened file or an installer never runs under our switches.
#pragma once

#include <string>
#include <vector>

#include "util/result.h"

namespace kovel::platform {

// Sets the variable for this process alone. Call it before other threads
// start. Fails with the system's text.
Result<void> set_own_variable(const std::string& name, const std::string& value);

// This process's environment as "NAME=value" entries, with each variable that
// still holds what set_own_variable put there back as it was before: its old
// value, or left out when it was unset.
std::vector<std::string> child_environment();

// The NULL-ended array of pointers that exec and posix_spawn take; valid
// while `entries` lives unchanged.
std::vector<char*> environment_block(const std::vector<std::string>& entries);

}  // namespace kovel::platform
