// Every command table of the program, as the dispatcher registers them.
#pragma once

#include <span>
#include <vector>

#include "shell/command.h"

namespace kovel::app {

std::vector<std::span<const shell::CommandSpec>> program_commands();

}  // namespace kovel::app
