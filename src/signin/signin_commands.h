// The sign-in commands of the platform's page: whether a shared record
// exists, making one from an access token or a ticket, and removing it
// everywhere (and, for the page itself, its own sign-in here too). They
// reject with bare words only.
#pragma once

#include <span>

#include "shell/command.h"

namespace kovel::signin {

std::span<const shell::CommandSpec> signin_commands();

}  // namespace kovel::signin
