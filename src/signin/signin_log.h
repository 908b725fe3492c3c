// The sign-in's log lines: one line each on standard error, with the prefix
// every sign-in line shares. Never given a token, ticket or address.
#pragma once

#include <string_view>

#include "shared-signin/src/signin_context.h"

namespace kovel::signin {

void log_signin(std::string_view message);

// "<operation>: <word>", and for a lock whose folder failed, why (its path
// and the check it failed; never what it holds).
void log_signin_failure(std::string_view operation, const shared_signin::SigninError& failure);

}  // namespace kovel::signin
