// Handing work to the thread that runs the GLib main loop (GLib's default
// main context), from any thread.
#pragma once

#include "shell/task.h"

namespace kovel::shell::gtk {

// Queues the task on the default main context. It runs on a later turn of
// the loop, never inside this call, even when called on the main thread; tasks
// queued from one thread run in the order they were queued.
void post_to_main_context(Task task);

}  // namespace kovel::shell::gtk
