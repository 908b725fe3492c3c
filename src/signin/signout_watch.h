// Noticing a sign-out made elsewhere: when the sign-out marker has grown
// past what this process last acted on, the main window's browsing data is
// cleared and it reloads the start address, where the page shows its
// sign-in wall. Checked every 1.5 s on a thread of its own and whenever the
// main window gains focus.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "shell/app_handle.h"

namespace kovel::signin {

inline constexpr std::chrono::nanoseconds signout_watch_period =
    std::chrono::seconds(1) + std::chrono::milliseconds(500);

// Both triggers, when the shared sign-in is on; nothing otherwise.
// `start_address` is the one the set-up step holds, never a hand-off address.
void start_signout_watch(const shell::AppHandle& app, std::string start_address);

// Acts on a newer marker; true while the main window's webview still answers.
bool check_signed_out_elsewhere(shell::Backend& backend, std::string_view start_address);

// The thread's body: checks every period until a check answers false.
void signout_watcher(shell::AppHandle app, std::string start_address);

// Checks on focus gained; ignores every other event.
void signout_focus_handler(shell::Backend& backend, const std::string& start_address, shell::WindowEvent event);

}  // namespace kovel::signin
