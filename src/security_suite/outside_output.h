// The standard output of the suite's outside programs, as the commands read it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kovel::security_suite {

// The output split at line feeds, a carriage return before one dropped with
// it; text after the last line feed is a line when it is not empty. What is
// not UTF-8 is replaced.
std::vector<std::string> output_lines(std::string_view output);

}  // namespace kovel::security_suite
