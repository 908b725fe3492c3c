// The steps of start-up that come before the window system.
#pragma once

#include "config/app_context.h"
#include "util/result.h"

namespace kovel::app {

// Builds the application context on a start-up thread with an 8 MiB stack
// and waits for it. Stops the process when the thread cannot be started.
Result<config::ApplicationContext> build_context_on_startup_thread();

// WEBKIT_DISABLE_DMABUF_RENDERER and WEBKIT_DISABLE_COMPOSITING_MODE become
// "1" when unset; a set value, an empty one included, is kept. They are the
// engine's alone: the programs we start get them as the user had them.
Result<void> prepare_webkit_environment();

// Raises the soft limit of open files to the hard limit, as a program that
// keeps many files, folders and pipes open at once needs; a failure leaves
// the limit as it was.
void raise_open_file_limit();

}  // namespace kovel::app
