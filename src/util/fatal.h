// The one way the program ends on an error it cannot go on from.
#pragma once

#include <string_view>

namespace kovel {

// Writes the line to standard error and ends the process at once with
// status 1: threads still running get no chance to run on.
[[noreturn]] void stop_fatally(std::string_view line);

}  // namespace kovel
