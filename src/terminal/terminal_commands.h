// The terminal: the machine's shells in pseudo terminals, with their output
// sent to the pages as "pty-data" and "pty-exit". Only the terminal edition
// serves them; every other edition refuses.
#pragma once

#include <span>

#include "shell/command.h"

namespace kovel::terminal {

// pty_shells, pty_spawn, pty_write, pty_resize and pty_kill; all on the main thread.
std::span<const shell::CommandSpec> terminal_commands();

}  // namespace kovel::terminal
