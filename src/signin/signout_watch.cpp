#include "signin/signout_watch.h"

#include <cstdint>
#include <utility>

#include "shared-signin/src/signin_dir.h"
#include "shared-signin/src/signout_marker.h"
#include "shell/own_page.h"
#include "signin/cookie_clearing.h"
#include "signin/last_seen_signout.h"
#include "signin/signin_log.h"
#include "signin/signin_switch.h"
#include "util/url.h"

namespace kovel::signin {
namespace {

// Raises the seen value to the marker; false when the marker is no newer,
// or when another trigger (or kovel_signin_forget_here) took it first.
bool take_newer_marker(std::int64_t marker) {
  std::int64_t seen = last_seen_signout.load();
  if (marker <= seen) return false;
  return last_seen_signout.compare_exchange_strong(seen, marker);
}

bool main_window_answers(const shell::Backend& backend) {
  const auto current = backend.current_address(shell::own_page_window);
  return current && url::parse(*current).ok();
}

// Checks once a period has passed, then every period until a check answers
// false. The backend keeps its timers, so it outlives them.
void check_after_each_period(shell::Backend& backend, shell::AsyncRuntime& runtime, std::string start_address) {
  backend.run_after(signout_watch_period, [&backend, &runtime, start_address = std::move(start_address)]() mutable {
    // The check reads the shared folder and waits for the window: off the main loop.
    static_cast<void>(runtime.spawn_blocking("sign-out check",
                                             [&backend, &runtime, start_address = std::move(start_address)]() mutable {
                                               if (check_signed_out_elsewhere(backend, start_address))
                                                 check_after_each_period(backend, runtime, std::move(start_address));
                                             }));
  });
}

}  // namespace

bool check_signed_out_elsewhere(shell::Backend& backend, std::string_view start_address) {
  const bool newer = take_newer_marker(shared_signin::read_signed_out_at(shared_signin::shared_signin_dir()));
  if (!newer && !take_owed_clearing()) return main_window_answers(backend);
  log_signin("signed out elsewhere: clearing this app's cookies and showing the sign-in wall");
  return clear_and_show(backend, shell::own_page_window, start_address) && main_window_answers(backend);
}

void signout_focus_handler(shell::Backend& backend, const std::string& start_address, shell::WindowEvent event) {
  if (event == shell::WindowEvent::focus_gained) (void)check_signed_out_elsewhere(backend, start_address);
}

void start_signout_watch(shell::Backend& backend, shell::AsyncRuntime& runtime, std::string start_address) {
  if (!shared_signin_enabled()) return;
  // The window keeps the handler and the backend keeps the window, so the
  // backend outlives it.
  backend.on_window_event(shell::own_page_window, [&backend, start_address](shell::WindowEvent event) {
    signout_focus_handler(backend, start_address, event);
  });
  check_after_each_period(backend, runtime, std::move(start_address));
}

}  // namespace kovel::signin
