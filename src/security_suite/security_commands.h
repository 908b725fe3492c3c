// The security suite: scans for the anti-virus test file, a quarantine,
// shielded folders and a real-time flag kept in memory, firewall rules
// through netsh, the machine's connections and a probe of the signature
// mirror. Only the security-suite edition grants and serves them.
#pragma once

#include <span>

#include "shell/command.h"

namespace kovel::security_suite {

// The 23 commands; all run on the blocking pool.
std::span<const shell::CommandSpec> security_suite_commands();

}  // namespace kovel::security_suite
