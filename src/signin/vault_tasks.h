// The blocking work of the sign-in commands, each under the device lock in
// the shared directory it is handed, each writing its one log line after
// the lock is released.
#pragma once

#include <filesystem>
#include <string_view>

#include "shared-signin/src/signin_context.h"
#include "util/outcome.h"

namespace kovel::signin {

// The page's access token for a ticket, the ticket for a client session,
// the session's refresh token stored as the shared record. True, or why not.
Outcome<bool, shared_signin::SigninError> vault_mint_task(std::filesystem::path directory,
                                                          std::string_view access_token);

// As vault_mint_task, from a ticket the page already has.
Outcome<bool, shared_signin::SigninError> vault_adopt_task(std::filesystem::path directory, std::string_view ticket);

// Sign-out everywhere; true when a record existed.
Outcome<bool, shared_signin::SigninError> vault_forget_task(std::filesystem::path directory);

}  // namespace kovel::signin
