#include "signin/signin_commands.h"

#include <string>
#include <utility>

#include "config/build_settings.h"
#include "shared-signin/src/signin_dir.h"
#include "shared-signin/src/signout_marker.h"
#include "shared-signin/src/vault.h"
#include "shell/own_page.h"
#include "signin/cookie_clearing.h"
#include "signin/last_seen_signout.h"
#include "signin/signin_log.h"
#include "signin/signin_switch.h"
#include "signin/vault_tasks.h"

namespace kovel::signin {
namespace {

using nlohmann::json;

// What an awaited blocking task comes to: its boolean, its word, or
// "worker" when it ended without a result.
Result<bool> awaited(Result<Outcome<bool, shared_signin::SigninError>> finished) {
  if (!finished) return error("worker");
  if (!*finished) return error(std::string(finished->error().word()));
  return finished->value();
}

// Sign-out everywhere on the blocking pool: true when a record existed,
// false when the switch is off; else the error word.
Result<bool> forget_everywhere(shell::AsyncRuntime& runtime) {
  if (!shared_signin_enabled()) return false;
  return awaited(
      runtime.run_blocking([directory = shared_signin::shared_signin_dir()] { return vault_forget_task(directory); }));
}

Result<json> answer(Result<bool> outcome) {
  if (!outcome) return error(outcome.error());
  return json(*outcome);
}

Result<json> signin_state(shell::CommandContext& context) {
  if (!shell::own_page_check(context)) return error("no");
  if (!shared_signin_enabled()) return json{{"signed_in", false}};
  const auto record = shared_signin::read_shared_record(shared_signin::vault_entry());
  return json{{"signed_in", record && record->has_value()}};
}

Result<json> signin_mint(shell::CommandContext& context) {
  const std::string access = context.args().text("access");
  if (!shell::own_page_check(context)) return error("no");
  if (!shared_signin_enabled()) return json(false);
  return answer(awaited(context.runtime().run_blocking(
      [directory = shared_signin::shared_signin_dir(), access] { return vault_mint_task(directory, access); })));
}

Result<json> signin_share(shell::CommandContext& context) {
  const std::string ticket = context.args().text("ticket");
  if (!shell::own_page_check(context)) return error("no");
  if (!shared_signin_enabled()) return json(false);
  return answer(awaited(context.runtime().run_blocking(
      [directory = shared_signin::shared_signin_dir(), ticket] { return vault_adopt_task(directory, ticket); })));
}

// Any page the permission manifest admits may sign out everywhere.
Result<json> signin_forget(shell::CommandContext& context) { return answer(forget_everywhere(context.runtime())); }

Result<json> signin_forget_here(shell::CommandContext& context) {
  const std::string& label = context.window_label();
  shell::Backend& backend = context.app().backend();
  if (!shell::own_page_check(context)) return error("no");
  const Result<bool> forgotten = forget_everywhere(context.runtime());
  if (!forgotten) return error(forgotten.error());
  // Taken over first, so that this program's own watcher leaves the
  // sign-out just made to this command.
  last_seen_signout.exchange(shared_signin::read_signed_out_at(shared_signin::shared_signin_dir()));
  log_signin("forget: this app clears its cookies now");
  (void)clear_and_show(backend, label, config::start_url);
  return json(*forgotten);
}

constexpr shell::CommandSpec commands[] = {
    {"kovel_signin_state", shell::Runner::main_thread, signin_state},
    {"kovel_signin_mint", shell::Runner::async, signin_mint},
    {"kovel_signin_share", shell::Runner::async, signin_share},
    {"kovel_signin_forget", shell::Runner::async, signin_forget},
    {"kovel_signin_forget_here", shell::Runner::async, signin_forget_here},
};

}  // namespace

std::span<const shell::CommandSpec> signin_commands() { return commands; }

}  // namespace kovel::signin
