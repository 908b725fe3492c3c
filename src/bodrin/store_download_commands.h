// The app store's download commands: the page's bridge feeds an installer
// into the app-store slot, then has it run silently, or cancels.
#pragma once

#include <span>

#include "shell/command.h"

namespace kovel::bodrin {

std::span<const shell::CommandSpec> store_download_commands();

}  // namespace kovel::bodrin
