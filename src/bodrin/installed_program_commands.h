// The app store's installed-programs commands: the list of the platform's
// programs on the machine, and the launch of one of them.
#pragma once

#include <span>

#include "shell/command.h"

namespace kovel::bodrin {

// kovel_bodrin_installed (async) and kovel_bodrin_launch (main thread).
std::span<const shell::CommandSpec> installed_program_commands();

}  // namespace kovel::bodrin
