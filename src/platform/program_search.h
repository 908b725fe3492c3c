// Where a program of a given name is: the folders of PATH, absolute ones
// only, never the current folder nor any folder a relative path starts from.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kovel::platform {

// A regular file that we may run; links are followed.
bool is_executable_file(const std::string& path);

// An absolute path as it is; a name without "/" as the first executable
// regular file of that name in an absolute folder of PATH. Nothing for a
// relative path, which names another program in each folder a child may
// start in, nor when there is none.
std::optional<std::string> find_program(std::string_view name);

}  // namespace kovel::platform
