// kovel_window_ctl: a page acts on the window that holds it.
#pragma once

#include <span>

#include "shell/command.h"

namespace kovel::app {

std::span<const shell::CommandSpec> window_control_commands();

}  // namespace kovel::app
