// The program's entry point: the configuration, the command-line modes, the
// environment and the start address, then the shell and its event loop.
#include <cstdio>
#include <memory>
#include <optional>
#include <span>

#include <fmt/format.h>

#include "config/start_address.h"
#include "main/commands.h"
#include "main/display_name.h"
#include "main/setup.h"
#include "main/startup.h"
#include "shared-signin/src/signin_modes.h"
#include "shell/gtk/gtk_app.h"
#include "shell/shell.h"
#include "util/fatal.h"

namespace {

using namespace kovel;

int application_main(int argc, char** argv) {
  app::raise_open_file_limit();
  auto context = app::build_context_on_startup_thread();
  if (!context) {
    fmt::print(stderr, "the generated application context failed during creation: {}\n", context.error());
    return 101;
  }

  shell::gtk::set_process_identity(std::string(context->configuration.identifier));
  if (const auto exit_code = shared_signin::run_signin_mode(std::span<char* const>(argv, argc))) return *exit_code;

  if (auto prepared = app::prepare_webkit_environment(); !prepared) stop_fatally(prepared.error());
  const app::SetupCaptures captures{
      app::display_name(),
      config::deep_link_start_address(argc > 1 ? std::optional<std::string_view>(argv[1]) : std::nullopt)};

  std::unique_ptr<shell::Shell> shell;
  const shell::gtk::GtkShellOptions options{
      std::string(context->configuration.identifier),
      *context,
      [&](const std::shared_ptr<shell::gtk::GtkBackend>& backend) {
        shell = std::make_unique<shell::Shell>(backend, context->access);
        for (const auto table : app::program_commands()) shell->dispatcher().add(table);
        backend->set_invoke_handler(
            {[&shell](shell::Call call, const config::CallOrigin& origin) { shell->invoke(std::move(call), origin); },
             shell->dispatcher().base64_data_commands()});
      },
      [&]() -> Result<void> { return app::setup_hook(*shell, captures); },
  };
  return shell::gtk::run_gtk_shell(options);
}

}  // namespace

int main(int argc, char** argv) { return application_main(argc, argv); }
