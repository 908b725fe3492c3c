// The application group: what the program says of itself, and listeners at
// the level of the whole application.
#pragma once

#include <span>

#include "shell/command.h"

namespace kovel::shell::builtin {

// "application:version", ":name", ":identifier", ":shell_version" {} → text
// "application:bundle_type" {} → null: this build is not packaged
// "application:supports_multiple_windows" {} → true
// "application:register_listener" {event, handler} → the listener's id
// "application:remove_listener" {event, id} → null
std::span<const CommandSpec> application_builtin_commands();

}  // namespace kovel::shell::builtin
