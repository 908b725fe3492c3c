// The set-up step: runs once on the main thread when the event loop is up,
// and starts everything the program shows or keeps running.
#pragma once

#include <string>

#include "shell/shell.h"
#include "util/result.h"

namespace kovel::app {

struct SetupCaptures {
  std::string display_name;
  std::string start_address;
};

// Fails only when the main window cannot be built; the caller treats that as fatal.
Result<void> setup_hook(shell::Shell& shell, const SetupCaptures& captures);

// The main window's first page: a web address as it parses, else the local index page.
Result<std::string> main_window_page(std::string_view address);

}  // namespace kovel::app
