// The one switch of the shared sign-in: KOVEL_SHARED_SIGNIN.
#pragma once

namespace kovel::signin {

// Off exactly when KOVEL_SHARED_SIGNIN is valid UTF-8 that is "0" once
// white space is trimmed from both ends. Read afresh on every call.
bool shared_signin_enabled();

}  // namespace kovel::signin
