// The two ways the companion runs programs: capturing a program's output,
// and an elevated start through PowerShell. Builds on platform/process.
#pragma once

#include <string>
#include <string_view>

#include "util/result.h"

namespace kovel::remote {

// Runs program with one argument, reading its standard output and error
// side by side, and answers the output as UTF-8 (ill-formed sequences
// replaced) without white space at either end, whatever its exit status.
Result<std::string> run_capture(const std::string& program, const std::string& argument);

// Runs "powershell" on the script with the standard streams inherited and
// waits for it; how PowerShell ends is not looked at.
Result<void> elevated_start(const std::string& script);

}  // namespace kovel::remote
