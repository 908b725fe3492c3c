// The resource group: a page lets go of something the shell holds for it.
#pragma once

#include <span>

#include "shell/command.h"

namespace kovel::shell::builtin {

// "resource:close" {rid} → null.
std::span<const CommandSpec> resource_builtin_commands();

}  // namespace kovel::shell::builtin
