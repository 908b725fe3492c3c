#include "main/setup.h"

#include <memory>

#include <fmt/format.h>

#include "config/local_origin.h"
#include "config/start_address.h"
#include "downloads/download_slot.h"
#include "main/display_name.h"
#include "main/installer_language.h"
#include "main/main_window.h"
#include "main/offline_page.h"
#include "main/page_globals.h"
#include "main/page_ready.h"
#include "security_suite/security_state.h"
#include "signin/signout_watch.h"
#include "signin/startup_handoff.h"
#include "system_monitor/sysmon_state.h"
#include "terminal/pty_table.h"
#include "util/url.h"

namespace kovel::app {
namespace {

shell::WindowSpec splash_window(const SetupCaptures& captures, std::string_view language) {
  shell::WindowSpec spec;
  spec.label = "splash";
  spec.address = config::local_page_address("splash.html");
  spec.title = captures.display_name;
  spec.inner_size = {640, 400};
  spec.centered = true;
  spec.resizable = false;
  spec.decorated = false;
  spec.always_on_top = true;
  spec.skip_taskbar = true;
  spec.black_background = true;
  spec.initialization_script = splash_script(language);
  return spec;
}

shell::WindowSpec main_window(const SetupCaptures& captures, std::string page, std::string_view language) {
  shell::WindowSpec spec;
  spec.label = main_window_label;
  spec.address = std::move(page);
  spec.title = captures.display_name;
  spec.inner_size = {1280, 800};
  spec.min_inner_size = shell::LogicalSize{480, 360};
  spec.maximized = true;
  spec.visible = false;
  spec.initialization_script = main_script(captures.start_address, language);
  spec.ends_program_on_close = true;
  return spec;
}

}  // namespace

Result<std::string> main_window_page(std::string_view address) {
  if (address.size() < 4 || !address.starts_with("http")) return config::local_page_address("index.html");
  const auto parsed = url::parse(address);
  if (!parsed) return error(fmt::format("invalid start address: {}", parsed.error()));
  return parsed->href();
}

Result<void> setup_hook(shell::Shell& shell, const SetupCaptures& captures) {
  // The families' managed states are registered here, before any window exists.
  shell.states().manage(std::make_shared<shell::Guarded<downloads::UpdateSlot>>());
  shell.states().manage(std::make_shared<shell::Guarded<downloads::StoreSlot>>());
  if (config::edition_has(config::Panel::system_monitor)) system_monitor::manage_system_monitor_states(shell.states());
  if (config::edition_has(config::Panel::terminal)) shell.states().manage(terminal::make_pty_table(shell.access()));
  if (config::edition_has(config::Panel::security_suite))
    shell.states().manage(security_suite::create_security_state());

  // The start-up sign-in hand-off may give the main window another first page.
  const std::string main_window_address = signin::startup_handoff(captures.start_address);

  const std::string language = installer_language();
  shell::Backend& backend = shell.app().backend();
  // Without a splash the program goes on: the main window still shows.
  if (auto splash = backend.create_window(splash_window(captures, language)); !splash)
    fmt::print(stderr, "splash: not shown ({})\n", splash.error());

  auto page = main_window_page(main_window_address);
  if (!page) return error(page.error());
  if (auto built = backend.create_window(main_window(captures, std::move(page).value(), language)); !built)
    return built;

  if (captures.start_address.starts_with("http")) attach_offline_page(backend, display_name(), captures.start_address);
  // The watcher reloads the start address, never the hand-off address.
  signin::start_signout_watch(backend, shell.runtime(), captures.start_address);

  close_splash_when_ready(backend);
  return {};
}

}  // namespace kovel::app
