// The remote-desktop companion: four commands that have the platform's
// remote-desktop program install its service, take a password and report
// its state. Only the remote-desktop edition serves them.
#pragma once

#include <span>

#include "shell/command.h"

namespace kovel::remote {

// kovel_rd_start, kovel_rd_set_password, kovel_rd_new_password and kovel_rd_info; all async.
std::span<const shell::CommandSpec> remote_desktop_commands();

}  // namespace kovel::remote
