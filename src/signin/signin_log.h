// The sign-in's log lines: one line each on standard error, with the prefix
// every sign-in line shares. Never given a token, ticket or address.
#pragma once

#include <string_view>

namespace kovel::signin {

void log_signin(std::string_view message);

}  // namespace kovel::signin
