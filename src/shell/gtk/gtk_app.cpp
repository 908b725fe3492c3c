#include "shell/gtk/gtk_app.h"

#include <gtk/gtk.h>

#include <fmt/format.h>

#include "shell/gtk/gtk_main_context.h"
#include "util/fatal.h"

namespace kovel::shell::gtk {
namespace {

[[noreturn]] void stop_shell(std::string_view reason) {
  stop_fatally(fmt::format("error while running kovel desktop shell: {}", reason));
}

}  // namespace

void set_process_identity(const std::string& application_id) { g_set_prgname(application_id.c_str()); }

int run_gtk_shell(const GtkShellOptions& options) {
  if (!gtk_init_check(nullptr, nullptr)) stop_shell("cannot open display");
  // After GTK has started: it sets the class from the program name, capitalised.
  gdk_set_program_class(options.application_id.c_str());
  auto backend = std::make_shared<GtkBackend>(options.context.assets, options.context.configuration.global_page_api);
  if (options.on_backend) options.on_backend(backend);
  post_to_main_context([&options] {
    if (!options.setup) return;
    if (const auto ready = options.setup(); !ready) stop_shell(ready.error());
  });
  return backend->run_event_loop();
}

}  // namespace kovel::shell::gtk
