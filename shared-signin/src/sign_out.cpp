#include "shared-signin/src/sign_out.h"

#include "shared-signin/src/device_lock.h"
#include "shared-signin/src/net/platform_calls.h"
#include "shared-signin/src/signout_marker.h"

namespace kovel::shared_signin {

Outcome<bool, SigninError> sign_out_everywhere(const SigninContext& context) {
  auto lock = acquire_device_lock(context.directory, context.lock_timeout);
  if (!lock) return SigninError::busy(lock.error().text);

  const auto record = read_shared_record(context.vault);
  if (!record) return SigninError::no_vault();
  // Only a valid record has a token to end; what the platform answers does
  // not change what follows.
  if (*record) send_logout(context.http, (*record)->refresh_token);
  if (!delete_shared_record(context.vault)) return SigninError::no_vault();
  advance_signed_out_at(context.directory);
  return record->has_value();
}

}  // namespace kovel::shared_signin
