#include "shell/gtk/gtk_main_context.h"

#include <glib.h>

namespace kovel::shell::gtk {
namespace {

gboolean run_task(gpointer data) {
  (*static_cast<Task*>(data))();
  return G_SOURCE_REMOVE;
}

void delete_task(gpointer data) { delete static_cast<Task*>(data); }

}  // namespace

void post_to_main_context(Task task) {
  // An idle source at default priority keeps the queue's order and runs
  // alongside input events rather than after every redraw.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_task, new Task(std::move(task)), delete_task);
}

}  // namespace kovel::shell::gtk
