// Sign-out everywhere: the platform ends every session of the stored
// refresh token, the shared record goes, and the sign-out marker advances so
// that every running program of the platform notices.
#pragma once

#include "shared-signin/src/signin_context.h"
#include "util/outcome.h"

namespace kovel::shared_signin {

// True when a valid record existed. Fails Busy when the device lock is not
// taken (nothing changes) and NoVault when the credential store cannot be
// read or cleared (the marker stays). Blocks; writes no log line.
Outcome<bool, SigninError> sign_out_everywhere(const SigninContext& context);

}  // namespace kovel::shared_signin
