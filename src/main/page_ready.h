// When the splash gives way to the main window: as soon as the main page
// reports that it is ready, never before 1.5 s, at the latest after 8 s.
#pragma once

#include <chrono>
#include <span>

#include "shell/backend.h"
#include "shell/command.h"

namespace kovel::app {

// kovel_app_ready, kovel_gate_open and kovel_gate_show.
std::span<const shell::CommandSpec> page_ready_commands();

struct SplashTiming {
  std::chrono::milliseconds minimum{1500};
  std::chrono::milliseconds poll{100};
  std::chrono::seconds maximum{8};
};

// Shows and focuses the main window and closes "splash" when the timing says,
// from main-loop timers that look every poll.
void close_splash_when_ready(shell::Backend& backend, SplashTiming timing = {});

}  // namespace kovel::app
