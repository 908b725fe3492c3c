// Starting the shell on GTK: the program's identity on the desktop, the
// backend, the set-up step once the event loop is up, and the loop itself.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "config/app_context.h"
#include "shell/gtk/gtk_backend.h"
#include "util/result.h"

namespace kovel::shell::gtk {

struct GtkShellOptions {
  // The configuration's identifier: the window class (set_process_identity names the program).
  std::string application_id;
  // Its assets serve the local pages; it must outlive the call.
  const config::ApplicationContext& context;
  // Wires the shell to the backend (invoke handler included), before the loop runs.
  std::function<void(const std::shared_ptr<GtkBackend>&)> on_backend;
  // Runs once on the main thread when the loop is up; a failure is fatal.
  std::function<Result<void>()> setup;
};

// The program's name for the desktop (the application identifier), set
// first at start-up, before anything can show or log under another.
void set_process_identity(const std::string& application_id);

// Gives the code that request_exit ended the loop with (0 when a window
// that ends the program closed), or 1 when no display can be opened.
int run_gtk_shell(const GtkShellOptions& options);

}  // namespace kovel::shell::gtk
