// Where the platform's remote-desktop program (the engine) is installed:
// beside this program, or under the program-files folders.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kovel::remote {

// Every place the engine may be, in the order they are tried.
std::vector<std::filesystem::path> engine_candidates();

// The first candidate that exists, as a file or a folder.
std::optional<std::filesystem::path> find_engine();

// The answer when there is none.
std::string engine_not_installed();

}  // namespace kovel::remote
