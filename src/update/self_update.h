// The last step of a self-update: the downloaded installer started on its
// own, so that it outlives the shell, and the shell's quit 0.9 s later.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/backend.h"
#include "util/result.h"

namespace kovel::update {

inline constexpr std::chrono::milliseconds exit_delay{900};

// The program and arguments that start the installer, by its file's kind.
std::vector<std::string> installer_argv(const std::filesystem::path& installer);

// Starts the installer detached, its output discarded. Fails with
// "Failed to start installer: " and the reason.
Result<void> start_installer(const std::filesystem::path& installer);

// Asks the application to quit with 0 once the delay has passed, from a
// main-loop timer.
void exit_after(shell::Backend& backend, std::chrono::milliseconds delay = exit_delay);

}  // namespace kovel::update
