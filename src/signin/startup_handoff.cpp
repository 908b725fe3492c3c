#include "signin/startup_handoff.h"

#include <fmt/format.h>

#include "shared-signin/src/device_lock.h"
#include "shared-signin/src/net/platform_calls.h"
#include "shared-signin/src/signin_context.h"
#include "shared-signin/src/signout_marker.h"
#include "shared-signin/src/url/handoff_address.h"
#include "signin/last_seen_signout.h"
#include "signin/signin_log.h"
#include "signin/signin_switch.h"

namespace kovel::signin {
namespace {

using HandOff = Outcome<std::string, StartOutcome>;

// A rejected token ends the stored record; any other failure keeps it.
StartOutcome refused_or_offline(const shared_signin::SigninContext& context, shared_signin::NetErrorKind kind) {
  if (kind != shared_signin::NetErrorKind::Rejected) return StartOutcome::Offline;
  // Kept, the rejected token would be tried again at every start.
  if (auto deleted = shared_signin::delete_shared_record(context.vault); !deleted)
    log_signin(fmt::format("start: the rejected record stays stored ({})", deleted.error()));
  return StartOutcome::Refused;
}

HandOff hand_off_under_lock(const shared_signin::SigninContext& context, std::string_view start_address) {
  const auto stored = shared_signin::read_shared_record(context.vault);
  if (!stored) return StartOutcome::NoVault;
  if (!*stored) return StartOutcome::NoRecord;

  const auto refreshed = shared_signin::refresh_tokens(context.http, (*stored)->refresh_token);
  if (!refreshed) return refused_or_offline(context, refreshed.error());
  const auto renewed = shared_signin::SharedRecord::create((*stored)->user_id, refreshed->refresh_token);
  if (!renewed || !store_shared_record(context.vault, shared_signin::serialize_shared_record(*renewed)))
    return StartOutcome::NoVault;

  const auto ticket = shared_signin::request_ticket(context.http, refreshed->token);
  if (!ticket) return refused_or_offline(context, ticket.error());
  return shared_signin::session_handoff_url(*ticket, shared_signin::normalize_next_path(start_address));
}

HandOff hand_off(const shared_signin::SigninContext& context, std::string_view start_address) {
  auto lock = shared_signin::acquire_device_lock(context.directory, context.lock_timeout);
  if (!lock) {
    if (!lock.error().text.empty())
      log_signin(fmt::format("start: the shared sign-in folder failed: {}", lock.error().text));
    return StartOutcome::Busy;
  }
  return hand_off_under_lock(context, start_address);
}

}  // namespace

std::string_view start_outcome_word(StartOutcome outcome) {
  switch (outcome) {
    case StartOutcome::NoRecord:
      return "no-record";
    case StartOutcome::Refused:
      return "refused";
    case StartOutcome::Offline:
      return "offline";
    case StartOutcome::Busy:
      return "busy";
    case StartOutcome::NoVault:
      return "no-vault";
  }
  return "offline";
}

std::string startup_handoff(std::string_view start_address) {
  if (!shared_signin_enabled()) {
    log_signin("start: off");
    return std::string(start_address);
  }
  const shared_signin::SigninContext context = shared_signin::make_signin_context();
  // Before the lock, whatever follows: a sign-out made before this start
  // never makes this program's watcher act.
  last_seen_signout.exchange(shared_signin::read_signed_out_at(context.directory));
  // The lock is released when hand_off returns, before the line is written.
  HandOff handed = hand_off(context, start_address);
  if (!handed) {
    log_signin(fmt::format("start: own sign-in ({})", start_outcome_word(handed.error())));
    return std::string(start_address);
  }
  log_signin("start: shared session \u2192 ticket hand-off");
  return std::move(handed).value();
}

}  // namespace kovel::signin
