// What the display shows beside the shell's windows: its monitors and the
// pointer. Main thread only.
#pragma once

#include <vector>

#include "shell/backend.h"

namespace kovel::shell::gtk {

std::vector<Monitor> display_monitors();
Result<LogicalPosition> pointer_position();

}  // namespace kovel::shell::gtk
