// Where a program of a given name is: the folders of PATH, absolute ones
// only, never the current folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kovel::platform {

// A regular file that we may run; links are followed.
bool is_executable_file(const std::string& path);

// A name with a "/" as it is, else the first executable regular file of
// that name in an absolute folder of PATH; nothing when there is none.
std::optional<std::string> find_program(std::string_view name);

}  // namespace kovel::platform
