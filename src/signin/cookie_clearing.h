// After a sign-out: this app's cookies cleared, then the sign-in wall shown.
// A step that fails is logged and owed, and the signed-out-elsewhere
// watcher's next check tries again, so cookies never outlive a sign-out
// without a word.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/backend.h"

namespace kovel::signin {

// Clears the browsing data, then shows the start address (when it parses) in
// the window; false when the window took no request.
bool clear_and_show(shell::Backend& backend, std::string_view label, std::string_view start_address);

// True once after a step failed: the caller then clears again.
bool take_owed_clearing();

}  // namespace kovel::signin
