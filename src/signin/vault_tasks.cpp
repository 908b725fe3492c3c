#include "signin/vault_tasks.h"

#include <fmt/format.h>

#include <utility>

#include "shared-signin/src/device_lock.h"
#include "shared-signin/src/net/platform_calls.h"
#include "shared-signin/src/sign_out.h"
#include "signin/signin_log.h"
#include "util/unicode_text.h"

namespace kovel::signin {
namespace {

using TaskOutcome = Outcome<bool, shared_signin::SigninError>;

shared_signin::SigninError request_failure(shared_signin::NetErrorKind kind) {
  switch (kind) {
    case shared_signin::NetErrorKind::Rejected:
      return shared_signin::SigninError::refused();
    case shared_signin::NetErrorKind::Unavailable:
      return shared_signin::SigninError::with_message("unavailable");
    case shared_signin::NetErrorKind::BadReply:
      return shared_signin::SigninError::with_message("bad-reply");
  }
  return shared_signin::SigninError::with_message("unavailable");
}

// Under the lock: the client session for the ticket becomes the stored
// record. The store is written last, so a failure leaves the old record.
TaskOutcome store_client_session(const shared_signin::SigninContext& context, std::string_view ticket) {
  const auto session = shared_signin::open_client_session(context.http, ticket);
  if (!session) return request_failure(session.error());
  const auto record = shared_signin::SharedRecord::create(session->user_id, session->refresh_token);
  if (!record) return shared_signin::SigninError::no_vault();
  if (!store_shared_record(context.vault, shared_signin::serialize_shared_record(*record)))
    return shared_signin::SigninError::no_vault();
  return true;
}

TaskOutcome logged(std::string_view operation, TaskOutcome outcome) {
  if (outcome)
    log_signin(fmt::format("{}: shared record written", operation));
  else
    log_signin_failure(operation, outcome.error());
  return outcome;
}

}  // namespace

TaskOutcome vault_mint_task(std::filesystem::path directory, std::string_view access_token) {
  const shared_signin::SigninContext context = shared_signin::make_signin_context(std::move(directory));
  return logged("mint", [&]() -> TaskOutcome {
    if (trim_white_space(access_token).empty()) return shared_signin::SigninError::with_message("bad-token");
    const auto lock = shared_signin::acquire_device_lock(context.directory, context.lock_timeout);
    if (!lock) return shared_signin::SigninError::busy(lock.error().text);
    const auto ticket = shared_signin::request_ticket(context.http, access_token);
    if (!ticket) return request_failure(ticket.error());
    return store_client_session(context, *ticket);
  }());
}

TaskOutcome vault_adopt_task(std::filesystem::path directory, std::string_view ticket) {
  const shared_signin::SigninContext context = shared_signin::make_signin_context(std::move(directory));
  return logged("adopt", [&]() -> TaskOutcome {
    if (trim_white_space(ticket).empty()) return shared_signin::SigninError::with_message("bad-ticket");
    const auto lock = shared_signin::acquire_device_lock(context.directory, context.lock_timeout);
    if (!lock) return shared_signin::SigninError::busy(lock.error().text);
    return store_client_session(context, ticket);
  }());
}

TaskOutcome vault_forget_task(std::filesystem::path directory) {
  const shared_signin::SigninContext context = shared_signin::make_signin_context(std::move(directory));
  TaskOutcome outcome = shared_signin::sign_out_everywhere(context);
  if (!outcome)
    log_signin_failure("forget", outcome.error());
  else
    log_signin(*outcome ? "forget: record removed" : "forget: no record");
  return outcome;
}

}  // namespace kovel::signin
