// Noticing a sign-out made elsewhere: when the sign-out marker has grown
// past what this process last acted on, the main window's browsing data is
// cleared and it reloads the start address, where the page shows its
// sign-in wall. Checked every 1.5 s, by a main-loop timer that hands the
// check to the blocking pool, and whenever the main window gains focus.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "shell/async_runtime.h"
#include "shell/backend.h"

namespace kovel::signin {

inline constexpr std::chrono::milliseconds signout_watch_period{1500};

// Both triggers, when the shared sign-in is on; nothing otherwise.
// `start_address` is the one the set-up step holds, never a hand-off address.
// The runtime ends its blocking tasks before the backend goes.
void start_signout_watch(shell::Backend& backend, shell::AsyncRuntime& runtime, std::string start_address);

// Acts on a newer marker; true while the main window's webview still answers.
bool check_signed_out_elsewhere(shell::Backend& backend, std::string_view start_address);

// Checks on focus gained; ignores every other event.
void signout_focus_handler(shell::Backend& backend, const std::string& start_address, shell::WindowEvent event);

}  // namespace kovel::signin
