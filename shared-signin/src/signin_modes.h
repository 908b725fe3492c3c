// The program's two command-line modes, which report or remove the shared
// sign-in record with one line and an exit code and start nothing else.
// They need no display and ignore the shared sign-in switch.
#pragma once

#include <optional>
#include <span>

namespace kovel::shared_signin {

// Looks through every argument (the program path first) for
// "--kovel-signin-state" and "--kovel-signout", compared whole. Nothing
// when neither is there; otherwise runs the mode (the state wins when both
// are), writes its line and answers the exit code: 0, or 2 when a sign-out
// failed.
std::optional<int> run_signin_mode(std::span<char* const> arguments);

}  // namespace kovel::shared_signin
