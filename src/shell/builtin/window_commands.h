// The window group: a page reads the state of its window, or of another by
// label, and the monitors and the pointer around it. The one change it can
// make is the shell's internal toggle of the maximised state.
#pragma once

#include <span>

#include "shell/command.h"

namespace kovel::shell::builtin {

// Every command but list, the monitor lists and cursor_position takes an
// optional `label` (absent: the calling window). Logical pixels throughout;
// a monitor is {name, position, size, scale_factor, work_area: {position, size}}.
// "window:list" {} → the labels
// "window:scale_factor" → number
// "window:inner_position", ":outer_position" → {x, y}
// "window:inner_size", ":outer_size" → {width, height}
// "window:is_fullscreen", ":is_minimized", ":is_maximized", ":is_focused",
//   ":is_decorated", ":is_resizable", ":is_maximizable", ":is_minimizable",
//   ":is_closable", ":is_visible", ":is_enabled", ":is_always_on_top" → boolean
// "window:title" → text; "window:theme" → "light" or "dark"
// "window:current_monitor" → the monitor with most of the window, or null
// "window:primary_monitor" {} → a monitor or null
// "window:monitor_at_point" {x, y} → the monitor there, or null
// "window:monitors" {} → every monitor
// "window:cursor_position" {} → {x, y} on the screen
// "window:activity_name", ":scene_identifier" → null
// "window:internal_toggle_maximize" → null
std::span<const CommandSpec> window_builtin_commands();

}  // namespace kovel::shell::builtin
