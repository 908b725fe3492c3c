// The event group: pages listen to events and send them to one another.
#pragma once

#include <span>

#include "shell/command.h"

namespace kovel::shell::builtin {

// "event:listen"   {event, handler} → the listener's id
// "event:unlisten" {event, id} → null
// "event:emit"     {event, payload?} → null, to every page of every window
// "event:emit_to"  {label?, event, payload?} → null, to the pages of that
//                  window (absent: the caller's)
std::span<const CommandSpec> event_builtin_commands();

}  // namespace kovel::shell::builtin
