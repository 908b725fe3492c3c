// The self-update commands: the page feeds the new version's installer into
// the update slot, then has it installed.
#pragma once

#include <span>

#include "shell/command.h"

namespace kovel::update {

std::span<const shell::CommandSpec> update_commands();

}  // namespace kovel::update
